// Keyboard controller (port 60h) and the BIOS keyboard services.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class Keyboard {
 public:
  explicit Keyboard(Machine& m);
};

}  // namespace pc
