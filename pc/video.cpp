#include "pc/video.h"

#include "pc/bda.h"
#include "pc/machine.h"

namespace pc {

Video::Video(Machine& m) : mem_(0x20000, 0) {
  m.write8(bda::kVideoMode, 3);
  m.write16(bda::kColumns, 80);
  m.write8(bda::kRows, 24);
  m.write16(bda::kCharHeight, 16);
}

u8 Video::read(u32 addr) { return mem_[addr - 0xA0000]; }
void Video::write(u32 addr, u8 v) { mem_[addr - 0xA0000] = v; }

}  // namespace pc
