// BIOS interrupt 10h: video services.
#include "pc/bda.h"
#include "pc/machine.h"

namespace pc {

namespace {

void int10() {
  Machine& m = machine();
  Regs& r = m.regs();
  switch (r.ah()) {
    case 0x02:  // set cursor position of page BH
      m.write16(bda::kCursorPos + 2u * (r.bh() & 7), u16(r.dx));
      break;
    case 0x03:  // get cursor position and shape of page BH
      r.dx = m.read16(bda::kCursorPos + 2u * (r.bh() & 7));
      r.cx = m.read16(bda::kCursorShape);
      break;
    case 0x0F:  // get mode: AL mode, AH columns, BH page
      r.set_al(m.read8(bda::kVideoMode));
      r.set_ah(u8(m.read16(bda::kColumns)));
      r.set_bh(m.read8(bda::kActivePage));
      break;
    default:
      break;
  }
}

}  // namespace

void install_bios_video(Machine& m) { m.set_vector(0x10, &int10); }

}  // namespace pc
