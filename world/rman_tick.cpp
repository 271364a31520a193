// The update tick: tile animation near the view, object updates and touches, the bottom line.
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/shell_services.h"

namespace rysa {

s16 scrnobjs[MAX_SCRNOBJS];
s16 numscrnobjs = 0;
s16 oldx0 = 0, oldy0 = 0;
char botmsg[80];
s16 bottime = 0;
u16 statmodflg = 0;

namespace {

constexpr int ACTIVE_MARGIN_X = 96;
constexpr int ACTIVE_MARGIN_Y = 48;

struct Rect {
  int x, y, xl, yl;
};

Rect rect_of(const objtype& obj) { return {obj.x, obj.y, obj.xl, obj.yl}; }

bool overlap(const Rect& a, const Rect& b) {
  return a.x + a.xl > b.x && b.x + b.xl > a.x && a.y + a.yl > b.y && b.y + b.yl > a.y;
}

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Calls fn(c, r) for every board cell covered by the rectangle, rows within columns.
template <typename Fn>
void for_covered_cells(const Rect& rc, Fn fn) {
  const int c0 = clamp_int(rc.x >> 4, 0, BOARD_XS);
  const int c1 = clamp_int((rc.x + rc.xl + 15) >> 4, 0, BOARD_XS);
  const int r0 = clamp_int(rc.y >> 4, 0, BOARD_YS);
  const int r1 = clamp_int((rc.y + rc.yl + 15) >> 4, 0, BOARD_YS);
  for (int c = c0; c < c1; ++c) {
    for (int r = r0; r < r1; ++r) fn(c, r);
  }
}

void mark_cells(const Rect& rc) {
  for_covered_cells(rc, [](int c, int r) { bd[c][r] |= CELL_MARKS; });
}

bool cells_marked(const Rect& rc) {
  bool marked = false;
  for_covered_cells(rc, [&](int c, int r) { marked = marked || (bd[c][r] & CELL_MARKS) != 0; });
  return marked;
}

void build_active_list() {
  scrnobjs[0] = 0;
  numscrnobjs = 1;
  const vptype vp = gamevp != nullptr ? *gamevp : vptype{};
  const int left = vp.originx - ACTIVE_MARGIN_X;
  const int right = vp.originx + vp.width + ACTIVE_MARGIN_X;
  const int top = vp.originy - ACTIVE_MARGIN_Y;
  const int bottom = vp.originy + vp.height + ACTIVE_MARGIN_Y;
  const s16 live = numobjs > MAX_OBJS ? MAX_OBJS : numobjs;
  for (s16 o = 1; o < live && numscrnobjs < MAX_SCRNOBJS; ++o) {
    const objtype& obj = objs[o];
    if (obj.x + obj.xl >= left && obj.x <= right && obj.y + obj.yl >= top && obj.y <= bottom) {
      scrnobjs[numscrnobjs++] = o;
    }
  }
}

}  // namespace

void updbkgnd() {
  if (gamevp == nullptr) return;
  const int cx = gamevp->originx >> 4;
  const int cy = gamevp->originy >> 4;
  const int c0 = clamp_int(cx, 0, BOARD_XS - 1);
  const int r0 = clamp_int(cy, 0, BOARD_YS - 1);
  const int c1 = clamp_int(cx + scrnxs, 0, BOARD_XS - 1);
  const int r1 = clamp_int(cy + scrnys, 0, BOARD_YS - 1);
  for (int c = c0; c <= c1; ++c) {
    for (int r = r0; r <= r1; ++r) {
      if (!(tileflags(bd[c][r]) & TF_ANIM)) continue;
      if (msg_block(static_cast<s16>(c), static_cast<s16>(r), 2) != 0) bd[c][r] |= CELL_MARKS;
    }
  }
}

namespace {

// Steps 2 and 3 of the tick over the active list; false when a handler replaced the whole
// table (a board loaded at a checkpoint), which ends the walk: the list names the old board.
bool update_active(s16 mode) {
  const u16 generation = objgeneration;
  const auto replaced = [&] { return objgeneration != generation; };
  scrollxd = 0;
  scrollyd = 0;
  oldx0 = objs[0].x;
  oldy0 = objs[0].y;
  // The level editor's objects stand still: no touch may eat, trigger or transform anything
  // on the board being edited.
  const bool editing = mode == 0 && designflag != 0;

  for (s16 i = 0; i < numscrnobjs; ++i) {
    const s16 o = scrnobjs[i];
    const Rect before = rect_of(objs[o]);
    if (mode != 0) {
      if (objs[o].hitdelay > 0) --objs[o].hitdelay;
      const s16 changed = sendmsg(o, MSG_UPDATE, 0);
      if (replaced()) return false;
      if (changed != 0) objs[o].modflg |= CELL_MARKS;
    } else {
      objs[o].modflg |= CELL_MARKS;
    }
    if ((kindflagsof(objs[o].kind) & KF_TOUCHER) && !editing) {
      for (s16 j = 0; j < numscrnobjs; ++j) {
        const s16 p = scrnobjs[j];
        if (p == o || !overlap(rect_of(objs[o]), rect_of(objs[p]))) continue;
        sendmsg(o, MSG_TOUCH, p);
        if (replaced()) return false;
        objs[o].modflg |= CELL_MARKS;
        sendmsg(p, MSG_TOUCH, o);
        if (replaced()) return false;
        objs[p].modflg |= CELL_MARKS;
      }
    }
    if (objs[o].modflg & CELL_MARKS) mark_cells(before);
  }
  return true;
}

}  // namespace

void updobjs(s16 mode) {
  build_active_list();
  // After a replacement nothing more of the old board acts; the new board's objects near the
  // view are listed, and marked where they stand on cells the loading marked.
  if (!update_active(mode)) build_active_list();

  for (s16 i = 0; i < numscrnobjs; ++i) {
    objtype& obj = objs[scrnobjs[i]];
    if (cells_marked(rect_of(obj))) obj.modflg |= CELL_MARKS;
  }
}

void updbotmsg() {
  if (botmsg[0] == 0) return;
  if (--bottime < 0) {
    botmsg[0] = 0;
    statmodflg |= CELL_MARKS;
  }
}

void touchbkgnd(s16 o) {
  const objtype& obj = objs[o];
  if (statflags(obj.stat) & ST_SAFE) return;
  const Rect rc = rect_of(obj);
  const int c0 = clamp_int(rc.x >> 4, 0, BOARD_XS);
  const int c1 = clamp_int((rc.x + rc.xl + 15) >> 4, 0, BOARD_XS);
  const int r0 = clamp_int(rc.y >> 4, 0, BOARD_YS);
  const int r1 = clamp_int((rc.y + rc.yl + 15) >> 4, 0, BOARD_YS);
  for (int r = r0; r < r1; ++r) {
    for (int c = c0; c < c1; ++c) {
      if (tileflags(bd[c][r]) & TF_TOUCH) msg_block(static_cast<s16>(c), static_cast<s16>(r), 1);
    }
  }
}

}  // namespace rysa
