// State shared by the tile routine, the pick-ups and the devices: the tables of the special
// tiles, the once-per-run hint flags and the small helpers their handlers use.
#pragma once
#include "game/defs.h"

namespace rysa {

// Special tiles.
extern s16 lastwater;                // gamecount of the last touch of a splash tile
extern const s16 blinkshtab[16];     // shape index of the blinking platform, by blink phase
extern const s16 pooftab[4];         // shape offset of a flame jet's puff, by quarter
constexpr u16 TILE_BLINK = 129;      // the blinking platform
constexpr u16 TILE_SHAFT = 138;      // the column a lift leaves under itself
constexpr u16 TILE_VBRIDGE = 140;    // a bridge built downwards or upwards
constexpr u16 TILE_DOORTOP = 161;
constexpr u16 TILE_DOORBOTTOM = 162;
constexpr u16 TILE_MAPGATE = 190;
constexpr u16 TILE_BRIDGE = 432;     // a bridge built sideways

// First-time hints: 1 at program start, 0 once shown.
extern s16 first_apple, first_key, first_touchgem;
extern s16 first_opendoor, first_nokey, first_openmapdoor, first_nogem, first_switch, first_elev;
// Sets every hint flag, and the pick-up texts' counts, as a program starts.
void inithints();

// Shape code of frame f of table t; 0 (draws nothing) for a frame outside 0-255, so that a
// counter read from a board file never reaches another table's bits.
s16 frameshape(s16 table, int f);

// The tile number of cell (x, y); 0 (open air) beyond the board.
s16 tileat(int x, int y);

// Draws a shape into the play viewport at board position (x, y), when there is one.
void drawat(s16 code, int x, int y);

// Stores a tile into a cell and marks the cell for redraw in every build, so a door, gate,
// bridge or lift shows its change at once. Cells beyond the board are left alone.
void changecell(int x, int y, int tile);

// Shows a first-time hint on the bottom line when its flag is still set, and clears the flag.
void showhint(s16& flag, const char* text, s16 colour);

// A text a checkpoint may hand to the play loop: it fits newlevel, and every file it names is
// a plain name in the current folder (no separators, no drive, no "..").
bool leveltextok(const char* text);

}  // namespace rysa
