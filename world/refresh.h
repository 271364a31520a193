// The refresh of the play area: view origin, scrolling, and drawing what is marked.
#pragma once
#include "game/defs.h"

namespace rysa {

// This tick's scroll request in pixels (set by the player's handlers, cleared by updobjs) and
// the previous tick's, which the page drawn now has not seen yet.
extern s16 scrollxd, scrollyd;
extern s16 oldscrollxd, oldscrollyd;

// Single-page mode: per board column, the marked objects drawn right after that column's
// cells, in ascending index order. A full column's further objects go to the overflow list,
// which is drawn after every column.
constexpr int UPDTAB_COLS = 128;
constexpr int UPDTAB_LEN = 19;
struct updlist {
  u8 count;
  u8 obj[UPDTAB_LEN];
};
extern updlist updtab[UPDTAB_COLS];
extern s16 updoverflow[256];
extern s16 numupdoverflow;

// Draws one frame: 1 page-flipped (draw the hidden page, then flip), 0 single page.
void refresh(s16 paged);
// Draws cell (x, y) into the play viewport; nothing for a cell off the board.
void drawcell(s16 x, s16 y);
// The whole view with its objects, at once, on the drawing page; no status panel.
void drawboard();
// Marks every cell and the status panel.
void moddrawboard();
// Marks the cells under object o.
void notemod(s16 o);
// Centres the view on the player and forgets the previous scroll.
void setorigin();
// The single-page scroll step.
void verdanscroll(s16 dx, s16 dy);
// After the origin moved by (dx, dy): ORs mask into the cells newly exposed at the edges;
// with mask 0x4000 also draws them at once.
void modverdanscroll(s16 dx, s16 dy, u16 mask);

}  // namespace rysa
