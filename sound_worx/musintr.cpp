// The interrupt 8 routines: the speaker handler and the entry in front of the toolkit's handler.
#include "game/sound.h"
#include "pc/api.h"
#include "sound_worx/music.h"

namespace rysa {

void spkr_intr() {
  if (makesound == 1 && soundf == 1) {
    queue_tick();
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
