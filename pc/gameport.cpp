#include "pc/gameport.h"

#include <algorithm>
#include <cmath>

#include "pc/machine.h"

namespace pc {

namespace {

// One-shot time: a fixed part and one in proportion to the stick's resistance.
constexpr double kBaseMicroseconds = 24.2;
constexpr double kMicrosecondsPerKiloohm = 11.0;
constexpr double kFullScaleKiloohms = 100.0;

int stick_of_axis(int axis) { return axis / 2; }

}  // namespace

// Busy-polled by the joystick reading loops: kept to four compares.
inline u8 GamePort::read() const {
  const Ticks now = m_.now();
  return u8(button_bits_ | u8(now < ends_[0]) | u8(now < ends_[1]) << 1 | u8(now < ends_[2]) << 2 |
            u8(now < ends_[3]) << 3);
}

GamePort::GamePort(Machine& m) : m_(m) {
  m.map_ports(0x201, 0x201, [this](u16) { return read(); }, [this](u16, u8) { trigger(); });
  update_buttons();
}

void GamePort::set_stick(int stick, double x, double y) {
  position_.at(2 * stick) = std::clamp(x, -1.0, 1.0);
  position_.at(2 * stick + 1) = std::clamp(y, -1.0, 1.0);
}

void GamePort::set_button(int button, bool pressed) {
  pressed_.at(button) = pressed;
  update_buttons();
}

void GamePort::set_connected(int stick, bool connected) {
  if (connected_.at(stick) == connected) return;
  connected_[size_t(stick)] = connected;
  update_buttons();
  // A one-shot that is running goes on without a resistor until one is plugged in, and then
  // ends after that stick's time.
  for (int axis = 2 * stick; axis < 2 * stick + 2; ++axis) {
    if (m_.now() >= ends_[size_t(axis)]) continue;
    ends_[size_t(axis)] = connected ? m_.now() + axis_time(axis) : kNever;
  }
}

// Buttons pull their line low; a missing stick leaves its lines high.
void GamePort::update_buttons() {
  button_bits_ = 0;
  for (int button = 0; button < 4; ++button)
    if (!(pressed_[button] && connected_[button / 2])) button_bits_ |= u8(0x10u << button);
}

Ticks GamePort::axis_time(int axis) const {
  if (!connected_.at(stick_of_axis(axis))) return kNever;
  double kiloohms = (position_.at(axis) + 1.0) / 2.0 * kFullScaleKiloohms;
  double us = kBaseMicroseconds + kMicrosecondsPerKiloohm * kiloohms;
  return Ticks(std::llround(us * double(kPitHz) / 1e6));
}

void GamePort::trigger() {
  for (int axis = 0; axis < 4; ++axis) {
    const Ticks t = axis_time(axis);
    ends_[size_t(axis)] = t == kNever ? kNever : m_.now() + t;
  }
}

}  // namespace pc
