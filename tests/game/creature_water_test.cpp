// Water creatures, tick by tick: drifting and swimming only through water, bubbles rising to
// the surface, and what the player's missiles do to them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/creature_fixture.h"

namespace rysa::critters {
namespace {

// A pool from column 8 to 15 and row 8 to 13 (x 128 to 255, y 128 to 223), air above.
class Water : public Creatures {
 protected:
  Water() { paint(8, 8, 15, 13, WATER); }
};

// From state 1 the R(3) draws are 1, 1, 2, 1, 1, 1, 0, 1: steps of 0, 0, +2, 0, 0, 0, -2, 0.
TEST_F(Water, Frames) {
  expect_looks({
      {"phase 5", JELLYFISH, 0, 0, 0, 5, 0, 0, {shown(51, 14, 100, 50)}},
      {"phase 8", JELLYFISH, 0, 0, 0, 8, 0, 0, {shown(51, 11, 100, 50)}},
      {"left, phase 6", BADFISH, 0, 0, 0, 6, -4, 0, {shown(51, 17, 100, 50)}},
      {"right, phase 7", BADFISH, 0, 0, 0, 7, 4, 0, {shown(51, 19, 100, 50)}},
      {"still, phase 5", BADFISH, 0, 0, 0, 5, 0, 2, {shown(51, 16, 100, 50)}},
      {"largest", BUBBLE, 0, 0, 0, 2, 0, 0, {shown(51, 8, 100, 50)}},
      {"smallest", BUBBLE, 0, 0, 0, 0, 0, 0, {shown(51, 6, 100, 50)}},
      {"", SEAROCK, 0, 0, 0, 0, 0, 0, {shown(14, 34, 100, 50)}},
  });
}

TEST_F(Water, JellyfishDriftsAndPulses) {
  const s16 j = place(JELLYFISH, 160, 160);
  EXPECT_EQ(frame(j), 9);
  const std::vector<Tick> want = {
      {160, 160, 0, 0, 0, 1, 10, 1},
      {162, 160, 2, 0, 0, 2, 11, 1},
      {164, 160, 2, 0, 0, 3, 12, 1},
      {164, 160, 0, 0, 0, 4, 13, 1},
  };
  EXPECT_EQ(ticks(j, 4), want);
  std::vector<int> frames;
  for (int t = 0; t < 6; ++t) {
    tick(j);
    frames.push_back(frame(j));
  }
  EXPECT_EQ(frames, (std::vector<int>{14, 13, 12, 11, 10, 9}));
}

// Each speed takes a doubled random step while it is small: |xd| below 3, and yd below 2 as
// a signed value, so every upward speed.
TEST_F(Water, JellyfishSpeedStepsAndLimits) {
  struct Case {
    s16 xd, yd;
    u32 state;  // R(3) for xd, then for yd
    s16 want_xd, want_yd;
  };
  const Case cases[] = {
      {0, -6, 6, 0, -4},    // R 1, 2: up at full speed still takes the doubled step
      {0, -6, 8, 0, -6},    // R 1, 0: -8 held at -6
      {2, 1, 16, 4, 3},     // R 2, 2
      {3, 2, 16, 4, 3},     // single steps from 3 and from 2
      {-2, -3, 19, -4, -5}, // R 0, 0
      {-3, 2, 19, -4, 1},
      {6, -6, 4, 6, -6},    // R 2, 1: 7 held at 6
  };
  paint(4, 4, 20, 20, WATER);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "xd " << c.xd << " yd " << c.yd << " state " << c.state);
    initobjs();
    const s16 j = place(JELLYFISH, 192, 192, c.xd, c.yd);
    rnd_set(c.state);
    tick(j);
    EXPECT_EQ(objs[j].xd, c.want_xd);
    EXPECT_EQ(objs[j].yd, c.want_yd);
    EXPECT_EQ(objs[j].x, 192 + c.want_xd);
    EXPECT_EQ(objs[j].y, 192 + c.want_yd);
    EXPECT_EQ(rnd_state, rnd_after(c.state, 2));
  }
}

// Half out of the water neither step can be made: both speeds reverse on every tick.
TEST_F(Water, CreaturesPartlyOutOfTheWaterCannotMove) {
  for (s8 kind : {JELLYFISH, BADFISH}) {
    SCOPED_TRACE(kindname[kind]);
    initobjs();
    const s16 o = place(kind, 160, 120, 4, 2);
    for (int t = 0; t < 6; ++t) {
      rnd_set(1);  // from state 1 neither changes course on its own
      tick(o);
      EXPECT_EQ(objs[o].x, 160);
      EXPECT_EQ(objs[o].y, 120);
      EXPECT_EQ(objs[o].xd, t % 2 ? 4 : -4);
      EXPECT_EQ(objs[o].yd, t % 2 ? 2 : -2);
    }
  }
}

TEST_F(Water, BadFishChangesCourse) {
  struct Case {
    u32 state;
    s16 xd, yd;
  };
  // 389: R(20) 0, R(3) 1 (no sideways speed), R(2) 1; 231: R(20) 0, R(3) 2, R(3) 0.
  const Case cases[] = {{389, 0, 2}, {231, 4, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    initobjs();
    const s16 f = place(BADFISH, 160, 160, -4, 0);
    rnd_set(c.state);
    tick(f);
    EXPECT_EQ(objs[f].xd, c.xd);
    EXPECT_EQ(objs[f].yd, c.yd);
    EXPECT_EQ(objs[f].x, 160 + c.xd);
    EXPECT_EQ(objs[f].y, 160 + c.yd);
    EXPECT_EQ(objs[f].cnt, 1);
    EXPECT_EQ(count(BUBBLE), 0);
    EXPECT_EQ(rnd_state, rnd_after(c.state, 4));
  }
}

// State 5: R(20) is not 0, R(4) is: a bubble, also from a fish that cannot move.
TEST_F(Water, BadFishBlowsBubblesEvenWhenStuck) {
  for (s16 y : {160, 120}) {
    initobjs();
    const s16 f = place(BADFISH, 160, y, 4, 0);
    rnd_set(5);
    tick(f);
    ASSERT_EQ(count(BUBBLE), 1);
    EXPECT_EQ(objs[numobjs - 1].x, objs[f].x + 6);
    EXPECT_EQ(objs[numobjs - 1].y, objs[f].y - 2);
  }
  objs[1].cnt = 2;
  objs[1].xd = 1;
  EXPECT_EQ(frame(1), 20);
  objs[1].xd = 0;
  objs[1].cnt = -3;
  EXPECT_EQ(frame(1), 16);
}

// From state 1: no growth until the fourth tick; the wobble is 0 until the sixth.
TEST_F(Water, BubbleRisesFasterAsItGrows) {
  const s16 b = place(BUBBLE, 160, 200);
  const std::vector<Tick> want = {
      {160, 199, 0, 0, 0, 0, 6, 1}, {160, 198, 0, 0, 0, 0, 6, 1}, {160, 197, 0, 0, 0, 0, 6, 1},
      {160, 195, 0, 0, 0, 1, 7, 1}, {160, 193, 0, 0, 0, 1, 7, 1}, {161, 191, 0, 0, 0, 1, 7, 1},
  };
  EXPECT_EQ(ticks(b, 6), want);
  objs[b].cnt = 2;
  rnd_set(12);  // R(15) 0: it grows past its largest size
  update(b);
  EXPECT_EQ(objs[b].kind, KILLME);
}

TEST_F(Water, BubbleBurstsAtTheSurface) {
  const s16 b = place(BUBBLE, 160, 129);
  rnd_set(1);
  tick(b);
  EXPECT_EQ(objs[b].y, 128);
  EXPECT_EQ(objs[b].kind, BUBBLE);
  tick(b);
  EXPECT_EQ(objs[b].kind, KILLME);
  const s16 off = place(BUBBLE, 160, VIEW_H + 1);
  paint(8, 8, 15, 20, WATER);
  tick(off);
  EXPECT_EQ(objs[off].kind, KILLME) << "off screen";
}

// State 17: R(12) gives 7, then 0.
TEST_F(Water, SeaRockLetsABubbleGoNowAndThen) {
  const s16 r = place(SEAROCK, 160, 192);
  EXPECT_EQ(look(r), (std::vector<Drawn>{{s16(14 * 256 + 34), 160, 192}}));
  rnd_set(17);
  EXPECT_EQ(update(r), 0);
  EXPECT_EQ(count(BUBBLE), 0);
  EXPECT_EQ(update(r), 1);
  ASSERT_EQ(count(BUBBLE), 1);
  EXPECT_EQ(objs[numobjs - 1].x, 162);
  EXPECT_EQ(objs[numobjs - 1].y, 196);
}

}  // namespace
}  // namespace rysa::critters
