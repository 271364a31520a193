// Game port 201h: joystick A and B axes and buttons.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class GamePort {
 public:
  explicit GamePort(Machine& m);
  // Stick position of joystick 0 or 1, each axis -1.0 (left, up) to 1.0 (right, down).
  void set_stick(int stick, double x, double y);
  // Button 0 to 3 of the port (0, 1 joystick A; 2, 3 joystick B).
  void set_button(int button, bool pressed);
  // Whether a stick is plugged in (without one, its axis bits never go high).
  void set_connected(int stick, bool connected);
};

}  // namespace pc
