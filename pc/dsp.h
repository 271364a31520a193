// Sound Blaster DSP at 220h.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class Dsp {
 public:
  explicit Dsp(Machine& m);
};

}  // namespace pc
