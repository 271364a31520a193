// Movement and collision: tile flags under an object's rectangle and the moves built on them.
#include <cstdlib>

#include "game/gamectrl.h"
#include "game/sound.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/shell_services.h"

namespace rysa {

namespace {

// Decides where objects may go by combining the tile flags of the cells their rectangle covers.
// covered_flags ANDs those flags, so a bit survives only if all the cells have it, and callers
// compare the result with the mask they asked for. cando and objdo wrap it; the move functions
// test a target with them and then store it through moveobj, which clamps to the board but checks
// no tiles.
constexpr u16 OFF_BOARD_FLAGS = 0x4006;  // cells beyond the board count as solid ground
constexpr u16 WALL_TILE = 167;

// Cell range [first, last) covered by a span of pixels: pos >> 4 up to (pos + len + 15) >> 4.
struct Span {
  int first, last;
};

// At x = 20 a length of 16 gives {1, 3}, columns 1 and 2; at x = 32 it gives {2, 3}, column 2
// alone. The shift rounds down, so -1 lands in cell -1 and counts as off the board, where a
// division would give 0.
Span cover(int pos, int len) { return {pos >> 4, (pos + len + 15) >> 4}; }

// A span wholly outside comes back with first >= last, so loops over it do nothing.
Span clip(Span s, int size) {
  return {s.first < 0 ? 0 : s.first, s.last > size ? size : s.last};
}

bool reaches_off_board(Span cols, Span rows) {
  return cols.first < 0 || cols.last > BOARD_XS || rows.first < 0 || rows.last > BOARD_YS;
}

// AND over the covered cells of (flags & mask); rows above platform_row get TF_NOFLOOR.
// Cells beyond the board all have the same flags, so they are taken once.
s16 covered_flags(const objtype& obj, int x, int y, u16 mask, int platform_row) {
  const Span cols = cover(x, obj.xl);
  const Span rows = cover(y, obj.yl);
  u16 result = 0xFFFF;
  // A rectangle covering no cell has nothing to block it and passes with the full mask.
  if (cols.first >= cols.last || rows.first >= rows.last) return static_cast<s16>(result & mask);
  if (reaches_off_board(cols, rows)) result &= OFF_BOARD_FLAGS & mask;
  const Span on_cols = clip(cols, BOARD_XS);
  const Span on_rows = clip(rows, BOARD_YS);
  for (int r = on_rows.first; r < on_rows.last; ++r) {
    for (int c = on_cols.first; c < on_cols.last; ++c) {
      u16 flags = tileflags(bd[c][r]);
      if (r < platform_row) flags |= TF_NOFLOOR;
      result &= flags & mask;
    }
  }
  return static_cast<s16>(result & mask);
}

s16 clamp_to(int v, int limit) {
  // The upper limit goes first, so a negative limit ends as 0.
  if (v > limit) v = limit;
  if (v < 0) v = 0;
  return static_cast<s16>(v);
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

s16 cando(s16 o, s16 x, s16 y, s16 mask) {
  const objtype& obj = objs[o];
  const s16 kind_height = (obj.kind >= 0 && obj.kind < NUM_KINDS) ? kindyl[obj.kind] : 0;
  // The first row starting at or below the feet, taken from the present position, not the target.
  // With y = 32 and height 32 it is row 4, whose platforms stop a fall; at y = 33 it is row 5, and
  // a platform in row 4 no longer blocks.
  const int platform_row = (obj.y + kind_height + 15) >> 4;
  return covered_flags(obj, x, y, static_cast<u16>(mask), platform_row);
}

s16 objdo(s16 o, s16 x, s16 y, s16 mask) {
  // Covered rows on the board start at 0, so -2 leaves the platform flags as stored.
  return covered_flags(objs[o], x, y, static_cast<u16>(mask), -2);
}

void moveobj(s16 o, s16 x, s16 y) {
  objtype& obj = objs[o];
  obj.y = clamp_to(y, 1008 - obj.yl);
  obj.x = clamp_to(x, 2032 - obj.xl);
}

bool onboard(s16 o, int x, int y) {
  const objtype& obj = objs[o];
  return x == clamp_to(x, 2032 - obj.xl) && y == clamp_to(y, 1008 - obj.yl);
}

s16 justmove(s16 o, s16 x, s16 y) {
  if (cando(o, x, y, 1) == 0) return 0;
  moveobj(o, x, y);
  return 1;
}

s16 trymove(s16 o, s16 x, s16 y) {
  const objtype& obj = objs[o];
  // Only a downward move needs TF_NOFLOOR as well, so one-way platforms stop falls but not jumps
  // or level moves.
  const s16 m = y > obj.y ? 3 : 1;
  const s16 ox = obj.x;
  const s16 oy = obj.y;
  if (cando(o, x, y, m) == m) {
    moveobj(o, x, y);
    return 1;
  }
  // Vertical comes before horizontal, so an object falling against a wall keeps falling.
  if (cando(o, ox, y, m) == m) {
    moveobj(o, ox, y);
    return 2;
  }
  if (cando(o, x, oy, m) == m) {
    moveobj(o, x, oy);
    return 4;
  }
  return 0;
}

s16 trymovey(s16 o, s16 x, s16 y) {
  objtype& obj = objs[o];
  if (cando(o, x, y, 3) == 3) {
    moveobj(o, x, y);
    obj.xd = dx1;
    return 1;
  }
  // Both successes return 1; a blocked sideways move shows only in xd being 0.
  obj.xd = 0;
  if (cando(o, obj.x, y, 3) == 3) {
    moveobj(o, obj.x, y);
    return 1;
  }
  return 0;
}

s16 standfloor(s16 o, s16 dx, s16 dy) {
  const objtype& obj = objs[o];
  const int bottom = obj.y + dy + obj.yl;
  if ((bottom & 15) != 0) return 0;
  const int row = bottom >> 4;
  if (row < 0 || row >= BOARD_YS) return 1;  // beyond the board is solid ground
  const Span cols = clip(cover(obj.x + dx, obj.xl), BOARD_XS);
  for (int c = cols.first; c < cols.last; ++c) {
    // One open cell is enough to refuse: the floor must run under the full width, which keeps
    // crawl from stepping over a ledge.
    if ((tileflags(bd[c][row]) & 3) == 3) return 0;
  }
  return 1;
}

s16 crawl(s16 o, s16 dx, s16 dy) {
  const objtype& obj = objs[o];
  const int x = obj.x + dx;
  const int y = obj.y + dy;
  if (standfloor(o, dx, dy) != 1) return 0;
  if (cando(o, static_cast<s16>(x), static_cast<s16>(y), 1) != 1) return 0;
  moveobj(o, static_cast<s16>(x), static_cast<s16>(y));
  return 1;
}

s16 fishdo(s16 o, s16 x, s16 y) {
  if (objdo(o, x, y, 0x2001) != 0x2001) return 0;
  moveobj(o, x, y);
  return 1;
}

s16 onscreen(s16 o) {
  if (gamevp == nullptr) return 0;
  const objtype& obj = objs[o];
  const vptype& vp = *gamevp;
  // The comparisons are inclusive, so an object just touching the view's edge counts as on screen.
  return obj.x + obj.xl >= vp.originx && obj.y + obj.yl >= vp.originy &&
         vp.originx + vp.width >= obj.x && vp.originy + vp.height >= obj.y;
}

void seekplayer(s16 o, s16* sx, s16* sy) {
  *sx = static_cast<s16>(sign(objs[0].x - objs[o].x));
  *sy = static_cast<s16>(sign(objs[0].y - objs[o].y));
}

// Points from b to a. The longer axis gets the full speed and the other a share, truncated toward
// zero: dx = 30, dy = -10 and speed 6 give (6, -2).
void pointvect(s16 a, s16 b, s16* vx, s16* vy, s16 speed) {
  const int dx = objs[a].x - objs[b].x;
  const int dy = objs[a].y - objs[b].y;
  int x = 0;
  int y = 0;
  if (dx == 0 && dy == 0) {
  } else if (dx == 0) {
    y = sign(dy) * speed;
  } else if (dy == 0) {
    x = sign(dx) * speed;
  } else if (std::abs(dx) > std::abs(dy)) {
    x = sign(dx) * speed;
    y = static_cast<s16>(dy * speed) / std::abs(dx);
  } else {
    y = sign(dy) * speed;
    x = static_cast<s16>(dx * speed) / std::abs(dy);
  }
  *vx = static_cast<s16>(x);
  *vy = static_cast<s16>(y);
}

s16 vectdist(s16 a, s16 b) {
  return static_cast<s16>(std::abs(objs[a].x - objs[b].x) + std::abs(objs[a].y - objs[b].y));
}

s16 trybreakwall(s16 o, s16 x, s16 y) {
  const objtype& obj = objs[o];
  // The end cells are inclusive, unlike cover: x = 16 with width 16 gives columns 1 and 2, so a
  // wall flush against the object breaks too.
  int c0 = x / 16, c1 = (x + obj.xl) / 16;
  int r0 = y / 16, r1 = (y + obj.yl) / 16;
  if (c0 < 0) c0 = 0;
  if (r0 < 0) r0 = 0;
  if (c1 > BOARD_XS - 1) c1 = BOARD_XS - 1;
  if (r1 > BOARD_YS - 1) r1 = BOARD_YS - 1;
  s16 broken = 0;
  for (int c = c0; c <= c1; ++c) {
    for (int r = r0; r <= r1; ++r) {
      if ((bd[c][r] & CELL_TILE) != WALL_TILE) continue;
      puttile(static_cast<s16>(c), static_cast<s16>(r), 0);
      // However many cells break, the burst and sound come once, at the first; the count still
      // covers them all.
      if (broken++ == 0) {
        explode1(static_cast<s16>(c * 16), static_cast<s16>(r * 16), 5);
        snd_play(2, 49);
      }
    }
  }
  return broken;
}

}  // namespace rysa
