// What the world calls in the shell above it: the play viewport, the bottom line and the status
// panel, the volume's texts, and loading the current board again.
#pragma once
#include "game/defs.h"

namespace rysa {

// --- the game window ---
extern vptype* gamevp;      // the play viewport
extern s16 scrnxs, scrnys;  // its size in cells
extern s16 designflag;      // 1 while the level editor runs: devices show their markers

void drawstats();
void putbotmsg(const char* text, s16 colour);
// Shows text message n of the sound-and-text library in a window.
void dotextmsg(s16 n);

extern s16 gameover;  // 0 playing; 1 quit or demo over; 2 end of the volume reached

// --- the volume's data ---
extern const char dmafile[];
extern const char xknightmsg[];
extern const char xblademsg[];
extern const char* const fidgetmsg[4];

// --- board files ---
inline constexpr int kBoardNameBytes = 80;  // the longest data directory and file name
extern char curlevel[kBoardNameBytes];      // name of the board last loaded

// Reads a board file and loads the shape tables it needs. A read of the cells, the object
// count, the objects or the player record that delivers nothing ends the program (codes 1 to
// 4); so does an object count outside 1 to 256 (code 2). A name that cannot be opened is not
// reported. Damaged contents are made safe: tiles of 600 and above become tile 0, unknown
// kinds become KILLME (object 0: PLAYER), inventory counts are kept to 0-15 and items
// outside 0-10 are dropped, and every text ends inside its block.
void loadboard(const char* name);

}  // namespace rysa
