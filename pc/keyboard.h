// Keyboard controller (port 60h) and the BIOS keyboard services (interrupts 9 and 16h).
#pragma once
#include "pc/keys.h"
#include "pc/types.h"

namespace pc {

class Machine;

class Keyboard {
 public:
  explicit Keyboard(Machine& m);
  // A key went down or up on the host keyboard.
  void host_key(Key key, bool down);
};

}  // namespace pc
