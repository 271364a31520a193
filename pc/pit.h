// Timer 8253/8254 (ports 40h-43h) and the speaker bits of port 61h.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class Pit {
 public:
  explicit Pit(Machine& m);

  // Timer channel 2 and port 61h as the speaker sees them. The timer tells the speaker
  // (Speaker::drive_changed) whenever any of these changes.
  struct SpeakerDrive {
    bool gate = false;  // port 61h bit 0
    bool data = false;  // port 61h bit 1
    u8 mode = 0;        // channel 2 counter mode 0-5
    u32 count = 0;      // channel 2 reload value, 1 to 65536
    Ticks start = 0;    // when the current count began to run
  };
  SpeakerDrive speaker_drive() const;
};

}  // namespace pc
