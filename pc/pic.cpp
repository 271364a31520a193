#include "pc/pic.h"

#include "pc/machine.h"

namespace pc {

Pic::Pic(Machine& m) {
  m.map_ports(0x20, 0x21, [this](u16 p) { return in(p); }, [this](u16 p, u8 v) { out(p, v); });
}

int Pic::pending() const {
  u8 req = irr_ & u8(~imr_);
  for (int irq = 0; irq < 8; ++irq) {
    u8 bit = u8(1u << irq);
    if (isr_ & bit) return -1;  // this level or a higher one is in service
    if (req & bit) return irq;
  }
  return -1;
}

void Pic::acknowledge(int irq) {
  u8 bit = u8(1u << irq);
  irr_ &= u8(~bit);
  isr_ |= bit;
}

void Pic::end_of_interrupt(int irq) {
  if (irq < 0) {
    ++spurious_eoi_;
    return;
  }
  isr_ &= u8(~(1u << irq));
  ++eoi_count_[irq];
}

u8 Pic::in(u16 port) {
  if (port == 0x21) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic::out(u16 port, u8 v) {
  if (port == 0x21) {
    imr_ = v;
    return;
  }
  if ((v & 0x18) == 0x08) {  // OCW3: choose the register read at 20h
    if (v & 0x02) read_isr_ = (v & 0x01) != 0;
    return;
  }
  if ((v & 0x18) != 0) return;  // initialisation words: the BIOS set-up is kept
  switch (v & 0xE0) {
    case 0x20: {  // non-specific end of interrupt: the highest level in service
      int level = -1;
      for (int irq = 0; irq < 8; ++irq)
        if (isr_ & (1u << irq)) {
          level = irq;
          break;
        }
      end_of_interrupt(level);
      break;
    }
    case 0x60:  // specific end of interrupt
      end_of_interrupt((isr_ & (1u << (v & 7))) ? (v & 7) : -1);
      break;
    default:
      break;
  }
}

}  // namespace pc
