// The launcher's text screen layer: where text memory lies, text modes, cursor, row copies.
#pragma once
#include "game/defs.h"

namespace rysa {

// A place in emulated memory (segment and offset).
struct TextPtr {
  u16 seg;
  u16 off;
};

inline constexpr u16 kColorSeg = 0xB800;
inline constexpr u16 kMonoSeg = 0xB000;

extern u16 videoseg;
extern u8 monoflag;
extern TextPtr screenptr;
extern u16 scrwidth;
extern u8 cursoron;

void screen_init();
// Sets a text mode of `columns` (80 or 40) with a border colour; cleared in colour.
void setscreen(u16 columns, u8 border);
void setcursor(u16 shape);
void showcursor();
void hidecursor();
void setborder(u8 colour);
// Copies `count` cells between `buffer` and text memory at (column, row);
// to_screen: buffer to memory, else memory to buffer. Rows 25 on reach the page behind.
void copyrow(u16 column, u16 row, u16 count, u8* buffer, bool to_screen);

}  // namespace rysa
