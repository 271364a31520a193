// The speaker queue of this build: its size, its tick rate and the instrument table read from
// its file.
#include "game/program.h"
#include "pc/dos.h"
#include "sound_worx/music.h"

namespace rysa {

u16 clockrate = 0;
// spkr_intr counts this from 0 to 3, so oldint8 runs on every fourth interrupt and the count
// restarts at 0.
u16 clockcount = 0;
pc::Isr oldint8 = nullptr;
u8* SOUNDS = nullptr;

namespace {

constexpr s16 kErrSequenceMemory = 154;
constexpr s16 kErrInstrumentsMissing = 155;
constexpr char kInstrumentFile[] = "AUDIO.KVA";

// Gives an empty span while SOUNDS is null: before loading, after release, or when its allocation
// failed.
std::span<const u8> instrument_table() {
  if (SOUNDS == nullptr) return {};
  return {SOUNDS, std::size_t(kInstrumentBlockBytes)};
}

void no_memory_for_sequence() { rexit(kErrSequenceMemory); }

}  // namespace

// Holds the addresses of clockrate and instrument_table, so this constant stays valid while the
// rate and the table change.
const SpeakerQueue speakerqueue = {
    .entries = kQueueEntries,
    .limit = kQueueLimit,
    .ticks_per_unit = &clockrate,
    .instruments = &instrument_table,
    .instrument_note = &sampadd,
};

void load_speaker_effects() {
  allocate_queue();
  load_sequences(headersize, &no_memory_for_sequence);
  const int h = pc::dos_open(kInstrumentFile, pc::kDosRead);
  if (h < 0) rexit(kErrInstrumentsMissing);
  SOUNDS = static_cast<u8*>(pc::dos_alloc(kInstrumentBlockBytes));
  // A failed allocation is not fatal here, unlike a file that cannot be opened; the handle is
  // still closed.
  if (SOUNDS != nullptr) pc::dos_read(h, SOUNDS, sounds::kTableBytes);
  pc::dos_close(h);
}

void release_speaker_effects() {
  release_queue();
  release_sequences();
  pc::dos_free(SOUNDS);
  // Cleared so that instrument_table stops handing out the freed block.
  SOUNDS = nullptr;
}

}  // namespace rysa
