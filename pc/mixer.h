// Mixes the sound devices into one 16-bit stream.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class Mixer {
 public:
  explicit Mixer(Machine& m);
};

}  // namespace pc
