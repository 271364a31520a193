// 8259 interrupt controller (one chip, IRQ 0 to 7, fixed priority, IRQ 0 highest).
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class Pic {
 public:
  static constexpr u8 kVectorBase = 8;

  explicit Pic(Machine& m);

  void raise(int irq) { irr_ |= u8(1u << irq); }
  // Some unmasked request is waiting (it may still be held back by one in service).
  bool requested() const { return (irr_ & ~imr_) != 0; }
  // The highest-priority request that may interrupt now, or -1.
  int pending() const;
  // The CPU takes the request: it moves from requested to in service.
  void acknowledge(int irq);

  u8 irr() const { return irr_; }
  u8 isr() const { return isr_; }
  u8 imr() const { return imr_; }
  // End-of-interrupt commands received, counted by the level they ended.
  unsigned eoi_count(int irq) const { return eoi_count_[irq]; }
  unsigned spurious_eoi_count() const { return spurious_eoi_; }

 private:
  u8 in(u16 port);
  void out(u16 port, u8 v);
  void end_of_interrupt(int irq);

  u8 irr_ = 0, isr_ = 0, imr_ = 0;
  bool read_isr_ = false;
  unsigned eoi_count_[8] = {};
  unsigned spurious_eoi_ = 0;
};

}  // namespace pc
