// The game window, its control and status panels, the bottom message line and the texts shown
// in windows (help texts, level-entry texts, menu lines).
#pragma once
#include "game/defs.h"
#include "world/shell_services.h"

namespace rysa {

// Longest line of a text that is shown; a line buffer holds this many and the NUL.
inline constexpr s16 kMaxLineChars = 77;
// Ticks a text put on the bottom line stays.
inline constexpr s16 kBotMsgTicks = 80;
// Characters the bottom line keeps; a longer text is cut.
inline constexpr s16 kBotMsgChars = 59;

extern s16 botcol;         // colour of the bottom line
extern s16 levelmsgclock;  // clock when the last level-entry text was put up

// drawstats, putbotmsg and dotextmsg: world/shell_services.h.
void drawgamewin();
void drawcmds();
void drawkeys();

// Lines of a text with a known length: lines end with CR; at a line's start, control bytes
// and bytes of 128 or more are skipped, then a digit 0-7 sets the colour (else 7).
s16 text_numlines(const char* text, s16 len);
s16 text_getline(const char* text, s16 len, s16 n, char* buf, s16 upper);

// The same on the current text, textmsg and textmsglen. buf holds kMaxLineChars + 1 bytes.
s16 numlines();
s16 getline(s16 n, char* buf, s16 upper);
void printline(vptype* vp, s16 y, s16 n);
void ourdelay();

void putlevelmsg(s16 n);
void donelevelmsg();

}  // namespace rysa
