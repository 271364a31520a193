// PC-speaker effects, the same in both sound builds: the speaker queue, its expansion from a
// speaker sequence, one tick of the queue, and the speaker and timer ports. The queue's size and
// the handler's tick rate are the build's own (SpeakerQueue).
#pragma once
#include <span>

#include "game/defs.h"
#include "sound/sounds.h"

namespace rysa {

// The queue of each build; each sound back-end links one definition of `speakerqueue`.
struct SpeakerQueue {
  s16 entries;                // entries of freq and of dur
  s16 limit;                  // the expansion stops once this many are queued
  const u16* ticks_per_unit;  // the handler's ticks in one duration unit
  // The instrument table's bytes; empty while none is loaded (plain notes only).
  std::span<const u8> (*instruments)();
  // What soundadd calls for an instrument note: sampadd, or the build's own way to it.
  void (*instrument_note)(s16 k, s16 count, s16 steplen, s16 note);
};
extern const SpeakerQueue speakerqueue;

extern s16* freq;  // frequency of each entry in Hz, -1 silence
extern s16* dur;   // duration of each entry in ticks
extern s16 soundlen;
extern s16 soundptr;
extern s16 soundcount;
extern s16 makesound;
extern s16 notepriority;
extern s16 oldfreq;   // the tone the speaker sounds, -1 when silent
extern s16 soundoff;  // 1 while no speaker handler runs: requests are ignored

// Replaces the queue with the expanded sequence, or drops the request.
void soundadd(s16 priority, std::span<const u8> sequence);
// snd_play without digital sound: speaker sequence `sound` goes to soundadd when it is loaded
// and the queue is there.
void speaker_play(s16 priority, s16 sound);
// Appends the steps of one note of instrument k.
void sampadd(s16 k, s16 count, s16 steplen, s16 note);
void allocate_queue();
void release_queue();
// One tick of a queue that plays: the next entry starts when the one that sounds is over.
void queue_tick();

void speaker_off();
// The speaker off, and the next tone entry starts its tone again.
void speaker_silent();
// Starts a tone; one of 18 Hz or less changes nothing.
void speaker_tone(u16 f);
void timerset(s16 channel, s16 mode, u16 count);

}  // namespace rysa
