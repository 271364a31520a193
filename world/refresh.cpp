// The refresh of the play area: scroll by the pending request, draw the marked cells and
// objects, show the frame. Page-flipped mode draws the hidden page and flips; single-page mode
// draws the visible page column by column.
#include "world/refresh.h"

#include <algorithm>

#include "game/build.h"
#include "game/gr.h"
#include "game/grasm.h"
#include "game/grl.h"
#include "pc/api.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"
#include "world/shell_services.h"

namespace rysa {

s16 scrollxd = 0, scrollyd = 0;
s16 oldscrollxd = 0, oldscrollyd = 0;
updlist updtab[UPDTAB_COLS];
s16 updoverflow[256];
s16 numupdoverflow = 0;

namespace {

constexpr u16 PAGE0_MARK = 0x4000;
constexpr u16 PAGE1_MARK = 0x8000;

struct CellRange {
  int c0, c1, r0, r1;  // inclusive
};

// The cells the refresh looks at: two columns and rows before the view, and on the right
// `right_extra` columns past the first one shown.
CellRange cell_range(int right_extra) {
  const int cx = gamevp->originx >> 4;
  const int cy = gamevp->originy >> 4;
  return {std::max(cx - 2, 0), std::min(cx + right_extra, BOARD_XS - 1), std::max(cy - 2, 0),
          std::min(cy + scrnys - 1, BOARD_YS - 1)};
}

s16 live_objects() { return std::clamp<s16>(numobjs, 0, MAX_OBJS); }

// Calls fn(c, r) for every on-board cell of the columns c0..c1 and rows r0..r1.
template <typename Fn>
void for_board_cells(int c0, int c1, int r0, int r1, Fn fn) {
  for (int c = std::max(c0, 0); c <= std::min(c1, BOARD_XS - 1); ++c)
    for (int r = std::max(r0, 0); r <= std::min(r1, BOARD_YS - 1); ++r) fn(c, r);
}

void mark_all_cells() {
  for (auto& column : bd)
    for (u16& cell : column) cell |= CELL_MARKS;
}

// The player's cell rectangle at (x, y) with its present size: first column and row, and
// the exclusive ends.
CellRange player_cells(int x, int y) {
  const objtype& p = objs[0];
  return {x >> 4, (x + p.xl + 15) >> 4, y >> 4, (y + p.yl + 15) >> 4};
}

// Redraws the cells of a rectangle (exclusive ends) and clears their page-1 mark.
void redraw_cells(const CellRange& rc) {
  for_board_cells(rc.c0, rc.c1 - 1, rc.r0, rc.r1 - 1, [](int c, int r) {
    drawcell(s16(c), s16(r));
    bd[c][r] &= u16(~PAGE1_MARK);
  });
}

// The paged scroll step: the page drawn now last showed the view before the previous
// request, so it moves by both requests. The build profile may name a routine of its own.
void paged_scroll(s16 dx, s16 dy) {
  scrollvp(gamevp, s16(-dx), s16(-dy));
  gamevp->originx = s16(gamevp->originx + dx);
  gamevp->originy = s16(gamevp->originy + dy);
  modverdanscroll(dx, dy, CELL_MARKS);
}

void common_end() {
  if (pl.hurt) {
    pl.hurt = 0;
    statmodflg |= CELL_MARKS;
  }
  if (build.kind == BuildKind::Worx) pc::enable();
}

void refresh_paged() {
  const u16 page_mark = pagedraw == 0 ? PAGE0_MARK : PAGE1_MARK;
  if (statmodflg != 0) {
    drawstats();
    statmodflg &= page_mark;
  }

  // The origin goes back to what this page shows, then moves by both requests. When the two
  // cancel out the page already shows the new view and only the origin moves.
  const s16 sx = s16(scrollxd + oldscrollxd);
  const s16 sy = s16(scrollyd + oldscrollyd);
  gamevp->originx = s16(gamevp->originx - oldscrollxd);
  gamevp->originy = s16(gamevp->originy - oldscrollyd);
  if (sx != 0 || sy != 0) (build.pagedscroll != nullptr ? build.pagedscroll : &paged_scroll)(sx, sy);
  oldscrollxd = scrollxd;
  oldscrollyd = scrollyd;

  const CellRange range = cell_range(scrnxs);
  for (int c = range.c1; c >= range.c0; --c)
    for (int r = range.r1; r >= range.r0; --r) {
      if (bd[c][r] & CELL_MARKS) {
        drawcell(s16(c), s16(r));
        bd[c][r] &= u16(~page_mark);
      }
    }

  for (s16 o = s16(live_objects() - 1); o >= 0; --o) {
    if (objs[o].modflg & CELL_MARKS) {
      sendmsg(o, MSG_DRAW, 0);
      objs[o].modflg &= u16(~page_mark);
    }
  }
  pageflip();
  common_end();
}

void list_object(int column, s16 o) {
  updlist& list = updtab[column];
  if (list.count < UPDTAB_LEN) {
    list.obj[list.count++] = u8(o);
  } else {
    updoverflow[numupdoverflow++] = o;
  }
}

void refresh_single() {
  if (statmodflg != 0) {
    drawstats();
    statmodflg = 0;
  }
  for (updlist& list : updtab) list.count = 0;
  numupdoverflow = 0;
  if (scrollxd != 0 || scrollyd != 0) verdanscroll(scrollxd, scrollyd);

  const CellRange range = cell_range(scrnxs - 1);
  for (s16 o = 0; o < live_objects(); ++o) {
    objtype& obj = objs[o];
    if (!(obj.modflg & CELL_MARKS)) continue;
    const int column = std::max(obj.x >> 4, range.c0);
    if (column <= range.c1) list_object(column, o);
    obj.modflg &= u16(~CELL_MARKS);
  }

  for (int c = range.c1; c >= range.c0; --c) {
    for (int r = range.r1; r >= range.r0; --r) {
      if (bd[c][r] & PAGE1_MARK) {
        drawcell(s16(c), s16(r));
        bd[c][r] &= u16(~CELL_MARKS);
      }
    }
    const updlist& list = updtab[c];
    for (int i = 0; i < list.count; ++i) sendmsg(list.obj[i], MSG_DRAW, 0);
  }
  for (int i = 0; i < numupdoverflow; ++i) sendmsg(updoverflow[i], MSG_DRAW, 0);
  common_end();
}

}  // namespace

void refresh(s16 paged) {
  if (gamevp == nullptr) return;
  if (paged) {
    refresh_paged();
  } else {
    refresh_single();
  }
}

void drawcell(s16 x, s16 y) {
  if (x < 0 || x >= BOARD_XS || y < 0 || y >= BOARD_YS || gamevp == nullptr) return;
  const infotype& tile = tileinfo(bd[x][y]);
  if (tile.flags & TF_MSGDRAW) {
    msg_block(x, y, 0);
  } else {
    drawshape(gamevp, tile.shape, s16(x * 16), s16(y * 16));
  }
}

void drawboard() {
  mark_all_cells();
  updobjs(0);
  statmodflg = 0;
  refresh(0);
}

void moddrawboard() {
  mark_all_cells();
  statmodflg |= CELL_MARKS;
}

void notemod(s16 o) {
  if (o < 0 || o >= OBJ_TABLE) return;
  const objtype& obj = objs[o];
  for_board_cells(obj.x >> 4, ((obj.x + obj.xl + 15) >> 4) - 1, obj.y >> 4,
                  ((obj.y + obj.yl + 15) >> 4) - 1, [](int c, int r) { bd[c][r] |= CELL_MARKS; });
}

void setorigin() {
  const objtype& p = objs[0];
  if (gamevp != nullptr) {
    const int ox = (p.x - scrnxs * 8) & ~7;
    const int oy = p.y + 16 - scrnys * 8;
    gamevp->originx = s16(std::clamp(ox, 0, (BOARD_XS - scrnxs) * 16));
    gamevp->originy = s16(std::clamp(oy, 0, (BOARD_YS + 1 - scrnys) * 16));
  }
  oldscrollxd = 0;
  oldscrollyd = 0;
}

void verdanscroll(s16 dx, s16 dy) {
  if (gamevp == nullptr) return;
  vptype* vp = gamevp;
  const CellRange before = player_cells(oldx0, oldy0);
  const CellRange now = player_cells(objs[0].x, objs[0].y);
  const s16 w = vp->width, h = vp->height;

  if (dx == 0) {
    // Vertical bands: left of the player's strip, the strip, right of it.
    const s16 a = s16(std::min(before.c0, now.c0) * 16 - vp->originx);
    const s16 b = s16(std::max(before.c1, now.c1) * 16 - vp->originx);
    scroll(vp, 0, 0, a, h, 0, s16(-dy));
    redraw_cells(before);
    scroll(vp, a, 0, b, h, 0, s16(-dy));
    vp->originy = s16(vp->originy + dy);
    sendmsg(0, MSG_DRAW, 0);
    scroll(vp, b, 0, w, h, 0, s16(-dy));
  } else if (dy == 0) {
    // Horizontal bands: above the player's strip, the strip, below it.
    const s16 a = s16(std::min(before.r0, now.r0) * 16 - vp->originy);
    const s16 b = s16(std::max(before.r1, now.r1) * 16 - vp->originy);
    scroll(vp, 0, 0, w, a, s16(-dx), 0);
    redraw_cells(before);
    scroll(vp, 0, a, w, b, s16(-dx), 0);
    vp->originx = s16(vp->originx + dx);
    sendmsg(0, MSG_DRAW, 0);
    scroll(vp, 0, b, w, h, s16(-dx), 0);
  } else {
    redraw_cells(before);
    scrollvp(vp, s16(-dx), s16(-dy));
    vp->originx = s16(vp->originx + dx);
    vp->originy = s16(vp->originy + dy);
    sendmsg(0, MSG_DRAW, 0);
  }
  modverdanscroll(dx, dy, PAGE0_MARK);
}

void modverdanscroll(s16 dx, s16 dy, u16 mask) {
  if (gamevp == nullptr) return;
  const int ox = gamevp->originx, oy = gamevp->originy;
  const int w = gamevp->width, h = gamevp->height;
  auto mark = [mask](int c, int r) {
    bd[c][r] |= mask;
    if (mask == PAGE0_MARK) drawcell(s16(c), s16(r));
  };
  if (dx > 0) {
    for_board_cells((ox + w - dx) / 16, std::min((ox + w - 1) / 16, BOARD_XS - 1), oy / 16,
                    oy / 16 + scrnys, mark);
  } else if (dx < 0) {
    for_board_cells(ox / 16, ox / 16, oy / 16, oy / 16 + scrnys, mark);
  }
  if (dy > 0) {
    for_board_cells(ox / 16, ox / 16 + scrnxs, (oy + h - dy) / 16,
                    std::min((oy + h - 1) / 16, BOARD_YS - 1), mark);
  } else if (dy < 0) {
    for_board_cells(ox / 16, ox / 16 + scrnxs, oy / 16, (oy - dy - 1) / 16, mark);
  }
}

}  // namespace rysa
