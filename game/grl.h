// Colour maps and shape drawing.
#pragma once
#include "game/defs.h"

namespace rysa {

// Colour maps of 256 16-bit entries.
inline constexpr int kMapNormal = 0;
inline constexpr int kMapFont = 1;
inline constexpr int kMapOpaque = 2;
extern u16 cmtab[3][256];

void drawshape(vptype* vp, s16 code, s16 x, s16 y);
void fntcolor(s16 colour, s16 shade, s16 background);
void setcm_cga(u16* map, const u8 colours[4], const u8 masks[4]);
void fontcolor_cga(s16 a, s16 b, s16 background);
void fontcolor_ega(s16 a, s16 b, s16 background);
void fontcolor_vga(s16 a, s16 b, s16 background);
void initcolortabs_cga();
void initcolortabs_ega();
void initcolortabs_vga();

// Screen address of (x, y) on the drawing page: segment, offset and position in the byte
// (CGA bit shift from the left, EGA bit number from the left, VGA plane).
struct pixaddr_t {
  u16 seg;
  u16 off;
  u8 pos;
};
pixaddr_t pixaddr_cga(s16 x, s16 y);
pixaddr_t pixaddr_ega(s16 x, s16 y);
pixaddr_t pixaddr_vga(s16 x, s16 y);

}  // namespace rysa
