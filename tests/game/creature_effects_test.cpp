// The effects: a burst of debris pieces and a flash, and how they live and die.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/creature_fixture.h"

namespace rysa::critters {
namespace {

using Effects = Creatures;

struct Piece {
  s16 xd, yd, stat;
  bool operator==(const Piece&) const = default;
};

std::vector<Piece> pieces() {
  std::vector<Piece> v;
  for (s16 o = 1; o < numobjs; ++o) {
    EXPECT_EQ(objs[o].kind, EXPL1);
    v.push_back({objs[o].xd, objs[o].yd, objs[o].stat});
  }
  return v;
}

// Three draws a piece, in the order xd, yd, variant; from state 1 the draws are 346, 130,
// 10982, 1090, 11656, 7117, 17595, 6415, 22948.
TEST_F(Effects, Explode1MakesEachPieceFromThreeDraws) {
  explode1(100, 60, 3);
  EXPECT_EQ(pieces(), (std::vector<Piece>{{0, 1, 2}, {2, -1, 1}, {1, -6, 1}}));
  for (s16 o = 1; o < numobjs; ++o) {
    EXPECT_EQ(objs[o].x, 100);
    EXPECT_EQ(objs[o].y, 60);
    EXPECT_EQ(objs[o].cnt, 0);
  }
  EXPECT_EQ(rnd_state, rnd_after(1, 9));

  initobjs();
  rnd_set(77);
  explode1(100, 60, 0);
  EXPECT_EQ(numobjs, 1);
  EXPECT_EQ(rnd_state, 77u) << "a burst of no pieces draws nothing";
}

// With the table full the pieces are not made and no live object is touched; the draws are
// still taken, so later random events do not depend on the table.
TEST_F(Effects, Explode1WithAFullTableChangesNoObject) {
  while (numobjs < MAX_OBJS) addobj(APPLE, 40, 40);
  const std::vector<objtype> before(objs, objs + numobjs);
  explode1(100, 60, 3);
  ASSERT_EQ(numobjs, MAX_OBJS);
  expect_table_is(before);
  EXPECT_EQ(rnd_state, rnd_after(1, 9));
  EXPECT_EQ(explode2(0), 0);
}

TEST_F(Effects, DebrisRisesFallsAndShrinksEveryEightTicks) {
  vp_.width = 2048;  // the whole board is on screen
  vp_.height = 1024;
  paint(5, 16, 5, 19, WALL);  // across its way: debris flies through walls
  const s16 d = addobj(EXPL1, 100, 300);
  objs[d].xd = -2;
  objs[d].yd = -8;
  objs[d].stat = 1;
  EXPECT_EQ(frame(d), 13);
  const std::vector<Tick> want = {
      {98, 293, -2, -7, 1, 1, 13, 1},  {96, 287, -2, -6, 1, 2, 13, 1},
      {94, 282, -2, -5, 1, 3, 13, 1},  {92, 278, -2, -4, 1, 4, 13, 1},
      {90, 275, -2, -3, 1, 5, 13, 1},  {88, 273, -2, -2, 1, 6, 13, 1},
      {86, 272, -2, -1, 1, 7, 13, 1},  {84, 272, -2, 0, 1, 8, 10, 1},
      {82, 273, -2, 1, 1, 9, 10, 1},
  };
  EXPECT_EQ(ticks(d, 9), want);
  std::vector<int> sizes;
  for (int t = 10; t <= 39; ++t) {
    tick(d);
    if (t % 8 == 0) sizes.push_back(frame(d));
    if (objs[d].yd != (t - 8 < 12 ? t - 8 : 12)) ADD_FAILURE() << "tick " << t << " yd " << objs[d].yd;
  }
  EXPECT_EQ(sizes, (std::vector<int>{7, 4, 1}));
  EXPECT_EQ(objs[d].x, 22) << "it keeps its sideways speed to the end";
  EXPECT_EQ(objs[d].kind, EXPL1);
  update(d);  // the 40th
  EXPECT_EQ(objs[d].kind, KILLME);
}

TEST_F(Effects, FlashGrowsAndShrinksOverNineTicks) {
  const s16 f = addobj(EXPL2, 100, 100);
  std::vector<int> frames = {frame(f)};
  for (int t = 1; t <= 8; ++t) {
    EXPECT_EQ(update(f), 1);
    frames.push_back(frame(f));
  }
  EXPECT_EQ(frames, (std::vector<int>{32, 31, 30, 29, 28, 29, 30, 31, 32}));
  EXPECT_EQ(look(f)[0].code >> 8, 14);
  update(f);
  EXPECT_EQ(objs[f].kind, KILLME);
}

TEST_F(Effects, DebrisAndFlashVanishOnceOffScreen) {
  for (s8 kind : {EXPL1, EXPL2}) {
    initobjs();
    const s16 near = addobj(kind, VIEW_W, 10);       // its left edge on the view's right edge
    const s16 gone = addobj(kind, VIEW_W + 1, 10);
    update(near);
    update(gone);
    EXPECT_EQ(objs[near].kind, kind);
    EXPECT_EQ(objs[gone].kind, KILLME);
  }
}

// An age read from a board outside its range ends the object at its first update, as the
// last age of its range does; it does not count its way back from far away.
TEST_F(Effects, AnAgeOutsideItsRangeEndsTheObjectAtOnce) {
  struct Case {
    s8 kind;
    s16 objtype::*age;
    s16 value;
    bool ends;
  };
  const Case cases[] = {
      {EXPL1, &objtype::cnt, 0, false},      {EXPL1, &objtype::cnt, 39, true},
      {EXPL1, &objtype::cnt, 32767, true},   {EXPL1, &objtype::cnt, -1, true},
      {EXPL1, &objtype::cnt, -32768, true},  {EXPL2, &objtype::cnt, 0, false},
      {EXPL2, &objtype::cnt, 8, true},       {EXPL2, &objtype::cnt, 32767, true},
      {EXPL2, &objtype::cnt, -3, true},      {BEESWARM, &objtype::stat, 0, false},
      {BEESWARM, &objtype::stat, 160, true}, {BEESWARM, &objtype::stat, 32767, true},
      {BEESWARM, &objtype::stat, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << kindname[c.kind] << " aged " << c.value);
    initobjs();
    const s16 o = place(c.kind, 100, 100);
    objs[o].*c.age = c.value;
    update(o);
    EXPECT_EQ(objs[o].kind, c.ends ? s8(KILLME) : c.kind);
  }
}

// The flash is centred on the object and stands on its bottom edge.
TEST_F(Effects, Explode2StandsTheFlashOnTheObject) {
  struct Case {
    s8 kind;
    s16 x, y;
    s16 want_x, want_y;
  };
  const Case cases[] = {
      {PLAYER, 200, 96, 200, 96},   // 16 by 32: exactly on her
      {DEMON, 200, 96, 208, 96},    // 32 by 32
      {BUNNY, 200, 96, 196, 72},    // 8 by 8: -8 / 2 rounds toward zero
      {FLY, 200, 96, 200, 78},      // 16 by 14
      {BADFISH, 201, 96, 207, 80},  // 28 by 16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindname[c.kind]);
    initobjs();
    s16 o = 0;
    if (c.kind == PLAYER) {
      objs[0].x = c.x;
      objs[0].y = c.y;
    } else {
      o = addobj(c.kind, c.x, c.y);
    }
    const s16 f = explode2(o);
    ASSERT_GT(f, 0);
    EXPECT_EQ(objs[f].kind, EXPL2);
    EXPECT_EQ(objs[f].x, c.want_x);
    EXPECT_EQ(objs[f].y, c.want_y);
    EXPECT_EQ(objs[f].cnt, 0);
  }
}

}  // namespace
}  // namespace rysa::critters
