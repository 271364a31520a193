// A small world for behaviour tests: a board painted from a few tiles of known flags, the kind
// tables, the player at rest and a play viewport of the game's size (232 x 160, 15 x 11 cells)
// whose origin the test sets.
#pragma once
#include <gtest/gtest.h>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/random.h"
#include "pc/machine.h"
#include "shell/verdan.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::test {

enum : u16 { AIR = 0, WALL = 1, WATER = 2, PATH = 3, LEDGE = 4, CRACKED = 167 };

// The controller for one tick.
struct Input {
  s16 dx = 0, dy = 0, fire1 = 0, fire2 = 0;
};
inline constexpr Input None{}, R{1}, L{-1}, Up{0, -1}, Down{0, 1}, Fire1{0, 0, 1}, Fire2{0, 0, 0, 1};

struct SmallWorld : ::testing::Test {
  pc::Machine machine;
  vptype vp{};
  vptype* saved_vp = nullptr;
  s16 saved_xs = 0, saved_ys = 0;
  u8 saved_mode = 0;

  SmallWorld() {
    for (auto& rec : info) rec = {0x4700, 0x4006, ""};
    info[AIR].flags = 0x4007;     // passable, no floor, no vine, dry
    info[WALL].flags = 0x4006;    // solid
    info[WATER].flags = 0x2007;   // passable water, not dry
    info[PATH].flags = 0x4207;    // map path
    info[LEDGE].flags = 0x4005;   // one-way platform
    info[CRACKED].flags = 0x4006; // a wall that missiles break
    const s16 flags[NUM_STATES] = {ST_THROW, 0, ST_THROW, 0, ST_SAFE, ST_SAFE};
    for (int i = 0; i < NUM_STATES; ++i) stateinfo[i] = flags[i];
    paint(0, 0, BOARD_XS - 1, BOARD_YS - 1, AIR);
    initobjinfo();
    initobjs();
    resetplayer();
    numscrnobjs = 0;
    botmsg[0] = 0;
    bottime = 0;
    scrollxd = scrollyd = 0;
    fire1off = fire2off = 0;
    rnd_set(1);
    vp.width = 232;
    vp.height = 160;
    saved_vp = gamevp;
    gamevp = &vp;
    saved_xs = scrnxs;
    saved_ys = scrnys;
    scrnxs = 15;
    scrnys = 11;
    saved_mode = x_ourmode;
    x_ourmode = kModeVga;
  }
  ~SmallWorld() override {
    gamevp = saved_vp;
    scrnxs = saved_xs;
    scrnys = saved_ys;
    x_ourmode = saved_mode;
    dx1 = dy1 = fire1 = fire2 = key = fire1off = fire2off = 0;
    numscrnobjs = 0;
  }

  static void paint(int c0, int r0, int c1, int r1, u16 tile) {
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) bd[c][r] = tile;
  }
  // Object 0 becomes a kind at rest at (x, y), with the kind's size.
  static void become(s16 kind, s16 x, s16 y) {
    objtype& p = objs[0];
    p = objtype{};
    p.kind = s8(kind);
    p.x = x;
    p.y = y;
    p.xl = kindxl[kind];
    p.yl = kindyl[kind];
  }
  static void press(Input in) {
    dx1 = in.dx;
    dy1 = in.dy;
    fire1 = in.fire1;
    fire2 = in.fire2;
    key = 0;
  }
  // Object 0's update for one tick with this controller.
  static s16 tick(Input in = {}) {
    press(in);
    return sendmsg(0, MSG_UPDATE, 0);
  }
  void origin(s16 ox, s16 oy) {
    vp.originx = ox;
    vp.originy = oy;
  }
  // The view request carried out, as the refresh does after the update tick.
  void scroll() {
    vp.originx = s16(vp.originx + scrollxd);
    vp.originy = s16(vp.originy + scrollyd);
  }
  static s16 count_kind(s16 kind) {
    s16 n = 0;
    for (s16 o = 1; o < numobjs; ++o) n = s16(n + (objs[o].kind == kind ? 1 : 0));
    return n;
  }
  static s16 last_of(s16 kind) {
    for (s16 o = s16(numobjs - 1); o > 0; --o)
      if (objs[o].kind == kind) return o;
    return 0;
  }
};

}  // namespace rysa::test
