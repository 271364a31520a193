// Per-mode drawing routines, block copy, scrolling, clearing and pixel reading.
#pragma once
#include "game/defs.h"

namespace rysa {

extern u8 pixvalue;

// width: the directory width (CGA bytes, else pixels); data: the shape's pixel data;
// map: the colour map chosen by drawshape; planar: the table is stored in planes. The whole-byte
// copy is taken only for an opaque shape at an aligned x whose data has the copy's layout
// (planar in EGA and VGA; CGA has one layout).
void ldrawsh_cga(vptype* vp, s16 x, s16 y, s16 width, s16 height, const u8* data, const u16* map);
void ldrawsh_ega(vptype* vp, s16 x, s16 y, s16 width, s16 height, const u8* data, const u16* map,
                 bool planar);
void ldrawsh_vga(vptype* vp, s16 x, s16 y, s16 width, s16 height, const u8* data, const u16* map,
                 bool planar);

void scroll(vptype* vp, s16 x1, s16 y1, s16 x2, s16 y2, s16 dx, s16 dy);
void scrollvp(vptype* vp, s16 dx, s16 dy);
void lcopypage();
void clrvp(vptype* vp, s16 colour);
void readpix_vga(s16 x, s16 y);

}  // namespace rysa
