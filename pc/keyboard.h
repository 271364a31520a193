// Keyboard controller (port 60h) and the BIOS keyboard services (interrupts 9 and 16h).
#pragma once
#include <bitset>
#include <cstddef>
#include <deque>

#include "pc/keys.h"
#include "pc/scheduler.h"
#include "pc/types.h"

namespace pc {

class Machine;

class Keyboard {
 public:
  // Typematic repeat of the last key pressed while it is held.
  static constexpr Ticks kRepeatDelay = kPitHz / 2;           // 500 ms
  static constexpr Ticks kRepeatPeriod = kPitHz * 10 / 109;   // 10.9 a second
  // Time the keyboard takes to send one byte; the next follows once IRQ1 has ended.
  static constexpr Ticks kByteTime = kPitHz / 1000;

  explicit Keyboard(Machine& m);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // A key went down or up on the host keyboard. A press of a key already down and a release
  // of a key that is up are ignored (the keyboard makes its own repeats).
  void host_key(Key key, bool down);
  // Releases every key that is down (the host lost the keyboard).
  void release_all();

  bool is_down(Key key) const { return down_[index(key)]; }
  // The byte latched at port 60h.
  u8 data() const { return data_; }
  // Bytes made but not yet latched.
  std::size_t queued() const { return queue_.size(); }

 private:
  static std::size_t index(Key key) { return u16(key) & 0x1FF; }
  void send(Key key, bool make);
  void pump();
  void repeat();

  Machine& m_;
  std::bitset<512> down_;
  std::deque<u8> queue_;
  u8 data_ = 0;
  bool output_full_ = false;
  Scheduler::EventId pump_event_ = 0;  // 0: none pending
  Scheduler::EventId repeat_event_ = 0;
  Key repeat_key_ = Key::Escape;
};

// Installs the BIOS keyboard handlers (interrupts 9 and 16h) and sets up the keyboard buffer.
void install_bios_keyboard(Machine& m);

}  // namespace pc
