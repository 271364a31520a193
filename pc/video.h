// Video adapter: CGA, EGA and VGA graphics modes, text modes, DAC and BIOS interrupt 10h.
#pragma once
#include <vector>

#include "pc/types.h"

namespace pc {

class Machine;

class Video {
 public:
  explicit Video(Machine& m);
  // CPU access to A0000h-BFFFFh.
  u8 read(u32 addr);
  void write(u32 addr, u8 v);

 private:
  std::vector<u8> mem_;
};

}  // namespace pc
