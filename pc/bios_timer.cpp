// BIOS timer services: the tick count at 0040:006Ch (interrupt 8, chaining 1Ch) and the
// time-of-day service (interrupt 1Ah).
#include "pc/bda.h"
#include "pc/machine.h"
#include "pc/pit.h"

namespace pc {

namespace {

// Ticks in 24 hours; the count wraps to 0 there and the midnight flag is set.
constexpr u32 kTicksPerDay = 0x1800B0;

void int08() {
  Machine& m = machine();
  u32 ticks = m.read32(bda::kTicks) + 1;
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    m.write8(bda::kMidnight, 1);
  }
  m.write32(bda::kTicks, ticks);
  Regs r = m.regs();
  m.software_interrupt(0x1C, r);
  m.port_out(0x20, 0x20);
}

void int1a() {
  Machine& m = machine();
  Regs& r = m.regs();
  switch (r.ah()) {
    case 0x00: {  // read the tick count; AL reports and clears the midnight flag
      u32 ticks = m.read32(bda::kTicks);
      r.cx = u16(ticks >> 16);
      r.dx = u16(ticks);
      r.set_al(m.read8(bda::kMidnight));
      m.write8(bda::kMidnight, 0);
      break;
    }
    case 0x01:  // set the tick count from CX:DX
      m.write32(bda::kTicks, (u32(r.cx) << 16) | r.dx);
      m.write8(bda::kMidnight, 0);
      break;
    default:
      r.carry = true;
      break;
  }
}

}  // namespace

void install_bios_timer(Machine& m) {
  m.write32(bda::kTicks, 0);
  m.write8(bda::kMidnight, 0);
  m.set_vector(0x08, &int08);
  m.set_vector(0x1A, &int1a);
}

}  // namespace pc
