// PC speaker: a square wave from timer channel 2 and port 61h.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class Speaker {
 public:
  explicit Speaker(Machine& m);
  // The timer's channel 2 or the bits of port 61h changed at virtual time `now`.
  void drive_changed(Ticks now);
};

}  // namespace pc
