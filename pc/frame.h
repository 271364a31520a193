// One picture of the display, as the adapter shows it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/types.h"

namespace pc {

struct Frame {
  int width = 0;   // 320 in graphics modes; text modes give the character cells' pixels
  int height = 0;
  std::vector<u8> rgb;  // width * height * 3 bytes, rows top to bottom
  // What Video::render last drew into this frame, cell by cell, when it drew a text screen:
  // the next render into the same frame draws only the cells that changed. Whatever else
  // writes into rgb clears these.
  std::vector<u32> text_cells;
  std::uint64_t text_look = 0;  // the colours and cursor lines those cells were drawn with
  // The rows [drawn_top, drawn_bottom) that the last render wrote; outside them the frame
  // holds what it held before.
  int drawn_top = 0, drawn_bottom = 0;
  // What Video::render last drew into this frame in a 16- or 256-colour mode: the adapter that
  // drew it, its change count then and the settings the picture was drawn with. A render with
  // the same settings draws nothing when the memory on the screen was not written since.
  // Whatever else writes into rgb clears drawn_by.
  std::uint64_t drawn_by = 0;
  std::uint64_t drawn_changes = 0;
  std::vector<u8> drawn_settings;

  void resize(int w, int h) {
    width = w;
    height = h;
    rgb.assign(std::size_t(w) * std::size_t(h) * 3, 0);
    text_cells.clear();
    drawn_by = 0;
    drawn_top = 0;
    drawn_bottom = h;
  }
  // Pixel (x, y) as 0xRRGGBB.
  u32 at(int x, int y) const {
    std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return u32(rgb.at(i)) << 16 | u32(rgb.at(i + 1)) << 8 | rgb.at(i + 2);
  }
};

}  // namespace pc
