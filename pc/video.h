// Video adapter: CGA, EGA and VGA graphics modes, text modes, DAC and BIOS interrupt 10h.
#pragma once
#include <vector>

#include "pc/frame.h"
#include "pc/types.h"

namespace pc {

class Machine;

class Video {
 public:
  explicit Video(Machine& m);
  // CPU access to A0000h-BFFFFh.
  u8 read(u32 addr);
  void write(u32 addr, u8 v);
  // The display as it is now: graphics pixels with the palette, or the text screen drawn
  // with the character font.
  void render(Frame& out);

 private:
  std::vector<u8> mem_;
};

}  // namespace pc
