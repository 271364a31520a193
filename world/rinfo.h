// The board (a grid of tile cells with redraw marks), the tile information table and the
// per-state flag words of the player.
#pragma once
#include "game/defs.h"

namespace rysa {

// Board size in cells; the world is 2048 by 1024 pixels.
constexpr s16 BOARD_XS = 128;
constexpr s16 BOARD_YS = 64;
constexpr s16 NUM_TILES = 600;

// Cell bits: tile number in bits 0-13, redraw marks for page 0 and page 1 in bits 14 and 15.
constexpr u16 CELL_TILE = 0x3FFF;
constexpr u16 CELL_MARKS = 0xC000;

// Tile flag bits.
constexpr u16 TF_PASS = 0x0001;     // passable; clear: solid
constexpr u16 TF_NOFLOOR = 0x0002;  // no floor; passable without it: one-way platform
constexpr u16 TF_NOVINE = 0x0004;   // not climbable; clear: a vine
constexpr u16 TF_TOUCH = 0x0008;    // touch-sensitive
constexpr u16 TF_MSGDRAW = 0x0010;  // drawn by the tile behaviour
constexpr u16 TF_ANIM = 0x0020;     // animated near the view
constexpr u16 TF_MAPPATH = 0x0200;  // walkable for the map walker
constexpr u16 TF_WATER = 0x2000;
constexpr u16 TF_DRY = 0x4000;

// Player-state flag words.
constexpr s16 ST_THROW = 1;  // may throw
constexpr s16 ST_SAFE = 2;   // no damage, no touch tiles, enemies do not hit
constexpr s16 NUM_STATES = 6;

struct infotype {
  s16 shape;
  u16 flags;
  const char* name;
};

// Cell (x, y) is bd[x][y]: one column is 64 consecutive cells.
extern u16 bd[BOARD_XS][BOARD_YS];
extern infotype info[NUM_TILES];
extern s16 stateinfo[NUM_STATES];

// Stores v into cell (x, y) when it lies on the board; returns v either way.
u16 setboard(s16 x, s16 y, u16 v);
// Sets both redraw marks of cell (x, y) when it lies on the board.
void modboard(s16 x, s16 y);
// Clears every cell and sets the play viewport's origin to (0, 0).
void initboard();
// Builds `info` from the defaults and the tile file, and `stateinfo`.
void initinfo();

// Safe readers for board contents that come from files.
// The cell at (x, y), or 0 outside the board.
u16 getboard(s16 x, s16 y);
// The information record of a cell value's tile; tiles of 600 and above read as the default
// record (solid, dry, unclimbable).
const infotype& tileinfo(u16 cell);
u16 tileflags(u16 cell);
// The flag word of a player state; states outside 0-5 have none.
s16 statflags(s16 stat);

// Writes a new tile number into cell (x, y). Builds whose board writes mark their cells set
// both redraw marks with it; the others store the bare tile number.
void puttile(s16 x, s16 y, u16 tile);

}  // namespace rysa
