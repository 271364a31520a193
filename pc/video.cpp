#include "pc/video.h"

#include "pc/bda.h"
#include "pc/machine.h"

namespace pc {

void install_bios_video(Machine& m);

Video::Video(Machine& m) : mem_(0x20000, 0) {
  install_bios_video(m);
  m.write8(bda::kVideoMode, 3);
  m.write16(bda::kColumns, 80);
  m.write8(bda::kRows, 24);
  m.write16(bda::kCharHeight, 16);
  m.write16(bda::kCursorShape, 0x0607);
}

u8 Video::read(u32 addr) { return mem_[addr - 0xA0000]; }
void Video::write(u32 addr, u8 v) { mem_[addr - 0xA0000] = v; }

void Video::render(Frame& out) {
  out.width = 320;
  out.height = 200;
  out.rgb.assign(size_t(out.width) * out.height * 3, 0);
}

}  // namespace pc
