// BIOS mode set: the register values, palettes and BIOS data of each mode.
#include <algorithm>

#include "pc/bda.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {

namespace {

// One row of kModes. set_mode copies these values into the registers and the BIOS data area; what
// does not depend on the row is set there directly.
struct ModeInfo {
  u8 mode;
  VideoLayout layout;
  u8 columns;       // text columns (graphics: 8-pixel columns as the BIOS reports them)
  u16 page_size;
  u8 seq_clocking;  // sequencer 01h
  u8 seq_memory;    // sequencer 04h
  u8 map_mask;
  u8 gc_mode;       // graphics controller 05h
  u8 gc_misc;       // graphics controller 06h
  // The last character position shown on a line: 0x27 for 40 characters, 0x4F for 80.
  u8 crtc_display_end;  // CRTC 01h
  // Half the address step from one row to the next: 0x14 gives the 40 bytes a row of mode 0Dh.
  u8 crtc_offset;   // CRTC 13h
  u8 crtc_underline;    // CRTC 14h
  u8 crtc_mode;     // CRTC 17h
  u8 attr_mode;     // attribute controller 10h
  u8 cga_mode;      // CGA mode control value kept at 0040:0065 (0: left alone)
};

constexpr ModeInfo kModes[] = {
    {0x00, VideoLayout::Text, 40, 0x0800, 0x08, 0x02, 0x03, 0x10, 0x0E, 0x27, 0x14, 0x1F, 0xA3, 0x0C, 0x2C},
    {0x01, VideoLayout::Text, 40, 0x0800, 0x08, 0x02, 0x03, 0x10, 0x0E, 0x27, 0x14, 0x1F, 0xA3, 0x0C, 0x28},
    {0x02, VideoLayout::Text, 80, 0x1000, 0x00, 0x02, 0x03, 0x10, 0x0E, 0x4F, 0x28, 0x1F, 0xA3, 0x0C, 0x2D},
    {0x03, VideoLayout::Text, 80, 0x1000, 0x00, 0x02, 0x03, 0x10, 0x0E, 0x4F, 0x28, 0x1F, 0xA3, 0x0C, 0x29},
    {0x04, VideoLayout::Cga4, 40, 0x4000, 0x09, 0x02, 0x03, 0x30, 0x0F, 0x27, 0x14, 0x00, 0xA2, 0x01, 0x2A},
    {0x05, VideoLayout::Cga4, 40, 0x4000, 0x09, 0x02, 0x03, 0x30, 0x0F, 0x27, 0x14, 0x00, 0xA2, 0x01, 0x2E},
    {0x07, VideoLayout::Text, 80, 0x1000, 0x00, 0x02, 0x03, 0x10, 0x0A, 0x4F, 0x28, 0x0D, 0xA3, 0x0E, 0x29},
    {0x0D, VideoLayout::Planar16, 40, 0x2000, 0x09, 0x06, 0x0F, 0x00, 0x05, 0x27, 0x14, 0x00, 0xE3, 0x01, 0x00},
    {0x13, VideoLayout::Vga256, 40, 0xFA00, 0x01, 0x0E, 0x0F, 0x40, 0x05, 0x4F, 0x28, 0x40, 0xA3, 0x41, 0x00},
};

// Gives null for a mode without a row, such as 06h, which set_mode takes as a request to ignore.
const ModeInfo* find_mode(u8 mode) {
  for (const ModeInfo& info : kModes)
    if (info.mode == mode) return &info;
  return nullptr;
}

constexpr std::array<u8, 16> kTextPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                             0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr std::array<u8, 16> kMonoPalette = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                             0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
constexpr std::array<u8, 16> kCgaPalette = {0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07,
                                            0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr std::array<u8, 16> kEgaPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                            0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr std::array<u8, 16> kIdentityPalette = {0, 1, 2,  3,  4,  5,  6,  7,
                                                 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

// Each colour has a primary bit worth 42 and a secondary bit worth 21, so both together reach the
// DAC's maximum of 63. 0x14, entry 6 of kTextPalette, sets primary red and secondary green: 42,
// 21, 0, which is brown.
std::array<u8, 3> ega_dac_color(u8 v) {
  auto level = [](int primary, int secondary) { return u8(primary * 42 + secondary * 21); };
  return {level((v >> 2) & 1, (v >> 5) & 1), level((v >> 1) & 1, (v >> 4) & 1),
          level(v & 1, (v >> 3) & 1)};
}

// Bit 4 adds 21 to all three colours, lit or not. The mask 0x17 leaves out bits 3 and 5, which
// play no part here, so 0x06 and 0x0E both become brown, while bright yellow, 0x16, stays 63, 63,
// 21.
std::array<u8, 3> cga_dac_color(u8 v) {
  const int bright = (v >> 4) & 1;
  auto level = [&](int on) { return u8(on * 42 + bright * 21); };
  std::array<u8, 3> c = {level((v >> 2) & 1), level((v >> 1) & 1), level(v & 1)};
  if ((v & 0x17) == 0x06) c[1] = 21;  // dark yellow is shown as brown
  return c;
}

// Moves the intensity from bit 3 to bit 4, where cga_dac_color looks for it: 14 becomes 0x16, then
// 63, 63, 21, then 255, 255, 85.
std::array<u8, 3> cga_rgb(int irgb) {
  auto c = cga_dac_color(u8((irgb & 7) | ((irgb & 8) << 1)));
  return {dac_to_8bit(c[0]), dac_to_8bit(c[1]), dac_to_8bit(c[2])};
}

// Indexes 0-15 are the CGA colours, 16-31 greys, 32-247 the hue rings (9 * 24 = 216 entries) and
// 248-255 black. Index 40 is ring 0, hue 8: {4, 0, 0} picks levels 63, 0, 0, pure red.
std::array<u8, 3> vga_default_color(int index) {
  index &= 0xFF;
  if (index < 16) return cga_dac_color(u8((index & 7) | ((index & 8) << 1)));
  if (index < 32) {
    static constexpr u8 kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    u8 g = kGreys[index - 16];
    return {g, g, g};
  }
  if (index >= 248) return {0, 0, 0};
  // Nine rings of 24 hues: three brightnesses, each at three saturations.
  static constexpr u8 kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  // Each entry picks a column of the kLevels row for red, green and blue. The ring runs from blue
  // through red and green back towards blue.
  static constexpr u8 kHues[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
  };
  const u8* level = kLevels[(index - 32) / 24];
  const u8* hue = kHues[(index - 32) % 24];
  return {level[hue[0]], level[hue[1]], level[hue[2]]};
}

u16 cursor_scan_lines(u16 shape, int char_height) {
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  const int hidden = shape & 0x2000;
  if (char_height > 8 && start < 8 && end < 8) {
    // Lines near the bottom of an 8-line cell keep their distance from the bottom.
    auto scale = [&](int line) { return line >= 6 ? line + char_height - 9 : line * char_height / 8; };
    start = scale(start);
    end = scale(end);
  }
  return u16(hidden | start << 8 | end);
}

// An unknown mode returns before anything changes. With clear false the video memory keeps its
// contents, but registers, BIOS data and scan timing are still set afresh.
void Video::set_mode(u8 mode, bool clear) {
  const ModeInfo* info = find_mode(mode);
  if (!info) return;  // not a mode this adapter has
  const bool mono = mode == 7;
  const bool text = info->layout == VideoLayout::Text;
  mode_ = mode;
  layout_ = info->layout;
  // Must come before the planes are cleared below, so that their blocks are marked with the new
  // count.
  ++changes_;

  seq_ = {0x03, info->seq_clocking, info->map_mask, 0x00, info->seq_memory};
  gc_ = {0x00, 0x00, 0x00, 0x00, 0x00, info->gc_mode, info->gc_misc, 0x0F, 0xFF};
  // 25 rows of 8, 14 or 16 lines fill 200, 350 or 400 scan lines.
  const int char_height = !text ? 8 : text_scan_lines_ == 200 ? 8 : text_scan_lines_ == 350 ? 14 : 16;
  // This is the shape reported in the BIOS data area. The lines given to the CRTC are worked out
  // separately from 0x0607, so in mode 7 the two can differ.
  const u16 cursor_shape = mono ? 0x0B0C : 0x0607;
  // Both kinds of text mode show the two lines above the bottom line of the cell.
  const u16 cursor = cursor_scan_lines(0x0607, char_height);
  crtc_.fill(0);
  crtc_[0x01] = info->crtc_display_end;
  crtc_[0x09] = u8(char_height - 1);
  crtc_[0x0A] = u8(cursor >> 8);
  crtc_[0x0B] = u8(cursor);
  crtc_[0x13] = info->crtc_offset;
  crtc_[0x14] = info->crtc_underline;
  crtc_[0x17] = info->crtc_mode;
  // Bit 0 puts the CRTC ports at 3D4h when set and at 3B4h when clear, in step with kCrtcBase
  // below.
  misc_output_ = mono ? 0x62 : 0x63;
  if (mode <= 5) cga_select_ = 0x30;
  latch_.fill(0);
  attr_flipflop_ = false;

  attr_[0x10] = info->attr_mode;
  attr_[0x11] = 0;
  attr_[0x12] = 0x0F;
  attr_[0x13] = mono ? 0x08 : 0x00;
  attr_[0x14] = 0;
  // Covers just the 16 palette registers, the DAC and its mask. With loading off, a program's own
  // colours survive the mode set, while attribute registers 10h-14h are still written.
  if (default_palette_loading_) {
    const auto& palette = mono                                   ? kMonoPalette
                          : text                                 ? kTextPalette
                          : info->layout == VideoLayout::Cga4    ? kCgaPalette
                          : info->layout == VideoLayout::Planar16 ? kEgaPalette
                                                                 : kIdentityPalette;
    std::copy(palette.begin(), palette.end(), attr_.begin());
    if (info->layout == VideoLayout::Vga256) {
      for (int i = 0; i < 256; ++i) dac_[size_t(i)] = vga_default_color(i);
    } else {
      const bool lines200 = !text || text_scan_lines_ == 200;
      // Palette registers hold 6-bit values, so 64 entries are enough here; entries 64-255 keep
      // what they had.
      for (u8 i = 0; i < 64; ++i) dac_[i] = lines200 ? cga_dac_color(i) : ega_dac_color(i);
    }
    dac_mask_ = 0xFF;
  }

  if (clear) {
    if (text) {
      // text_mem_ starts at B0000h, so colour text at B8000h begins 0x8000 bytes in. Only the half
      // the mode uses is filled, with spaces in attribute 7.
      const size_t base = mono ? 0x0000 : 0x8000;
      for (size_t i = 0; i < 0x8000; i += 2) {
        text_mem_[base + i] = 0x20;
        text_mem_[base + i + 1] = 0x07;
      }
    } else if (info->layout == VideoLayout::Cga4) {
      std::fill(text_mem_.begin() + 0x8000, text_mem_.end(), 0);
    } else {
      std::fill(planes_.begin(), planes_.end(), 0);
      // The fill bypasses the write path, so each block must be marked as written by hand.
      block_changes_.fill(changes_);
    }
  }
  // Takes effect at once instead of at the next retrace, so the new mode does not begin on an old
  // page.
  display_start_ = 0;

  m_.write8(bda::kVideoMode, mode);
  m_.write16(bda::kColumns, info->columns);
  m_.write16(bda::kPageSize, info->page_size);
  m_.write16(bda::kPageStart, 0);
  for (u32 page = 0; page < 8; ++page) m_.write16(bda::kCursorPos + 2 * page, 0);
  m_.write16(bda::kCursorShape, cursor_shape);
  m_.write8(bda::kActivePage, 0);
  m_.write16(bda::kCrtcBase, mono ? 0x3B4 : 0x3D4);
  if (info->cga_mode) m_.write8(bda::kModeControl, info->cga_mode);
  if (mode <= 5) m_.write8(bda::kCgaPalette, cga_select_);
  // The BIOS keeps the row count less one: 24 for 25 rows.
  m_.write8(bda::kRows, 24);
  m_.write16(bda::kCharHeight, u16(char_height));

  start_timing(timing_for(layout_));
}

}  // namespace pc
