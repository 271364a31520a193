// Walkers, tick by tick: walking, turning at walls and ledges, turning toward the player,
// climbing, jumping.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tests/game/creature_fixture.h"

namespace rysa::critters {
namespace {

using Walkers = OnTheFloor;

TEST_F(Walkers, BigAntPausesFiveTicksAtAWallShowingItsTurn) {
  const s16 a = walker(BIGANT, 96, 4);
  EXPECT_EQ(frame(a), 10);
  const std::vector<Tick> want = {
      {100, 144, 4, 0, 0, 1, 11, 1},  {104, 144, 4, 0, 0, 2, 12, 1},
      {104, 144, -4, 0, 5, 3, 9, 1},  // 108 would reach the wall: it turns
      {104, 144, -4, 0, 4, 3, 8, 1},  {104, 144, -4, 0, 3, 3, 7, 1},
      {104, 144, -4, 0, 2, 3, 6, 1},  {104, 144, -4, 0, 1, 3, 5, 1},
      {104, 144, -4, 0, 0, 3, 3, 1},  // the last of the five ticks of the pause
      {100, 144, -4, 0, 0, 4, 4, 1},  {96, 144, -4, 0, 0, 0, 0, 1},
  };
  EXPECT_EQ(ticks(a, 10), want);
}

TEST_F(Walkers, BigAntBoxedInTurnsAgainAndAgainWithoutMoving) {
  paint(5, 9, 5, 9, WALL);  // with the wall at x 128, a step of 16 either way is blocked
  const s16 a = walker(BIGANT, 96, 16);
  std::vector<std::pair<int, s16>> turns;  // tick, new direction
  for (int t = 1; t <= 30; ++t) {
    tick(a);
    EXPECT_EQ(objs[a].x, 96) << "tick " << t;
    if (objs[a].stat == 5) turns.push_back({t, objs[a].xd});
  }
  const std::vector<std::pair<int, s16>> want = {{1, -16}, {7, 16}, {13, -16}, {19, 16}, {25, -16}};
  EXPECT_EQ(turns, want);
}

TEST_F(Walkers, AntTurnsInTwoTicks) {
  const s16 a = walker(ANT, 80, 4);
  EXPECT_EQ(frame(a), 0);
  const std::vector<Tick> want = {
      {84, 144, 4, 0, 0, 1, 1, 1},   {88, 144, 4, 0, 0, 2, 2, 1},   {92, 144, 4, 0, 0, 3, 3, 1},
      {96, 144, 4, 0, 0, 0, 0, 1},   {96, 144, -4, 0, 2, 1, 4, 1},  {96, 144, -4, 0, 1, 1, 9, 1},
      {96, 144, -4, 0, 0, 1, 6, 1},  {92, 144, -4, 0, 0, 2, 7, 1},  {88, 144, -4, 0, 0, 3, 8, 1},
      {84, 144, -4, 0, 0, 0, 5, 1},
  };
  EXPECT_EQ(ticks(a, 10), want);
}

TEST_F(Walkers, InchwormStepsEveryFourthTickAndTurnsAtOnce) {
  const s16 w = walker(INCHWORM, 96, 4);
  const std::vector<Tick> want = {
      {96, 152, 4, 0, 0, 1, 0, 0},   {96, 152, 4, 0, 0, 2, 0, 0},  {96, 152, 4, 0, 0, 3, 0, 0},
      {100, 152, 4, 0, 0, 0, 1, 1},  {100, 152, 4, 0, 0, 1, 1, 0}, {100, 152, 4, 0, 0, 2, 1, 0},
      {100, 152, 4, 0, 0, 3, 1, 0},  {104, 152, 4, 0, 0, 0, 0, 1},
  };
  EXPECT_EQ(ticks(w, 8), want);
  ticks(w, 8);  // to 112, the last place before the wall
  EXPECT_EQ(objs[w].x, 112);
  EXPECT_EQ(ticks(w, 4).back(), (Tick{112, 152, -4, 0, 0, 0, 4, 1}));
  EXPECT_EQ(ticks(w, 4).back(), (Tick{108, 152, -4, 0, 0, 0, 3, 1}));
}

TEST_F(Walkers, SlugTurnsThroughFiveFramesOneStepEveryOtherTick) {
  const s16 s = walker(BOBSLUG, 96, 4);
  EXPECT_EQ(frame(s), 0);
  const std::vector<Tick> want = {
      {100, 136, 4, 0, 0, 0, 0, 1}, {104, 136, 4, 0, 0, 0, 0, 1}, {104, 136, 4, 0, 1, 0, 1, 1},
      {104, 136, 4, 0, 1, 0, 1, 0}, {104, 136, 4, 0, 2, 0, 2, 1}, {104, 136, 4, 0, 2, 0, 2, 0},
      {104, 136, 4, 0, 3, 0, 3, 1}, {104, 136, 4, 0, 3, 0, 3, 0}, {104, 136, 4, 0, 4, 0, 4, 1},
      {104, 136, 4, 0, 4, 0, 4, 0}, {104, 136, 4, 0, 5, 0, 5, 1}, {104, 136, 4, 0, 5, 0, 5, 0},
      {104, 136, -4, 0, 0, 0, 6, 1}, {100, 136, -4, 0, 0, 0, 6, 1},
  };
  EXPECT_EQ(ticks(s, 14), want);
}

// Fat guard from state 4: R(30) draws 5, 1, 0, 13 on its even ticks; the player is to its left.
TEST_F(Walkers, FatGuardActsEveryOtherTickAndNowAndThenTurnsToThePlayer) {
  objs[0].x = 100;
  const s16 f = walker(FATSO, 200, 4);
  rnd_set(4);
  const std::vector<Tick> want = {
      {200, 132, 4, 0, 0, 1, 3, 0},  {204, 132, 4, 0, 0, 2, 3, 1}, {204, 132, 4, 0, 0, 3, 3, 0},
      {208, 132, 4, 0, 0, 4, 4, 1},  {208, 132, 4, 0, 0, 5, 4, 0}, {204, 132, -4, 0, 0, 6, 1, 1},
      {204, 132, -4, 0, 0, 7, 1, 0}, {200, 132, -4, 0, 0, 8, 2, 1},
  };
  EXPECT_EQ(ticks(f, 8), want);
  EXPECT_EQ(rnd_state, rnd_after(4, 4));
}

// Straight above the player a turn toward her is no direction at all: it stands still.
TEST_F(Walkers, FatGuardAboveThePlayerMayStandStill) {
  const s16 f = walker(FATSO, 200, 4);
  objs[0].x = 208;
  rnd_set(4);
  ticks(f, 6);  // at 208 the third draw is 0
  EXPECT_EQ(objs[f].xd, 0);
  EXPECT_EQ(objs[f].x, 208);
  ticks(f, 40);
  EXPECT_EQ(objs[f].x, 208);
}

// Guard from state 36: R(30) draws 16, 0, 20; it turns toward the player keeping its speed.
TEST_F(Walkers, GuardTurnsToThePlayerKeepingItsSpeed) {
  objs[0].x = 100;
  const s16 r = walker(ROMAN, 200, 2);
  rnd_set(36);
  const std::vector<Tick> want = {
      {202, 128, 2, 0, 0, 1, 9, 1}, {200, 128, -2, 0, 0, 2, 2, 1}, {198, 128, -2, 0, 0, 3, 3, 1}};
  EXPECT_EQ(ticks(r, 3), want);
  EXPECT_EQ(rnd_state, rnd_after(36, 3));
}

// A crab picks a direction when it has none (state 1: the first draw 346 is even: left).
TEST_F(Walkers, CrabWithNoSpeedPicksADirection) {
  const s16 c = walker(CRAB, 200, 0);
  EXPECT_EQ(tick(c), (Tick{196, 144, -4, 0, 0, 1, 1, 1}));
  EXPECT_EQ(rnd_state, rnd_after(1, 1));
}

// A vine in column 10 (rows 6 to 9) topped by a ledge, with floor to the right of its top:
//
//   row 6   ..........LWWW
//   row 7   ..........v...
//   row 8   ........W.v...
//   row 9   ........W.v...
//   row 10  WWWWWWWWWWWWWW
// From state 1 the draws 346 and 130 are even: it starts climbing, upward.
TEST_F(Walkers, CrabClimbsAVineAndWalksOffAtItsTop) {
  paint(10, 7, 10, 9, VINE);
  paint(10, 6, 10, 6, LEDGE);
  paint(11, 6, 13, 6, WALL);
  const s16 c = walker(CRAB, 152, 4);
  const std::vector<Tick> want = {
      {156, 144, 4, 0, 0, 1, 1, 1},
      {160, 144, 4, 0, 0, 2, 2, 1},
      {160, 142, 4, -2, 1, 3, 3, 1},  // on the vine: climbs, and upward
      {160, 140, 4, -2, 1, 0, 0, 1},
  };
  EXPECT_EQ(ticks(c, 4), want);
  EXPECT_EQ(rnd_state, rnd_after(1, 2));
  int t = 4;
  while (objs[c].stat == 1 && t < 100) {
    tick(c);
    ++t;
  }
  // Whole cells at y 128, 112 and 96 have no floor beside it; at 80 the ledge and the wall do.
  EXPECT_EQ(t, 34);
  EXPECT_EQ(objs[c].x, 164);
  EXPECT_EQ(objs[c].y, 80);
  EXPECT_EQ(rnd_state, rnd_after(1, 2));
}

// The same vine with its floor to the left of the top only: it walks off that way, turned.
TEST_F(Walkers, CrabLeavesAVineTopTowardItsFloor) {
  paint(10, 7, 10, 9, VINE);
  paint(10, 6, 10, 6, LEDGE);
  paint(7, 6, 9, 6, WALL);
  const s16 c = walker(CRAB, 152, 4);
  int t = 0;
  while ((t < 3 || objs[c].stat == 1) && t < 100) {
    tick(c);
    ++t;
  }
  EXPECT_EQ(t, 34);
  EXPECT_EQ(objs[c].y, 80);
  EXPECT_EQ(objs[c].x, 156);
  EXPECT_EQ(objs[c].xd, -4) << "it turns toward the floor";
  tick(c);
  EXPECT_EQ(objs[c].x, 152);
}

// The frog waits sixteen ticks, jumps toward the player on the seventeenth, rises and falls
// one pixel a tick faster each tick, and lands on the floor facing her.
TEST_F(Walkers, FrogWaitsThenJumpsTowardThePlayerAndLands) {
  paint(8, 8, 8, 9, AIR);
  objs[0].x = 200;
  const s16 f = walker(FROG, 100, 0);
  for (int t = 1; t <= 16; ++t) EXPECT_EQ(tick(f), (Tick{100, 150, 0, 0, 0, s16(t), 0, 0}));
  const std::vector<Tick> want = {
      {100, 150, 4, -10, 1, 17, 1, 1},  // 17: the jump starts
      {104, 141, 4, -9, 1, 17, 1, 1},   {108, 133, 4, -8, 1, 17, 1, 1},
      {112, 126, 4, -7, 1, 17, 1, 1},   {116, 120, 4, -6, 1, 17, 1, 1},
      {120, 115, 4, -5, 1, 17, 1, 1},   {124, 111, 4, -4, 1, 17, 1, 1},
      {128, 108, 4, -3, 1, 17, 1, 1},   {132, 106, 4, -2, 1, 17, 1, 1},
      {136, 105, 4, -1, 1, 17, 1, 1},   {140, 105, 4, 0, 1, 17, 1, 1},
      {144, 106, 4, 1, 1, 17, 2, 1},    {148, 108, 4, 2, 1, 17, 2, 1},
      {152, 111, 4, 3, 1, 17, 2, 1},    {156, 115, 4, 4, 1, 17, 2, 1},
      {160, 120, 4, 5, 1, 17, 2, 1},    {164, 126, 4, 6, 1, 17, 2, 1},
      {168, 133, 4, 7, 1, 17, 2, 1},    {172, 141, 4, 8, 1, 17, 2, 1},
      {176, 150, 4, 9, 1, 17, 2, 1},
      {184, 150, 1, 10, 0, 0, 0, 1},  // the floor: a step sideways, then onto it, facing her
  };
  EXPECT_EQ(ticks(f, 21), want);
}

// Falling far, past 12 pixels a tick its speed goes back to 10.
TEST_F(Walkers, FrogFallingFarSlowsToTenPastTwelve) {
  const s16 f = place(FROG, 100, 0, 0, 11);
  objs[f].stat = 1;
  EXPECT_EQ(tick(f), (Tick{100, 12, 0, 12, 1, 0, 2, 1}));
  EXPECT_EQ(tick(f), (Tick{100, 22, 0, 10, 1, 0, 2, 1}));
}

TEST_F(Walkers, FrogJumpingIntoAWallStillRisesAndLands) {
  paint(7, 0, 7, 9, WALL);
  objs[0].x = 300;
  const s16 f = walker(FROG, 96, 0);
  objs[f].cnt = 16;
  tick(f);
  s16 top = objs[f].y;
  for (int t = 0; t < 20; ++t) {
    tick(f);
    EXPECT_EQ(objs[f].x, 96);
    if (objs[f].y < top) top = objs[f].y;
  }
  EXPECT_EQ(top, 105);
  EXPECT_EQ(objs[f].y, 150);
  EXPECT_EQ(objs[f].stat, 0);
  EXPECT_EQ(objs[f].xd, 1);
}

// The bunny shares the frog's handler and draws from its own kind's table.
TEST_F(Walkers, BunnyDrawsFromItsOwnTable) {
  const s16 b = walker(BUNNY, 100, -1);
  EXPECT_EQ(look(b), (std::vector<Drawn>{{s16(58 * 256 + 3), 100, 152}}));
  objs[b].stat = 1;
  objs[b].yd = 3;
  EXPECT_EQ(frame(b), 5);
}

// The frame each walker, piece of debris and flash shows in each of its states.
TEST_F(Walkers, Frames) {
  expect_looks({
      {"walking left", BIGANT, 0, 0, 0, 3, -4, 0, {shown(59, 3, 100, 50)}},
      {"standing", BIGANT, 0, 0, 0, 2, 0, 0, {shown(59, 2, 100, 50)}},
      {"walking right", BIGANT, 0, 0, 0, 3, 4, 0, {shown(59, 13, 100, 50)}},
      {"turning left, first", BIGANT, 5, 0, 0, 3, -4, 0, {shown(59, 9, 100, 50)}},
      {"turning left, last", BIGANT, 1, 0, 0, 3, -4, 0, {shown(59, 5, 100, 50)}},
      {"turning right, first", BIGANT, 5, 0, 0, 3, 4, 0, {shown(59, 5, 100, 50)}},
      {"turning right", BIGANT, 2, 0, 0, 3, 4, 0, {shown(59, 8, 100, 50)}},
      {"walking right", ANT, 0, 0, 0, 2, 4, 0, {shown(10, 2, 100, 50)}},
      {"standing", ANT, 0, 0, 0, 2, 0, 0, {shown(10, 2, 100, 50)}},
      {"walking left", ANT, 0, 0, 0, 2, -4, 0, {shown(10, 7, 100, 50)}},
      {"turning left", ANT, 2, 0, 0, 0, -4, 0, {shown(10, 4, 100, 50)}},
      {"turning left, last", ANT, 1, 0, 0, 0, -4, 0, {shown(10, 9, 100, 50)}},
      {"turning right", ANT, 2, 0, 0, 0, 4, 0, {shown(10, 9, 100, 50)}},
      {"turning right, last", ANT, 1, 0, 0, 0, 4, 0, {shown(10, 4, 100, 50)}},
      {"stretched, right", INCHWORM, 0, 0, 1, 0, 4, 0, {shown(22, 1, 100, 50)}},
      {"stretched, left", INCHWORM, 0, 0, 1, 0, -4, 0, {shown(22, 4, 100, 50)}},
      {"standing", INCHWORM, 0, 0, 0, 0, 0, 0, {shown(22, 0, 100, 50)}},
      {"walking right", BOBSLUG, 0, 0, 0, 0, 4, 0, {shown(52, 0, 100, 50)}},
      {"walking left", BOBSLUG, 0, 0, 0, 0, -4, 0, {shown(52, 6, 100, 50)}},
      {"standing", BOBSLUG, 0, 0, 0, 0, 0, 0, {shown(52, 6, 100, 50)}},
      {"turning, right", BOBSLUG, 2, 0, 0, 0, 4, 0, {shown(52, 2, 100, 50)}},
      {"turning, left", BOBSLUG, 2, 0, 0, 0, -4, 0, {shown(52, 4, 100, 50)}},
      {"left, phase 5", FATSO, 0, 0, 0, 5, -4, 0, {shown(44, 1, 100, 50)}},
      {"right, phase 9", FATSO, 0, 0, 0, 9, 4, 0, {shown(44, 5, 100, 50)}},
      {"standing, phase 15", FATSO, 0, 0, 0, 15, 0, 0, {shown(44, 1, 100, 50)}},
      {"standing", ROMAN, 0, 0, 0, 7, 0, 0, {shown(44, 7, 100, 50)}},
      {"right", ROMAN, 0, 0, 0, 7, 2, 0, {shown(44, 15, 100, 50)}},
      {"climbing", CRAB, 1, 0, 0, 3, -4, 0, {shown(38, 3, 100, 50)}},
      {"waiting, left", FROG, 0, 0, 0, 0, -1, 0, {shown(63, 3, 100, 50)}},
      {"waiting, right", FROG, 0, 0, 0, 0, 1, 0, {shown(63, 0, 100, 50)}},
      {"rising", FROG, 1, 0, 0, 0, 4, -3, {shown(63, 1, 100, 50)}},
      {"at the top", FROG, 1, 0, 0, 0, 4, 0, {shown(63, 1, 100, 50)}},
      {"falling, left", FROG, 1, 0, 0, 0, -4, 5, {shown(63, 5, 100, 50)}},
      {"falling", BUNNY, 1, 0, 0, 0, 1, 2, {shown(58, 2, 100, 50)}},
      {"new, variant 2", EXPL1, 2, 0, 0, 0, 0, 0, {shown(46, 14, 100, 50)}},
      {"16 ticks old", EXPL1, 1, 0, 0, 16, 0, 0, {shown(46, 7, 100, 50)}},
      {"39 ticks old", EXPL1, 0, 0, 0, 39, 0, 0, {shown(46, 0, 100, 50)}},
      {"new", EXPL2, 0, 0, 0, 0, 0, 0, {shown(14, 32, 100, 50)}},
      {"brightest", EXPL2, 0, 0, 0, 4, 0, 0, {shown(14, 28, 100, 50)}},
      {"fading", EXPL2, 0, 0, 0, 6, 0, 0, {shown(14, 30, 100, 50)}},
  });
}

// Footsteps on each successful step of the guards; the frog lands with a croak.
TEST_F(Walkers, Sounds) {
  expect_sounds({
      {"fat guard steps", [] { const s16 f = walker(FATSO, 200, 4); objs[f].cnt = 1; update(f); }, {{1, 17}}},
      {"fat guard rests on its odd tick", [] { update(walker(FATSO, 200, 4)); }, {}},
      {"fat guard meets the wall", [] { const s16 f = walker(FATSO, 108, 4); objs[f].cnt = 1; update(f); }, {}},
      {"guard steps", [] { update(walker(ROMAN, 200, 2)); }, {{1, 17}}},
      {"guard meets the wall", [] { update(walker(ROMAN, 110, 4)); }, {}},
      {"frog lands",
       [] {
         const s16 f = place(FROG, 200, 145, 4, 9);
         objs[f].stat = 1;
         update(f);
       },
       {{1, 18}}},
      {"frog in the air", [] { const s16 f = place(FROG, 200, 100, 4, 2); objs[f].stat = 1; update(f); }, {}},
      {"frog jumps off", [] { const s16 f = walker(FROG, 200, 0); objs[f].cnt = 16; update(f); }, {}},
  });
}

const s8 kWalkers[] = {BIGANT, ANT, INCHWORM, BOBSLUG, FATSO, ROMAN, CRAB};

// Placed with no speed a walker stands and never turns (the crab picks a direction instead;
// the guards' turns toward a player straight above them are no direction either).
TEST_F(Walkers, AWalkerWithNoSpeedStandsStill) {
  for (s8 kind : kWalkers) {
    if (kind == CRAB) continue;
    SCOPED_TRACE(kindname[kind]);
    initobjs();
    const s16 w = walker(kind, 200, 0);
    objs[0].x = 200;
    for (int t = 0; t < 100; ++t) {
      tick(w);
      ASSERT_EQ(objs[w].x, 200);
      ASSERT_EQ(objs[w].xd, 0);
      ASSERT_EQ(objs[w].stat, 0);
    }
  }
}

// On a floor five cells wide with air on both sides, every walker paces from end to end and
// never steps off.
TEST_F(Walkers, WalkersNeverStepOffALedge) {
  paint(0, 10, 60, 10, AIR);
  paint(20, 10, 24, 10, WALL);
  for (s8 kind : kWalkers) {
    SCOPED_TRACE(kindname[kind]);
    initobjs();
    objs[0].x = 1000;
    const s16 w = walker(kind, 328, 4);
    s16 lo = 328, hi = 328;
    for (int t = 0; t < 400; ++t) {
      tick(w);
      ASSERT_GE(objs[w].x, 320);
      ASSERT_LE(objs[w].x + objs[w].xl, 400);
      ASSERT_EQ(objs[w].y, FLOOR_Y - objs[w].yl);
      lo = std::min(lo, objs[w].x);
      hi = std::max(hi, objs[w].x);
    }
    EXPECT_EQ(lo, 320);
    EXPECT_EQ(hi, 400 - objs[w].xl);
  }
}

}  // namespace
}  // namespace rysa::critters
