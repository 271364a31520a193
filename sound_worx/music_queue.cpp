// The speaker queue: sequences expanded into (frequency, duration) entries, through an
// instrument where one is chosen, for the timer handler to play.
#include <algorithm>

#include "game/build.h"
#include "pc/api.h"
#include "pc/dos.h"
#include "shell/verdan.h"
#include "sound_worx/music.h"

namespace rysa {

s16* freq = nullptr;
s16* dur = nullptr;
s16 soundlen = 0;
s16 soundptr = 0;
s16 soundcount = 0;
s16 makesound = 0;
s16 notepriority = 0;
s16 oldfreq = -1;
u16 clockrate = 0;
u16 clockcount = 0;
s16 soundoff = 1;
pc::Isr oldint8 = nullptr;
u8* soundmac[vcl::kSequences];
u16 soundmaclen[vcl::kSequences];
u8* SOUNDS = nullptr;

namespace {

constexpr s16 kNoInstrument = -1;
constexpr s16 kErrSequenceMemory = 154;
constexpr s16 kErrInstrumentsMissing = 155;
constexpr char kInstrumentFile[] = "AUDIO.KVA";

std::span<const u8> instrument_table() {
  return {SOUNDS, std::size_t(kInstrumentBlockBytes)};
}

// Each entry is written before it is counted, and the queue starts once it holds one.
void append(s16 f, s16 d) {
  freq[soundlen] = f;
  dur[soundlen] = d;
  ++soundlen;
  makesound = 1;
}

// The base tone of a note. A negative note (outside the note table) gives 0, which holds the
// tone that sounds, like the table's own 0 entries.
u16 note_freq(int index) {
  if (index < 0 || index >= int(sounds::notetable.size())) return 0;
  return sounds::notetable[std::size_t(index)];
}

}  // namespace

void speaker_off() { pc::outportb(0x61, u8(pc::inportb(0x61) & ~3)); }

void timerset(s16 channel, s16 mode, u16 count) {
  pc::outportb(0x43, u8(channel * 64 + mode * 2 + 0x30));
  pc::outportb(u16(0x40 + channel), u8(count));
  pc::outportb(u16(0x40 + channel), u8(count >> 8));
}

void sampadd(s16 k, s16 count, s16 steplen, s16 note) {
  const s32 base = note_freq(note + 16);
  // A count beyond the instrument's row is held to the row.
  count = std::min<s16>(count, sounds::kSteps);
  for (s16 i = 0; i == 0 || (i < count && soundlen < kQueueLimit); ++i) {
    const s16 m = sounds::factor(instrument_table(), k, i);
    append(m == sounds::kSilentStep ? s16(-1) : s16(u16(u32((s32(m) * base) >> 10))), steplen);
  }
}

void soundadd(s16 priority, std::span<const u8> sequence) {
  if (soundoff == 1) return;
  if (makesound == 1 && priority < notepriority) return;
  makesound = 0;
  soundptr = soundlen = soundcount = 0;
  notepriority = priority;

  s16 instrument = kNoInstrument;
  std::size_t p = 0;
  // A sequence ends at a 0 where a pair would start, and also where its bytes end.
  auto at = [&](std::size_t i) -> u8 { return i < sequence.size() ? sequence[i] : 0; };
  do {
    if (at(p) == sounds::kInstrumentSwitch) {
      if (p + 2 > sequence.size()) break;
      instrument = s8(at(p + 1));
      // An instrument beyond the table (or no table) plays plain notes.
      if (instrument < 0 || instrument >= sounds::kInstruments || SOUNDS == nullptr)
        instrument = kNoInstrument;
      p += 2;
    }
    // A pair cut short by the end of the bytes ends the sequence.
    if (p + 2 > sequence.size()) break;
    const s16 note = s8(at(p));
    // A negative duration counts as 0.
    const s16 d = std::max<s16>(s8(at(p + 1)), 0);
    p += 2;
    const s16 t = s16(d * clockrate);
    if (instrument == kNoInstrument) {
      append(s16(note_freq(note)), t);
    } else {
      const s16 len = std::max<s16>(sounds::steplen(instrument_table(), instrument), 1);
      if (t > sounds::kSteps * len) {
        sampadd(instrument, sounds::kSteps, len, note);
        append(-1, s16(t - sounds::kSteps * len));
      } else {
        sampadd(instrument, s16(u16(t) / u16(len)), len, note);
      }
    }
  } while (at(p) != 0 && soundlen < kQueueLimit);
}

void load_speaker_effects() {
  freq = static_cast<s16*>(pc::dos_alloc(kQueueEntries * 2));
  dur = static_cast<s16*>(pc::dos_alloc(kQueueEntries * 2));
  if (vocfilehandle >= 0) pc::dos_seek(vocfilehandle, headersize, pc::kDosSeekSet);
  for (int n = 0; n < vcl::kSequences; ++n) {
    u8 length[2] = {0, 0};
    if (vocfilehandle < 0 || pc::dos_read(vocfilehandle, length, 2) != 2) continue;
    const u16 l = u16(length[0] | length[1] << 8);
    if (l == 0) continue;
    soundmac[n] = static_cast<u8*>(pc::dos_alloc(l));
    if (soundmac[n] == nullptr) rexit(kErrSequenceMemory);
    soundmaclen[n] = u16(std::max(0, pc::dos_read(vocfilehandle, soundmac[n], l)));
  }
  const int h = pc::dos_open(kInstrumentFile, pc::kDosRead);
  if (h < 0) rexit(kErrInstrumentsMissing);
  SOUNDS = static_cast<u8*>(pc::dos_alloc(kInstrumentBlockBytes));
  if (SOUNDS != nullptr) pc::dos_read(h, SOUNDS, sounds::kTableBytes);
  pc::dos_close(h);
}

void release_speaker_effects() {
  pc::dos_free(freq);
  pc::dos_free(dur);
  freq = dur = nullptr;
  for (int n = 0; n < vcl::kSequences; ++n) {
    pc::dos_free(soundmac[n]);
    soundmac[n] = nullptr;
    soundmaclen[n] = 0;
  }
  pc::dos_free(SOUNDS);
  SOUNDS = nullptr;
}

}  // namespace rysa
