// Video modes, pages and palettes.
#include "game/gr.h"

#include <array>
#include <cstring>

#include "game/grasm.h"
#include "game/grl.h"
#include "game/keyboard.h"
#include "game/shm.h"
#include "pc/api.h"
#include "pc/console.h"

namespace rysa {

// Sets the CGA, EGA or VGA graphics mode and manages its pages and palette. gr_init switches to
// the mode in x_ourmode, fills the colour maps and clears the screen; gr_exit goes back to the
// mode found at the start. Page numbers become byte offsets in setpages: drawing goes to drawofs
// while the display starts at showofs, and pageflip swaps the two. Palette routines work from
// vgapal and do nothing outside VGA.
u8 x_ourmode = kModeVga;
s16 pageshow = 0, pagedraw = 0, pagemode = 0, pagelen = 0, showofs = 0, drawofs = 0;
s16 origmode = 3;
s16 pixelsperbyte = 1;
vptype mainvp;
u8 vgapal[256][3];

namespace {

constexpr u16 kStatusPort = 0x3DA;
constexpr u16 kSeqPort = 0x3C4;
constexpr u16 kGcPort = 0x3CE;
constexpr u16 kDacWriteIndex = 0x3C8;
constexpr u16 kDacData = 0x3C9;
constexpr u8 kRetraceBit = 0x08;

using Palette = std::array<std::array<u8, 3>, 256>;

constexpr Palette make_default_palette() {
  Palette pal{};
  constexpr u8 first16[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (size_t i = 0; i < 16; ++i) pal[i] = {first16[i][0], first16[i][1], first16[i][2]};
  constexpr u8 greys[8] = {7, 14, 27, 32, 37, 47, 52, 57};
  for (size_t i = 0; i < 8; ++i) pal[16 + i] = {greys[i], greys[i], greys[i]};
  // Colour cube: blue outermost, then green, red innermost.
  constexpr u8 six[6] = {0, 12, 25, 37, 50, 63};
  constexpr u8 seven[7] = {0, 10, 21, 31, 42, 52, 63};
  size_t n = 24;
  for (u8 b : six) {
    for (u8 g : seven) {
      for (u8 r : six) {
        // The two tests drop 12 and 8 of the 252 combinations. The 232 left fill entries 24 to 255
        // exactly, so changing a level or a test can run n past the table.
        if (r == 0 && g >= 52) continue;
        if (b == 0 && (g == 0 || (g == 10 && r <= 12))) continue;
        pal[n++] = {r, g, b};
      }
    }
  }
  return pal;
}

constexpr Palette kDefaultPalette = make_default_palette();

// Runs during static initialisation, so vgapal is filled before gr_init loads it into the DAC.
[[maybe_unused]] const bool palette_filled = [] {
  std::memcpy(vgapal, kDefaultPalette.data(), sizeof vgapal);
  return true;
}();

// The lost-table marker: an address that is neither null nor any table block.
u8 lost_marker;

// One word write sets both ports: the low byte selects the register, the high byte goes to the
// data port after it. Index 4 with value 6 sends 0x0604.
void reg(u16 index_port, u8 index, u8 value) { pc::outport(index_port, u16(value << 8 | index)); }

void bios_video(u16 ax, u16 bx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  pc::int86(0x10, r);
}

void set_palette_registers_identity() {
  for (u8 i = 0; i < 16; ++i) bios_video(0x1000, u16(i << 8 | i));
}

void enable_default_palette_loading() { bios_video(0x1200, 0x31); }

// Loads all 768 DAC values in one burst once a retrace is in progress.
void upload_palette(const u8* values) {
  waitsafe();
  pc::outportb(kDacWriteIndex, 0);
  // The DAC moves to the next entry by itself after three values, so the index is written once.
  for (int i = 0; i < 768; ++i) pc::outportb(kDacData, values[i]);
}

void fade_step(int level) {
  u8 values[768];
  const u8* pal = &vgapal[0][0];
  // Scales by level/64 and leaves vgapal untouched: 63 at level 32 gives 2016 >> 6 = 31.
  for (int i = 0; i < 768; ++i) values[i] = u8((pal[i] * level) >> 6);
  upload_palette(values);
}

}  // namespace

void default_vgapal(u8 pal[256][3]) { std::memcpy(pal, kDefaultPalette.data(), 768); }

s16 gr_config() {
  pc::con_puts("\r\nVideo mode: C)ga E)ga V)ga? ");
  for (;;) {
    u16 k = k_read();
    if (k >= 'a' && k <= 'z') k = u16(k - 'a' + 'A');
    switch (k) {
      case 'C': x_ourmode = kModeCga; return 1;
      case 'E': x_ourmode = kModeEga; return 1;
      case 'V': x_ourmode = kModeVga; return 1;
      case 27: return 0;
      default: break;
    }
  }
}

void gr_init() {
  pc::Regs r;
  // Function 0x0F returns the current mode in AL; it has to be read before the switch below.
  r.ax = 0x0F00;
  pc::int86(0x10, r);
  origmode = r.al();

  // The offsets must be 0 before clrvp, which adds drawofs to its EGA and VGA addresses.
  pagemode = pageshow = pagedraw = showofs = drawofs = 0;
  mainvp.x = mainvp.y = 0;
  mainvp.width = 320;
  mainvp.height = 200;
  mainvp.originx = mainvp.originy = 0;

  // A damaged configuration may hold any value; like the set-up summary, take it as VGA.
  if (x_ourmode != kModeCga && x_ourmode != kModeEga) x_ourmode = kModeVga;

  switch (x_ourmode) {
    case kModeCga:
      bios_video(0x0004);
      bios_video(0x0B00, 0x0001);
      pc::outportb(0x3D9, 0x11);
      initcolortabs_cga();
      pixelsperbyte = 4;
      clrvp(&mainvp, 0);
      break;
    case kModeEga:
      // One page is 40 * 200 = 8000 bytes in each plane, which fits in 0x2000 (8192).
      pagelen = 0x2000;
      enable_default_palette_loading();
      set_palette_registers_identity();
      bios_video(0x000D);
      initcolortabs_ega();
      fontcolor_ega(1, 9, 0);
      pixelsperbyte = 8;
      clrvp(&mainvp, 0);
      break;
    default:
      pagelen = 0x4000;
      set_palette_registers_identity();
      enable_default_palette_loading();
      bios_video(0x0013);
      initcolortabs_vga();
      fontcolor_vga(42, 34, 0);
      pixelsperbyte = 1;
      // Keeps the screen black while the mode is rearranged and memory cleared; vga_setpal brings
      // the colours back last.
      clrpal();
      // Unchained: four planes, byte addressing.
      reg(kSeqPort, 0x04, 0x06);
      reg(kGcPort, 0x05, 0x40);
      reg(getportnum(), 0x14, 0x00);
      reg(getportnum(), 0x17, 0xE3);
      // Has to follow the register changes above, as it writes 4 pixels to each address through
      // the four planes.
      clrvp(&mainvp, 0);
      vga_setpal();
      break;
  }
  LOST = &lost_marker;
}

void gr_exit() { bios_video(u16(u8(origmode))); }

void setpages() {
  showofs = s16(pageshow * pagelen);
  drawofs = s16(pagedraw * pagelen);
}

void setpagemode(s16 on) {
  if (on && x_ourmode != kModeCga) {
    // The hidden page becomes the drawing page and receives a copy of the visible one, so both
    // start out equal. setpages comes first because lcopypage reads both offsets.
    pagemode = 1;
    pagedraw = s16(1 - pageshow);
    setpages();
    lcopypage();
  } else {
    pagemode = 0;
    pagedraw = pageshow;
    drawofs = showofs;
  }
}

void pageflip() {
  if (x_ourmode == kModeCga) return;
  pageshow = pageshow ? 0 : 1;
  pagedraw = pagedraw ? 0 : 1;
  setpages();
  const u16 crtc = getportnum();
  // The new start address takes effect at a vertical retrace. Waiting for a running one to end
  // keeps both register writes within one frame; the wait after them returns once the old page has
  // left the screen and may be drawn on.
  while (pc::inportb(kStatusPort) & kRetraceBit) {
  }
  const u16 start = u16(showofs);
  reg(crtc, 0x0C, u8(start >> 8));
  reg(crtc, 0x0D, u8(start));
  while (!(pc::inportb(kStatusPort) & kRetraceBit)) {
  }
}

u16 getportnum() { return pc::peek(0x40, 0x63); }

void waitsafe() {
  while (!(pc::inportb(kStatusPort) & kRetraceBit)) {
  }
}

void vga_setpal() {
  if (x_ourmode != kModeVga) return;
  waitsafe();
  for (int i = 0; i < 256; ++i) {
    pc::outportb(kDacWriteIndex, u8(i));
    for (int c = 0; c < 3; ++c) pc::outportb(kDacData, vgapal[i][c]);
  }
}

void clrpal() {
  if (x_ourmode != kModeVga) return;
  for (int i = 0; i < 256; ++i) {
    pc::outportb(kDacWriteIndex, u8(i));
    for (int c = 0; c < 3; ++c) pc::outportb(kDacData, 0);
  }
}

void fadein() {
  if (x_ourmode != kModeVga) return;
  for (int level = 0; level <= 62; level += 2) fade_step(level);
}

void fadeout() {
  if (x_ourmode != kModeVga) return;
  // Ends at level 1, where a 6-bit component shifts down to 0, so the screen finishes black.
  for (int level = 63; level >= 1; level -= 2) fade_step(level);
}

}  // namespace rysa
