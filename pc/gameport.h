// Game port 201h: joystick A and B axes and buttons.
#pragma once
#include <array>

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
  // Whether a stick is plugged in. Without one nothing ends its axes' one-shots: after a
  // write to the port its axis bits stay high.
  void set_connected(int stick, bool connected);
  bool connected(int stick) const { return connected_.at(stick); }

  // How long axis 0 to 3 stays high after a write to the port, at its current position;
  // kNever without a stick.
  Ticks axis_time(int axis) const;
  static constexpr Ticks kNever = ~Ticks(0);

 private:
  u8 read() const;
  void trigger();
  void update_buttons();

  Machine& m_;
  std::array<double, 4> position_{};       // axes 0, 1 of stick 0; 2, 3 of stick 1
  std::array<bool, 4> pressed_{};
  std::array<bool, 2> connected_{true, false};
  std::array<Ticks, 4> ends_{};            // when each axis one-shot falls back to 0
  u8 button_bits_ = 0xF0;                  // the port's upper four bits as they read now
};

}  // namespace pc
