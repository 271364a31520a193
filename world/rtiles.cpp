// The special tiles: animation, blinking, flame jets, harmful and splashing tiles, and the
// tiles drawn over their neighbours.
#include "game/grl.h"
#include "game/macro.h"
#include "game/sound.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/rplayer.h"
#include "world/shell_services.h"

namespace rysa {

// The gamecount of the latest touch of a splashing tile. touch_tile renews it on every touch,
// heard or not.
s16 lastwater = 0;
// Low byte of the blinking tile's shape, one entry per eight ticks. The five entries of 38 sit at
// the same steps, 8 to 12, at which blink_step sets TF_NOFLOOR, so the two must change together.
const s16 blinkshtab[16] = {8, 8, 8, 8, 9, 10, 11, 12, 38, 38, 38, 38, 38, 11, 10, 9};
// Shape offsets for the first half of a jet's phase, four ticks each. The last is 0, so the jet
// ends on the shape it keeps while idle.
const s16 pooftab[4] = {-1, -2, -1, 0};

namespace {

constexpr s16 OPAQUE = 0x4000;
constexpr s16 CORNER_TABLE = 42;
constexpr s16 FIRE_HEIGHT = 32;

bool in(u16 t, u16 lo, u16 hi) { return t >= lo && t <= hi; }
bool on_board(int x, int y) { return x >= 0 && x < BOARD_XS && y >= 0 && y < BOARD_YS; }
bool swamp(u16 t) { return in(t, 20, 23); }

// The phase of a flame jet: neighbouring jets fire in a ripple.
int jet_phase(u16 t, s16 x) {
  // Tile 351 reaches a given phase one tick earlier per column to the right, tile 352 one tick
  // later. The mask keeps the result in 0 to 31 even when the difference is negative.
  return (t == 351 ? gamecount + x : gamecount - x) & 31;
}

void draw(s16 code, s16 x, s16 y) { drawshape(gamevp, code, s16(x * 16), s16(y * 16)); }

// The shape of a neighbour cell drawn behind an overlay; outside the board, open air.
s16 neighbour_shape(int x, int y) {
  return tileinfo(on_board(x, y) ? bd[x][y] : 0).shape;
}

// Rounded corners where the swamp meets other tiles; cells beyond the board count as swamp,
// so the water runs on straight to the edge.
void draw_corner(s16 x, s16 y) {
  // One bit per cell of the 3 by 3 block, row by row, so bit 1 is above, 3 left, 5 right and 7
  // below.
  unsigned mask = 0;
  for (int k = 0; k < 9; ++k) {
    const int cx = x - 1 + k % 3;
    const int cy = y - 1 + k / 3;
    if (on_board(cx, cy) && !swamp(bd[cx][cy] & CELL_TILE)) mask |= 1u << k;
  }
  const bool above = mask & 0x02, left = mask & 0x08, right = mask & 0x20, below = mask & 0x80;
  s16 frame = 0;
  // The four-sided case must come first, or the above-and-left test would claim it. A single side
  // or two opposite sides get no corner.
  if (above && left && right && below) frame = 5;
  else if (above && left) frame = 1;
  else if (above && right) frame = 2;
  else if (left && below) frame = 3;
  else if (right && below) frame = 4;
  if (frame != 0) draw(frameshape(CORNER_TABLE, frame), x, y);
}

void draw_tile(s16 x, s16 y, u16 t) {
  const s16 shape = tileinfo(t).shape;
  if (t == 351 || t == 352) {
    const int s = jet_phase(t, x);
    draw(s16(shape + (s < 16 ? pooftab[s / 4] : 0)), x, y);
  } else if (in(t, 100, 102)) {
    draw(neighbour_shape(x - 1, y), x, y);
    draw(s16(shape ^ OPAQUE), x, y);
  } else if (in(t, 103, 105)) {
    draw(neighbour_shape(x, y - 1), x, y);
    draw(s16(shape ^ OPAQUE), x, y);
  } else if (t == 190 || t == 166 || t == 110) {
    draw(s16(shape + ((gamecount >> 2) & 3)), x, y);
  } else if (t == 45) {
    draw(s16(shape ^ OPAQUE), x, y);
  } else if (swamp(t)) {
    // The second +3 and % 3 keep the frame in 0 to 2 when the row exceeds the count: at gamecount
    // 8, row 5, -4 gives -1, then 2.
    const int r = (((gamecount >> 3) - y) % 3 + 3) % 3;
    draw(s16(shape + r), x, y);
    draw_corner(x, y);
  }
}

void touch_tile(u16 t) {
  if (in(t, 390, 395)) {
    p_ouch(16, 1);
    explode2(0);
  } else if (t == 166 || t == 321 || t == 322 || t == 341 || t == 342) {
    p_ouch(16, 2);
  } else if (in(t, 400, 407)) {
    p_ouch(16, 1);
  } else if (in(t, 408, 419)) {
    // Steady contact splashes once; the sound returns only after a gap of more than 10 ticks.
    if (s16(gamecount - lastwater) > 10) snd_play(2, 4);
    lastwater = gamecount;
  }
}

void blink_step() {
  const int b = (gamecount >> 3) & 15;
  // The record is shared by all blinking tiles, so they change together. The step comes from
  // gamecount alone, so repeated calls within one tick do no harm. At gamecount 66 the step is 8:
  // shape byte 38, no floor.
  infotype& rec = info[TILE_BLINK];
  rec.shape = s16((rec.shape & 0xFF00) | (blinkshtab[b] & 0xFF));
  if (b >= 8 && b <= 12) rec.flags |= TF_NOFLOOR;
  else rec.flags &= u16(~TF_NOFLOOR);
}

void add_fire(s16 x, s16 y, s16 yd) {
  const s16 o = addobj(FIRE, x, y);
  // Index 0 is the player, so going on after a failed add would overwrite her speed.
  if (o == 0) return;
  objs[o].yd = yd;
  snd_play(3, 26);
}

// The next tile of a group that cycles from first to last.
u16 cycle(u16 t, u16 first, u16 last) { return t == last ? first : u16(t + 1); }

s16 update_tile(s16 x, s16 y, u16 t) {
  const int phase = gamecount & 3;
  if (in(t, 390, 394)) {
    if (phase != 0) return 0;
    puttile(x, y, cycle(t, 390, 394));  // 395 only hurts: the cycle skips it
    return 1;
  }
  if (t == 190 || t == 166) return phase == 1;
  if (t == 110) return phase == 3;
  if (t == TILE_BLINK) {
    if ((gamecount & 7) != 2) return 0;
    blink_step();
    return 1;
  }
  if (t == 351 || t == 352) {
    const int s = jet_phase(t, x);
    // Phase 16 comes once in 32 ticks, just after the puff, so each cycle adds one flame: a 351 in
    // column 3 fires at gamecount 13.
    if (s == 16) {
      if (t == 351) add_fire(s16(x * 16), s16(y * 16 - FIRE_HEIGHT), -1);
      else add_fire(s16(x * 16), s16(y * 16 + 16), 1);
    }
    return s < 16;
  }
  if (t == 33) {
    // Fires every 64 ticks, staggered by column: column 5 at gamecount 5, 69 and so on.
    if ((gamecount & 63) == (x & 63)) add_fire(s16(x * 16), s16(y * 16 - 24), -1);
    return 0;
  }
  if (in(t, 400, 421)) {
    if ((gamecount & 1) == 0) return 0;
    static constexpr u16 groups[][2] = {{400, 403}, {404, 407}, {408, 411},
                                        {412, 415}, {416, 418}, {419, 421}};
    for (const auto& g : groups) {
      // Tests the number read before the loop, not the cell just written, so a tile advances only
      // one step.
      if (in(t, g[0], g[1])) puttile(x, y, cycle(t, g[0], g[1]));
    }
    return 1;
  }
  if (swamp(t)) return (gamecount & 7) == 2;
  return 0;
}

}  // namespace

s16 msg_block(s16 x, s16 y, s16 msg) {
  // Guards the board lookup below against cells outside it.
  if (!on_board(x, y)) return 0;
  const u16 t = bd[x][y] & CELL_TILE;
  switch (msg) {
    case 0:
      if (gamevp != nullptr) draw_tile(x, y, t);
      return 0;
    case 1:
      touch_tile(t);
      return 0;
    case 2:
      return update_tile(x, y, t);
    default:
      return 0;
  }
}

}  // namespace rysa
