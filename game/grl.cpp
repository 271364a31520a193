// Colour maps, screen addressing and shape drawing.
#include "game/grl.h"

#include "game/gr.h"
#include "game/grasm.h"
#include "game/shm.h"

namespace rysa {

// Holds the colour maps and turns a shape code into a call of the mode's drawing routine. The
// initcolortabs and fontcolor routines fill cmtab, and drawshape finds the shape in its table,
// loading that on demand, and passes one of the maps on. The map's address matters as well as its
// contents: the drawing routines compare it with cmtab[kMapOpaque] to choose the whole-byte copy.
u16 cmtab[3][256];

namespace {

// Lies outside the colours 0 to 15, so it cannot clash with one.
constexpr u16 kEgaClear = 16;
constexpr u16 kVgaClear = 255;

// Here a colours pixel value 2 and b value 1, the reverse of fontcolor_cga. A background of -1
// leaves value 3 undrawn.
void set_font_entries(u16 clear, s16 a, s16 b, s16 background) {
  u16* map = cmtab[kMapFont];
  map[0] = clear;
  map[1] = u16(b);
  map[2] = u16(a);
  map[3] = background == -1 ? clear : u16(background);
}

void identity(u16* map, int count) {
  for (int v = 0; v < count; ++v) map[v] = u16(v);
}

}  // namespace

// Maps a byte of four 2-bit pixels to its colours in the low byte and a write mask in the high
// byte. With the normal masks, 0x1B holds pixels 0, 1, 2, 3 and becomes 0x3F1B: the first pixel
// stays clear.
void setcm_cga(u16* map, const u8 colours[4], const u8 masks[4]) {
  for (int s = 0; s < 256; ++s) {
    u16 colour = 0, mask = 0;
    for (int k = 0; k < 4; ++k) {
      const int p = (s >> (2 * k)) & 3;
      colour = u16(colour | (colours[p] & 3) << (2 * k));
      mask = u16(mask | (masks[p] & 3) << (2 * k));
    }
    map[s] = u16(mask << 8 | colour);
  }
}

void fontcolor_cga(s16 a, s16 b, s16 background) {
  const u8 colours[4] = {0, u8(a), u8(b), u8(background == -1 ? 0 : background)};
  const u8 masks[4] = {0, 3, 3, u8(background == -1 ? 0 : 3)};
  setcm_cga(cmtab[kMapFont], colours, masks);
}

void fontcolor_ega(s16 a, s16 b, s16 background) { set_font_entries(kEgaClear, a, b, background); }

void fontcolor_vga(s16 a, s16 b, s16 background) { set_font_entries(kVgaClear, a, b, background); }

void initcolortabs_cga() {
  const u8 colours[4] = {0, 1, 2, 3};
  const u8 normal_masks[4] = {0, 3, 3, 3};
  const u8 opaque_masks[4] = {3, 3, 3, 3};
  setcm_cga(cmtab[kMapNormal], colours, normal_masks);
  setcm_cga(cmtab[kMapOpaque], colours, opaque_masks);
  fontcolor_cga(3, 1, 0);
}

void initcolortabs_ega() {
  identity(cmtab[kMapNormal], 256);
  cmtab[kMapNormal][0] = kEgaClear;
  identity(cmtab[kMapOpaque], 256);
  // Overwrites the font colours too, so fontcolor_ega has to be called after this, as gr_init
  // does.
  identity(cmtab[kMapFont], 256);  // values past 3 of a raw-colour table draw as stored
}

void initcolortabs_vga() {
  identity(cmtab[kMapNormal], 256);  // not consulted: stored colours are drawn, 0 is clear
  identity(cmtab[kMapOpaque], 256);
  identity(cmtab[kMapFont], 256);
}

void fntcolor(s16 colour, s16 shade, s16 background) {
  switch (x_ourmode) {
    case kModeCga:
      if (background == -1)
        fontcolor_cga(2, 2, -1);
      else
        fontcolor_cga(3, 1, 0);
      break;
    case kModeEga: fontcolor_ega(shade, colour, background); break;
    default: fontcolor_vga(shade, colour, background); break;
  }
}

pixaddr_t pixaddr_cga(s16 x, s16 y) {
  // Odd rows lie 0x2000 further on: x 10, y 3 gives 0x2000 + 80 + 2 and a bit offset of 4.
  return {0xB800, u16((y & 1) * 0x2000 + (y >> 1) * 80 + (x >> 2)), u8((x & 3) * 2)};
}

pixaddr_t pixaddr_ega(s16 x, s16 y) {
  return {0xA000, u16(y * 40 + (x >> 3) + drawofs), u8(x & 7)};
}

pixaddr_t pixaddr_vga(s16 x, s16 y) {
  return {0xA000, u16(y * 80 + (x >> 2) + drawofs), u8(x & 3)};
}

void drawshape(vptype* vp, s16 code, s16 x, s16 y) {
  // Code 0x4503 means shape 3 of table 5, drawn opaque.
  const int index = code & 255;
  int table = code >> 8;
  const u16* map = cmtab[kMapNormal];
  if (table & 0x40) {
    map = cmtab[kMapOpaque];
    table &= ~0x40;
  }
  if (table <= 0 || table >= kShapeTables) return;

  if (!shm_tbladdr[table]) {
    shm_want[table] = 1;
    shm_do();
    // Marks a table that failed to load, so later calls return early instead of trying again.
    if (!shm_tbladdr[table]) shm_tbladdr[table] = LOST;
  }
  const u8* block = shm_tbladdr[table];
  if (block == LOST) return;
  // The flags are those of the table as loaded, so the map is chosen only now.
  if (map != cmtab[kMapOpaque] && (shm_flags[table] & kFlagRawColours)) map = cmtab[kMapFont];
  const bool planar = x_ourmode != kModeCga && (shm_flags[table] & kFlagPlanar);

  // The first shape's data follows the directory, so its offset tells the shape count.
  const int count = (block[0] | block[1] << 8) / 4;
  // A first offset of 64 means 16 shapes, indexes 0 to 15.
  if (index >= count) return;
  const u8* entry = block + 4 * index;
  const u8* data = block + (entry[0] | entry[1] << 8);
  const int w = entry[2], h = entry[3];

  const int dx = x - vp->originx, dy = y - vp->originy;
  // Just a coarse rejection; the drawing routines clip partly visible shapes.
  if (dy >= vp->height || dy + h < 0 || dx >= vp->width || dx + w * pixelsperbyte < 0) return;

  switch (x_ourmode) {
    case kModeCga: ldrawsh_cga(vp, s16(dx), s16(dy), s16(w), s16(h), data, map); break;
    case kModeEga: ldrawsh_ega(vp, s16(dx), s16(dy), s16(w), s16(h), data, map, planar); break;
    default: ldrawsh_vga(vp, s16(dx), s16(dy), s16(w), s16(h), data, map, planar); break;
  }
}

}  // namespace rysa
