// The interrupt 8 routines: the speaker handler and the entry in front of the toolkit's handler.
#include "game/sound.h"
#include "pc/api.h"
#include "sound_worx/music.h"

namespace rysa {

namespace {

constexpr u32 kSpeakerClock = 1193181;
constexpr u16 kLowestTone = 18;

void speaker_silent() {
  speaker_off();
  oldfreq = -1;
}

// A tone of 18 Hz or less changes nothing: the tone that sounds goes on.
void speaker_tone(u16 f) {
  if (f <= kLowestTone) return;
  const u8 gate = pc::inportb(0x61);
  if ((gate & 3) != 3) {
    pc::outportb(0x61, u8(gate | 3));
    pc::outportb(0x43, 0xB6);
  }
  const u16 divisor = u16(kSpeakerClock / f);
  pc::outportb(0x42, u8(divisor));
  pc::outportb(0x42, u8(divisor >> 8));
}

}  // namespace

void spkr_intr() {
  if (makesound == 1 && soundf == 1) {
    if (--soundcount <= 0) {
      if (soundptr >= soundlen) {
        makesound = 0;
        speaker_silent();
      } else {
        const s16 f = freq[soundptr];
        if (f == -1) {
          speaker_silent();
        } else {
          if (f != oldfreq) speaker_tone(u16(f));
          oldfreq = f;
        }
        soundcount = dur[soundptr];
        ++soundptr;
      }
    }
  } else {
    // The queue keeps its place while sound is switched off.
    speaker_silent();
  }
  if (clockcount < 3) {
    ++clockcount;
    pc::outportb(0x20, 0x20);
  } else {
    clockcount = 0;
    oldint8();  // acknowledges the interrupt controller itself
  }
}

// The toolkit's handler always runs with a clean machine state, whatever the interrupted code
// had set; in this machine that is a plain call.
void WorxBugInt8() { worxint8(); }

}  // namespace rysa
