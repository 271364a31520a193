// OPL2 FM chip at 388h/389h, also at 228h/229h: registers, timers and status.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/mixer.h"
#include "pc/types.h"

struct fm_opl_f;

namespace pc {

class Machine;

class Opl {
 public:
  static constexpr u16 kAddressPort = 0x388;  // write: register index; read: status
  static constexpr u16 kDataPort = 0x389;
  static constexpr u16 kCardAddressPort = 0x228;  // the same chip on the sound card
  static constexpr u16 kCardDataPort = 0x229;
  // Output gain applied to the emulator's samples, which are taken at half scale (rounded
  // down), the level the mix was set up with.
  static constexpr int kGain = 2;

  explicit Opl(Machine& m);
  ~Opl();
  Opl(const Opl&) = delete;
  Opl& operator=(const Opl&) = delete;

  // The status byte at virtual time now: 80h any flag, 40h timer 1, 20h timer 2.
  u8 status();
  void select(u8 index) { address_ = index; }
  void write(u8 value);
  // The value last written to a register.
  u8 reg(u8 index) const { return regs_[index]; }

  // Adds the chip's output for samples first, first + 1, ... to out; false when it added
  // nothing (the chip was silent throughout).
  bool render(std::uint64_t first, MixBuffer out);
  // Takes in the writes that fall before sample `end` without rendering anything.
  void skip(std::uint64_t end);

 private:
  struct Timer {
    Ticks unit_us;          // one step of the counter
    u8 preset = 0;
    bool running = false;
    bool masked = false;
    bool flag = false;
    Ticks start = 0;        // when the counter last loaded its preset
    Ticks checked = 0;      // overflows up to here have been looked at
    Ticks period() const;
    void catch_up(Ticks now);
  };
  struct Write {
    Ticks when;
    u8 index;
    u8 value;
  };

  void control(u8 value);
  void write_chip(u8 index, u8 value);
  bool emulate(std::uint64_t count, MixBuffer out);
  // True when every operator's envelope has ended and nothing is left of the last output:
  // until the next write the chip gives zeros, and only its vibrato and tremolo clocks move.
  bool silent() const;

  Machine& m_;
  u8 address_ = 0;
  std::array<u8, 256> regs_{};
  Timer timer1_{80};
  Timer timer2_{320};
  using Chip = std::unique_ptr<fm_opl_f, void (*)(fm_opl_f*)>;
  Chip chip_;
  // Never written: rendering it for no samples makes the emulator, which keeps the settings of
  // the chip it rendered last, read chip_'s afresh (its vibrato and tremolo depths among them).
  Chip other_;
  std::int32_t envelope_off_ = 0;  // the envelope counter of an operator that has ended
  bool written_ = false;         // nothing sounds before the first write
  std::vector<Write> pending_;   // writes not yet given to the emulator, in time order
  std::vector<short> chip_out_;
};

}  // namespace pc
