// PC speaker: a square wave from timer channel 2 and port 61h.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class Speaker {
 public:
  explicit Speaker(Machine& m);
};

}  // namespace pc
