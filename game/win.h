// Viewports and text windows.
#pragma once
#include "game/defs.h"

namespace rysa {

extern s16 curhi, curback;
extern u8 cursorchar;

void initvp(vptype* vp, s16 background);
void clearvp(vptype* vp);
// x counts 8-pixel columns but y counts pixels; the sizes count 16-pixel cells, and a panewidth of
// 0 means no side pane.
void defwin(wintype* w, s16 x, s16 y, s16 width, s16 height, s16 panewidth, s16 upperheight,
            s16 flags);
void drawwin(wintype* w);
void undrawwin(wintype* w);
void wprint(vptype* vp, s16 x, s16 y, s16 font, const char* s);
void titlewin(wintype* w, const char* s);
void titletop(wintype* w, const char* s);
void titlebot(wintype* w, const char* s);
u16 wgetkey(vptype* vp, s16 x, s16 y, s16 font);
// buf must hold a terminated string and have room for max + 1 bytes.
u16 winput(vptype* vp, s16 x, s16 y, s16 font, char* buf, s16 max);
void fontcolor(vptype* vp, s16 colour, s16 background);

}  // namespace rysa
