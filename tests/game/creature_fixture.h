// A small world for the creature handlers: a board of test tiles, a view at the board's
// corner, the player, and a record of what each draw message shows.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "game/macro.h"
#include "game/random.h"
#include "pc/machine.h"
#include "shell/verdan.h"
#include "tests/game/sound_log.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj_util.h"
#include "world/rplayer.h"

namespace rysa::critters {

enum : u16 { AIR = 0, WALL = 1, LEDGE = 2, VINE = 3, WATER = 4 };

struct Drawn {
  s16 code, x, y;
  bool operator==(const Drawn&) const = default;
};
inline std::vector<Drawn> drawn;
inline void spy(s16 code, s16 x, s16 y) { drawn.push_back({code, x, y}); }

// Frame f of shape table t drawn at (x, y), as the draw spy sees it.
inline Drawn shown(s16 t, s16 f, s16 x, s16 y) { return {s16(t * 256 + f), x, y}; }

// What an object of a kind draws in a state, placed at (100, 50).
struct Look {
  const char* what;
  s8 kind;
  s16 stat, substat, statcount, cnt, xd, yd;
  std::vector<Drawn> want;
};

// A behaviour's sound as a table row: the event, what sets it off, and the sounds it plays.
using Sounds = std::vector<test::SoundCall>;
struct SoundCase {
  const char* event;
  std::function<void()> act;
  Sounds want;
};

// The generator after n further draws from state s (the shared formula).
inline u32 rnd_after(u32 s, int n) {
  for (int i = 0; i < n; ++i) s = s * 22695477u + 1u;
  return s;
}

// One tick of a creature as a table row.
struct Tick {
  s16 x, y, xd, yd, stat, cnt;
  int frame;
  s16 result;
  bool operator==(const Tick&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Tick& t) {
  return os << "{x " << t.x << ", y " << t.y << ", xd " << t.xd << ", yd " << t.yd << ", stat "
            << t.stat << ", cnt " << t.cnt << ", frame " << t.frame << ", result " << t.result << "}";
}

inline bool same(const objtype& a, const objtype& b) {
  return a.kind == b.kind && a.x == b.x && a.y == b.y && a.xd == b.xd && a.yd == b.yd &&
         a.xl == b.xl && a.yl == b.yl && a.stat == b.stat && a.substat == b.substat &&
         a.statcount == b.statcount && a.cnt == b.cnt && a.modflg == b.modflg &&
         a.text == b.text && a.extra == b.extra && a.hitdelay == b.hitdelay;
}
// The live table holds exactly these records.
inline void expect_table_is(const std::vector<objtype>& want) {
  ASSERT_EQ(size_t(numobjs), want.size());
  for (s16 o = 0; o < numobjs; ++o) EXPECT_TRUE(same(objs[o], want[size_t(o)])) << "object " << o;
}

class Creatures : public ::testing::Test {
 protected:
  static constexpr s16 VIEW_W = 320, VIEW_H = 200;

  Creatures() {
    for (auto& rec : info) rec = {0x4700, 0x4006, ""};
    info[AIR].flags = 0x4007;
    info[WALL].flags = 0x4006;
    info[LEDGE].flags = 0x4005;  // a floor to stand on that can be passed
    info[VINE].flags = 0x4003;
    info[WATER].flags = 0x2007;
    paint(0, 0, BOARD_XS - 1, BOARD_YS - 1, AIR);
    initobjinfo();
    initobjs();
    objs[0].x = 600;  // far right of the view's objects unless a test moves her
    objs[0].y = 400;
    pl.health = 6;
    pl.score = 0;
    pl.numinv = 0;
    saved_vp_ = gamevp;
    vp_.width = VIEW_W;
    vp_.height = VIEW_H;
    gamevp = &vp_;
    gamecount = 0;
    rnd_set(1);
    drawn.clear();
    drawspy = spy;
  }
  ~Creatures() override {
    drawspy = nullptr;
    gamevp = saved_vp_;
  }

  static void paint(int c0, int r0, int c1, int r1, u16 tile) {
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) bd[c][r] = tile;
  }
  // The shapes the object's draw message shows now.
  static std::vector<Drawn> look(s16 o) {
    drawn.clear();
    sendmsg(o, MSG_DRAW, 0);
    return drawn;
  }
  // The frame (shape index) of the only shape the object draws now; -1 if it draws none or
  // several, or from a table other than its kind's.
  static int frame(s16 o) {
    const std::vector<Drawn> d = look(o);
    if (d.size() != 1 || (d[0].code >> 8) != kindtable[objs[o].kind]) return -1;
    return d[0].code & 0xFF;
  }
  // A new object of the kind at (x, y) with the speeds given.
  static s16 place(s8 kind, s16 x, s16 y, s16 xd = 0, s16 yd = 0) {
    const s16 o = addobj(kind, x, y);
    objs[o].xd = xd;
    objs[o].yd = yd;
    return o;
  }
  static s16 update(s16 o) { return sendmsg(o, MSG_UPDATE, 0); }
  // Updates object o once; the row it leaves, with the frame it draws then.
  static Tick tick(s16 o) {
    const s16 result = update(o);
    const objtype& b = objs[o];
    return {b.x, b.y, b.xd, b.yd, b.stat, b.cnt, frame(o), result};
  }
  // n ticks of object o.
  static std::vector<Tick> ticks(s16 o, int n) {
    std::vector<Tick> rows;
    for (int i = 0; i < n; ++i) rows.push_back(tick(o));
    return rows;
  }
  static s16 count(s16 kind) { return countobj(kind); }
  static void expect_looks(const std::vector<Look>& looks) {
    for (const Look& l : looks) {
      SCOPED_TRACE(::testing::Message() << kindname[l.kind] << ", " << l.what);
      initobjs();
      const s16 o = place(l.kind, 100, 50, l.xd, l.yd);
      objs[o].stat = l.stat;
      objs[o].substat = l.substat;
      objs[o].statcount = l.statcount;
      objs[o].cnt = l.cnt;
      EXPECT_EQ(look(o), l.want);
    }
  }
  // Each case on a fresh object table (the board stays as the fixture paints it).
  static void expect_sounds(const std::vector<SoundCase>& cases) {
    for (const SoundCase& c : cases) {
      SCOPED_TRACE(c.event);
      initobjs();
      objs[0].x = 600;
      objs[0].y = 400;
      pl.health = 6;
      rnd_set(1);
      test::sounds_played().clear();
      c.act();
      EXPECT_EQ(test::sounds_played(), c.want);
    }
  }

  pc::Machine machine_;
  vptype vp_;
  vptype* saved_vp_ = nullptr;
};

// A floor along row 10 (y 160) and a wall two cells high in column 8 (x 128 to 143):
//
//   row 8   ........W.........
//   row 9   ........W.........
//   row 10  WWWWWWWWWWWWWWWWWW...
class OnTheFloor : public Creatures {
 protected:
  static constexpr s16 FLOOR_Y = 160;
  OnTheFloor() {
    paint(0, 10, 60, 10, WALL);
    paint(8, 8, 8, 9, WALL);
  }
  // An object of the kind standing on the floor at x, moving with speed xd.
  static s16 walker(s8 kind, s16 x, s16 xd) { return place(kind, x, s16(FLOOR_Y - kindyl[kind]), xd); }
};

}  // namespace rysa::critters
