// The speaker queue of this build: its size and tick rate, and sampadd's own start.
#include "pc/dos.h"
#include "sound_sb/s.h"

namespace rysa {

s16 samppriority = 0;

namespace {

std::span<const u8> instrument_table() { return SOUNDS; }

void instrument_note(s16 k, s16 count, s16 steplen, s16 note) { sampadd(k, count, steplen, note, -1); }

}  // namespace

const SpeakerQueue speakerqueue = {
    .entries = kQueueEntries,
    .limit = kQueueLimit,
    .ticks_per_unit = &xclockrate,
    .instruments = &instrument_table,
    .instrument_note = &instrument_note,
};

void sampadd(s16 k, s16 count, s16 steplen, s16 note, s16 priority) {
  // The routine may already have played out what was queued: start the queue afresh.
  if (makesound == 0) {
    soundptr = soundlen = soundcount = 0;
    samppriority = priority;
  }
  sampadd(k, count, steplen, note);
}

void load_speaker_effects() {
  allocate_queue();
  load_sequences(vcl::kHeaderBytes, nullptr);
}

void release_speaker_effects() {
  release_queue();
  release_sequences();
}

}  // namespace rysa
