// One picture of the display, as the adapter shows it.
#pragma once
#include <vector>

#include "pc/types.h"

namespace pc {

struct Frame {
  int width = 0;   // 320 in graphics modes; text modes give the character cells' pixels
  int height = 0;
  std::vector<u8> rgb;  // width * height * 3 bytes, rows top to bottom
};

}  // namespace pc
