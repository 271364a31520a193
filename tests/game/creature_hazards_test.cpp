// Hazards and guardians, tick by tick: the zapper, flames, the boulder, bolls, the hanging
// weight, the knight statue, the skull and the vine spider.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "shell/verdan_panels.h"
#include "tests/game/creature_fixture.h"

namespace rysa::critters {
namespace {

class Hazards : public OnTheFloor {
 protected:
  Hazards() {
    botmsg[0] = 0;
    first_hitknight = 1;
  }
  // The shape code of the only shape object o draws now; -1 if it draws none or several.
  static int code(s16 o) {
    const std::vector<Drawn> d = look(o);
    return d.size() == 1 ? d[0].code : -1;
  }
  static std::string bottom() { return botmsg; }
};

// The frame and place each hazard shows in each of its states.
TEST_F(Hazards, Frames) {
  expect_looks({
      {"phase 3, drawn opaque", ZAPPER, 0, 0, 0, 3, 0, 0, {{s16(0x4000 + 28 * 256 + 3), 100, 50}}},
      {"rising flame", FIRE, 0, 0, 0, 5, 0, -1, {shown(12, 2, 100, 50)}},
      {"hanging flame", FIRE, 0, 0, 0, 5, 0, 1, {shown(12, 8, 100, 50)}},
      {"last phase", BOULDER, 0, 0, 0, 3, 4, 0, {shown(14, 27, 100, 50)}},
      {"size 4", BOLL, 0, 0, 0, 4, 0, 0, {shown(31, 4, 100, 50)}},
      {"picture 3", LUMA, 0, 0, 0, 0, 3, 0, {shown(33, 3, 100, 50)}},
      {"at rest", KNIGHT, 0, 0, 0, 0, 0, 0, {shown(36, 0, 108, 50)}},
      {"position 1", KNIGHT, 0, 0, 1, 0, 10, 0, {shown(36, 0, 108, 50)}},
      {"position 2", KNIGHT, 0, 0, 2, 0, 10, 0, {shown(36, 1, 100, 50)}},
      {"deadly", KNIGHT, 1, 0, 6, 0, 10, 0, {shown(36, 4, 100, 50)}},
      {"position 9", KNIGHT, 0, 0, 9, 0, 10, 0, {shown(36, 1, 100, 50)}},
      {"asleep", SKULL, 0, 0, 3, 0, 0, 0, {shown(47, 1, 100, 50)}},
      {"awake, phase 3", SKULL, 1, 0, 3, 0, 0, 0, {shown(47, 1, 100, 50), shown(47, 6, 100, 55), shown(47, 4, 110, 56)}},
      {"awake, phase 4", SKULL, 1, 0, 4, 0, 0, 0, {shown(47, 2, 100, 50), shown(47, 7, 100, 55), shown(47, 3, 110, 56)}},
      {"phase 7", VINECLIMB, 0, 0, 0, 7, 0, 2, {shown(61, 3, 100, 50)}},
  });
}

// The boulder sounds on its first tick on the ground only, a boll at each bounce, the weight at
// each bounce but not when it comes to rest, the skull when it wakes.
TEST_F(Hazards, Sounds) {
  expect_sounds({
      {"boulder lands", [] { update(place(BOULDER, 200, 144, 0, 6)); }, {{2, 45}}},
      {"boulder rolls on the ground", [] { update(place(BOULDER, 200, 144, 4, 0)); }, {}},
      {"boulder falls", [] { update(place(BOULDER, 200, 80, 0, 2)); }, {}},
      {"boulder falls, lands, rolls",
       [] {
         const s16 b = place(BOULDER, 200, 130, 0, 6);
         for (int t = 0; t < 4; ++t) update(b);
       },
       {{2, 45}}},
      {"boll bounces off the floor", [] { update(place(BOLL, 200, 156, 0, 4)); }, {{1, 9}}},
      {"boll set down on the floor", [] { update(place(BOLL, 200, 156, 0, 0)); }, {}},
      {"weight bounces",
       [] {
         const s16 w = place(LUMA, 64, 136, 0, 4);
         objs[w].stat = 1;
         update(w);
       },
       {{2, 28}}},
      {"weight comes to rest",
       [] {
         const s16 w = place(LUMA, 64, 136, 0, 0);
         objs[w].stat = 1;
         update(w);
       },
       {}},
      {"weight held", [] { update(place(LUMA, 64, 136, 0, 4)); }, {}},
      {"skull wakes, and is woken again", [] { const s16 s = place(SKULL, 64, 134); sendmsg(s, MSG_TRIGGER, 0); sendmsg(s, MSG_TRIGGER, 0); },
       {{4, 33}}},
  });
}

// --- zapper ---

TEST_F(Hazards, ZapperCyclesFiveFramesDrawnOpaque) {
  const s16 z = place(ZAPPER, 64, 144);
  EXPECT_EQ(look(z), (std::vector<Drawn>{{0x5C00, 64, 144}}));
  std::vector<int> codes;
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(update(z), 1);
    codes.push_back(code(z));
  }
  EXPECT_EQ(codes, (std::vector<int>{0x5C01, 0x5C02, 0x5C03, 0x5C04, 0x5C00, 0x5C01}));
}

TEST_F(Hazards, ZapperTouchedByThePlayerCostsSixteenAndKillsWithTheZapDeath) {
  const s16 z = place(ZAPPER, 64, 144);
  sendmsg(z, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 0);
  EXPECT_EQ(objs[0].stat, 5);     // dying
  EXPECT_EQ(objs[0].substat, 2);  // the zap death
}

// Only the player's own touch counts: a missile, a dropped bag of coins or a device lying over
// a zapper costs her nothing.
TEST_F(Hazards, ZapperTouchedByAnyOtherObjectHurtsNobody) {
  for (s8 toucher : {KNIFE, SPINBLAD, FIREBULLET, FISHBULLET, TOKEN, SWITCH, BUTTON, TXTMSG, FLAG,
                     MACROTRIG}) {
    SCOPED_TRACE(kindname[toucher]);
    initobjs();
    pl.health = 6;
    const s16 z = place(ZAPPER, 64, 144);
    sendmsg(z, MSG_TOUCH, place(toucher, 64, 144));
    EXPECT_EQ(pl.health, 6);
    EXPECT_EQ(objs[0].stat, 0);
  }
}

// The whole update tick: a button placed over a zapper touches it every tick, far from the
// player, who loses nothing.
TEST_F(Hazards, AButtonOnAZapperCostsThePlayerNothingTickAfterTick) {
  const s16 z = place(ZAPPER, 64, 144);
  place(BUTTON, 72, 144);
  for (int t = 0; t < 20; ++t) updobjs(1);
  EXPECT_EQ(pl.health, 6);
  EXPECT_EQ(objs[z].kind, ZAPPER);
}

// --- fire ---

TEST_F(Hazards, FlameLivesTwelveTicksRedrawnWhenItsFrameChanges) {
  for (s16 yd : {-1, 1}) {
    SCOPED_TRACE(yd);
    initobjs();
    const s16 f = place(FIRE, 64, 128, 0, yd);
    const int down = yd > 0 ? 6 : 0;
    EXPECT_EQ(frame(f), down);
    for (s16 age = 1; age < 12; ++age) {
      EXPECT_EQ(update(f), age % 2 == 0 ? 1 : 0) << "age " << age;
      EXPECT_EQ(frame(f), down + age / 2) << "age " << age;
    }
    EXPECT_EQ(objs[f].kind, FIRE);
    update(f);
    EXPECT_EQ(objs[f].kind, KILLME);
  }
}

TEST_F(Hazards, FlameBurnsThePlayerOnceWithAFlash) {
  const s16 f = place(FIRE, 600, 400, 0, -1);
  for (int t = 0; t < 3; ++t) {
    sendmsg(f, MSG_TOUCH, 0);
    update(f);
  }
  EXPECT_EQ(pl.health, 4);
  EXPECT_EQ(count(EXPL2), 1);
  EXPECT_EQ(objs[f].stat, 1);
  sendmsg(f, MSG_TOUCH, place(KNIFE, 600, 400));
  EXPECT_EQ(pl.health, 4);
}

// --- boulder ---

// Rows of a boulder: its frame is the rolling frame of the items table, 24 to 27.
Tick boulder_row(s16 o, s16 result, int code) {
  const objtype& b = objs[o];
  return {b.x, b.y, b.xd, b.yd, b.stat, b.cnt, code < 0 ? -1 : code - 0x0E18, result};
}

TEST_F(Hazards, BoulderFallsIsSetDownAndRollsTowardThePlayerAtOnce) {
  const s16 b = place(BOULDER, 64, 100);
  std::vector<Tick> rows;
  for (int t = 0; t < 10; ++t) {
    const s16 r = update(b);
    rows.push_back(boulder_row(b, r, code(b)));
  }
  const std::vector<Tick> want = {
      {64, 102, 0, 2, 0, 0, 0, 1},  {64, 106, 0, 4, 0, 0, 0, 1},  {64, 112, 0, 6, 0, 0, 0, 1},
      {64, 120, 0, 8, 0, 0, 0, 1},  {64, 130, 0, 10, 0, 0, 0, 1}, {64, 142, 0, 12, 0, 0, 0, 1},
      {64, 144, 0, 12, 0, 0, 0, 1},  // 154 is in the floor: set down on the cell boundary
      {68, 144, 4, 0, 0, 1, 1, 1},   // landed; rolls toward the player on the right
      {72, 144, 4, 0, 0, 2, 2, 1},  {76, 144, 4, 0, 0, 3, 3, 1},
  };
  EXPECT_EQ(rows, want);
}

TEST_F(Hazards, BoulderWhoseFallEndsInAFullMoveKeepsItsSideSpeed) {
  const s16 b = place(BOULDER, 32, 114, -4);
  for (int t = 0; t < 5; ++t) update(b);  // 116, 120, 126, 134, 144: the last lands exactly
  EXPECT_EQ(objs[b].y, 144);
  EXPECT_EQ(objs[b].x, 12);
  EXPECT_EQ(objs[b].yd, 10);
  update(b);  // the landing tick: it rolls on the way it came, away from the player
  EXPECT_EQ(boulder_row(b, 1, code(b)), (Tick{8, 144, -4, 0, 0, 3, 3, 1}));
}

TEST_F(Hazards, BoulderRollsBackFromAWallTurningItsPhaseTheOtherWay) {
  const s16 b = place(BOULDER, 104, 144, 4);
  std::vector<Tick> rows;
  for (int t = 0; t < 6; ++t) {
    const s16 r = update(b);
    rows.push_back(boulder_row(b, r, code(b)));
  }
  const std::vector<Tick> want = {
      {108, 144, 4, 0, 0, 1, 1, 1}, {112, 144, 4, 0, 0, 2, 2, 1},
      {112, 144, -4, 0, 0, 3, 3, 1},  // 116 would reach the wall
      {108, 144, -4, 0, 0, 2, 2, 1}, {104, 144, -4, 0, 0, 1, 1, 1}, {100, 144, -4, 0, 0, 0, 0, 1},
  };
  EXPECT_EQ(rows, want);
  sendmsg(b, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 5);
}

// --- boll ---

TEST_F(Hazards, BollAloneDoublesItsSideSpeedUpToTwelveAndFalls) {
  const s16 b = place(BOLL, 200, 20, 1);
  objs[b].cnt = 5;
  numscrnobjs = 0;
  std::vector<std::pair<s16, s16>> speeds;
  for (int t = 0; t < 5; ++t) {
    update(b);
    speeds.push_back({objs[b].xd, objs[b].yd});
  }
  EXPECT_EQ(speeds, (std::vector<std::pair<s16, s16>>{{2, 1}, {4, 2}, {8, 3}, {12, 4}, {12, 5}}));
  EXPECT_EQ(objs[b].x, 238);
  EXPECT_EQ(objs[b].y, 35);
}

// Resting on the floor a boll keeps gaining downward speed; once it reaches its height it
// bounces. Bolls of up to 12 pixels thus never rest; the 14-pixel boll does.
TEST_F(Hazards, SmallBollsNeverRestOnAFloorTheBiggestDoes) {
  const s16 sizes[] = {4, 6, 8, 10, 12, 14};
  for (s16 cls = 0; cls < 6; ++cls) {
    SCOPED_TRACE(cls);
    initobjs();
    numscrnobjs = 0;
    const s16 b = place(BOLL, 200, s16(FLOOR_Y - sizes[cls]));
    objs[b].cnt = cls;
    int bounces = 0;
    for (int t = 0; t < 100; ++t) {
      const s16 before = objs[b].yd;
      update(b);
      if (before >= 0 && objs[b].yd < 0) ++bounces;
      EXPECT_LE(objs[b].y + objs[b].yl, FLOOR_Y);
    }
    EXPECT_EQ(objs[b].xl, sizes[cls]);
    EXPECT_EQ(objs[b].yl, sizes[cls]);
    if (cls < 5) {
      EXPECT_GT(bounces, 1);
    } else {
      EXPECT_EQ(bounces, 0);
      EXPECT_EQ(objs[b].y, FLOOR_Y - 14);
    }
  }
}

struct Pull {
  const char* what;
  std::vector<std::array<s16, 3>> others;  // cnt, x, y of the other bolls, in list order
  s16 xd, yd;                              // the boll's speeds after one update
};

TEST_F(Hazards, BollIsPulledTowardTheNearestBiggerBollWithinReach) {
  const Pull cases[] = {
      {"alone", {}, 0, 1},
      {"bigger, 50 to the right", {{3, 250, 100}}, 4, 0},
      {"bigger, 96 away", {{3, 296, 100}}, 0, 1},
      {"as big, 50 away", {{2, 250, 100}}, 0, 1},
      {"smaller, 50 away", {{1, 250, 100}}, 0, 1},
      {"bigger, 40 across and 20 down", {{5, 240, 120}}, 4, 2},
      {"the nearer of two", {{3, 280, 100}, {4, 160, 100}}, -4, 0},
      {"the first of two as near", {{3, 160, 100}, {4, 240, 100}}, -4, 0},
      {"the first of two as near, other order", {{4, 240, 100}, {3, 160, 100}}, 4, 0},
  };
  for (const Pull& c : cases) {
    SCOPED_TRACE(c.what);
    initobjs();
    const s16 b = place(BOLL, 200, 100);
    objs[b].cnt = 2;
    scrnobjs[0] = 0;
    scrnobjs[1] = b;
    numscrnobjs = 2;
    for (const auto& [cnt, x, y] : c.others) {
      const s16 o = place(BOLL, x, y);
      objs[o].cnt = cnt;
      scrnobjs[numscrnobjs++] = o;
    }
    update(b);
    EXPECT_EQ(objs[b].xd, c.xd);
    EXPECT_EQ(objs[b].yd, c.yd);
  }
}

// --- hanging weight ---

TEST_F(Hazards, WeightIsHeldUntilATriggerToggleThenFallsAndBouncesToRest) {
  const s16 w = place(LUMA, 64, 100, 2);
  EXPECT_EQ(frame(w), 2);
  sendmsg(w, MSG_TRIGOFF, 5);
  sendmsg(w, MSG_TRIGON, 5);
  sendmsg(w, MSG_TOUCH, 0);
  EXPECT_EQ(update(w), 0);
  EXPECT_EQ(objs[w].y, 100);
  EXPECT_EQ(pl.health, 6);

  sendmsg(w, MSG_TRIGGER, 5);
  const std::vector<Tick> want = {
      {64, 102, 2, 2, 1, 0, 2, 1},   {64, 106, 2, 4, 1, 0, 2, 1},  {64, 112, 2, 6, 1, 0, 2, 1},
      {64, 120, 2, 8, 1, 0, 2, 1},   {64, 130, 2, 10, 1, 0, 2, 1},
      {64, 130, 2, -10, 1, 0, 2, 1},  // 142 would be in the floor: it bounces
      {64, 122, 2, -8, 1, 0, 2, 1},
  };
  EXPECT_EQ(ticks(w, 7), want);
  int t = 0;
  while (t < 200 && update(w) != 0) ++t;
  EXPECT_LT(t, 200) << "never came to rest";
  EXPECT_EQ(objs[w].yd, 0);
  EXPECT_LE(objs[w].y + objs[w].yl, FLOOR_Y);
  EXPECT_GT(objs[w].y + objs[w].yl, FLOOR_Y - 16);
}

TEST_F(Hazards, WeightReleasedOnTheFloorRestsSilently) {
  const s16 w = place(LUMA, 64, s16(FLOOR_Y - 24));
  sendmsg(w, MSG_TRIGGER, 0);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(update(w), 0);
    EXPECT_EQ(objs[w].yd, 0);
    EXPECT_EQ(objs[w].y, FLOOR_Y - 24);
  }
}

// --- knight ---

// The sword positions over 24 ticks; the sword moves on odd game counts only.
std::vector<s16> swing(s16 k, int n) {
  std::vector<s16> positions;
  for (int t = 0; t < n; ++t) {
    ++gamecount;
    sendmsg(k, MSG_UPDATE, 0);
    positions.push_back(objs[k].statcount);
  }
  return positions;
}

TEST_F(Hazards, KnightSwingsOnceThroughAllTenPositionsOnATriggerToggle) {
  const s16 k = place(KNIGHT, 64, 128);
  sendmsg(k, MSG_TRIGGER, 0);
  EXPECT_EQ(objs[k].xd, 10);
  const std::vector<s16> want = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 0, 0, 0, 0};
  EXPECT_EQ(swing(k, 22), want);
  EXPECT_EQ(objs[k].xd, 0);
}

TEST_F(Hazards, KnightHoldsItsSwordRaisedOnTriggerOnAndSwingsOnWhenItGoesOff) {
  const s16 k = place(KNIGHT, 64, 128);
  sendmsg(k, MSG_TRIGON, 0);
  EXPECT_EQ(swing(k, 16), (std::vector<s16>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6, 6, 6, 6}));
  EXPECT_EQ(objs[k].stat, 1);  // deadly while held there
  sendmsg(k, MSG_TRIGOFF, 0);
  EXPECT_EQ(swing(k, 10), (std::vector<s16>{7, 7, 8, 8, 9, 9, 0, 0, 0, 0}));
  EXPECT_EQ(objs[k].stat, 0);
}

TEST_F(Hazards, KnightPastTheRaisedPositionSwingsToTheEndOnTriggerOn) {
  const s16 k = place(KNIGHT, 64, 128);
  objs[k].statcount = 8;
  objs[k].xd = 10;
  sendmsg(k, MSG_TRIGON, 0);
  EXPECT_EQ(swing(k, 8), (std::vector<s16>{9, 9, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(objs[k].xd, 0);
}

TEST_F(Hazards, KnightDrawsItsSwordFrameShiftedAtRest) {
  const s16 k = place(KNIGHT, 64, 128);
  const int frames[11] = {0, 0, 1, 2, 3, 4, 4, 3, 2, 1, 0};
  const int shift[11] = {8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 8};
  for (s16 pos = 0; pos <= 10; ++pos) {
    objs[k].statcount = pos;
    EXPECT_EQ(look(k), (std::vector<Drawn>{{s16(0x2400 + frames[pos]), s16(64 + shift[pos]), 128}}))
        << "position " << pos;
  }
}

TEST_F(Hazards, KnightCutsThePlayerOnlyWhileItsSwordIsDeadly) {
  const s16 k = place(KNIGHT, 64, 128);
  objs[k].statcount = objs[k].xd = 5;  // held there
  update(k);
  sendmsg(k, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 6);
  EXPECT_EQ(bottom(), "");
  objs[k].statcount = objs[k].xd = 6;
  update(k);
  sendmsg(k, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 0);
  EXPECT_EQ(objs[0].substat, 2);
  EXPECT_EQ(bottom(), "The knight slices Rysa in half");
}

TEST_F(Hazards, KnightHintToAThrowShowsOncePerRun) {
  const s16 k = place(KNIGHT, 64, 128);
  sendmsg(k, MSG_TOUCH, place(TOKEN, 64, 128));
  EXPECT_EQ(bottom(), "");
  sendmsg(k, MSG_TOUCH, place(KNIFE, 64, 128));
  EXPECT_EQ(bottom(), "YOUR FEEBLE ATTEMPT FAILS.");
  botmsg[0] = 0;
  initobjs();  // another level: the hint does not come back
  const s16 k2 = place(KNIGHT, 64, 128);
  sendmsg(k2, MSG_TOUCH, place(SPINBLAD, 64, 128));
  EXPECT_EQ(bottom(), "");
  EXPECT_EQ(objs[k2].kind, KNIGHT);
}

// --- skull ---

TEST_F(Hazards, SkullSleepsUntilATriggerToggleThenWorksItsJawAndEyes) {
  const s16 s = place(SKULL, 64, 128);
  sendmsg(s, MSG_TRIGOFF, 0);
  sendmsg(s, MSG_TRIGON, 0);
  EXPECT_EQ(update(s), 0);
  EXPECT_EQ(look(s), (std::vector<Drawn>{{0x2F00, 64, 128}}));

  sendmsg(s, MSG_TRIGGER, 0);
  EXPECT_EQ(objs[s].stat, 1);
  const int jaw[8] = {0, 0, 1, 1, 2, 2, 1, 1};
  const int eye[8] = {3, 4, 5, 6, 7, 6, 5, 4};
  for (int t = 1; t <= 9; ++t) {
    EXPECT_EQ(update(s), 1);
    const int p = t % 8;
    EXPECT_EQ(objs[s].statcount, p);
    EXPECT_EQ(look(s), (std::vector<Drawn>{{s16(0x2F00 + jaw[p]), 64, 128},
                                           {s16(0x2F00 + eye[p]), 64, 133},
                                           {s16(0x2F00 + eye[(p + 4) % 8]), 74, 134}}))
        << "phase " << p;
  }
  sendmsg(s, MSG_TRIGGER, 0);  // awake already: nothing starts again
  EXPECT_EQ(objs[s].statcount, 1);
}

// --- vine spider ---

TEST_F(Hazards, VineSpiderRunsToTheEndsOfItsVineThroughWalls) {
  paint(4, 3, 4, 6, VINE);  // a vine from y 48 to 111 ...
  info[5].flags = 0x4002;   // ... with a solid piece of vine at row 5
  paint(4, 5, 4, 5, 5);
  const s16 v = place(VINECLIMB, 64, 96);
  std::vector<s16> ys;
  for (int t = 0; t < 60; ++t) {
    update(v);
    ys.push_back(objs[v].y);
  }
  const s16 lowest = *std::max_element(ys.begin(), ys.end());
  const s16 highest = *std::min_element(ys.begin(), ys.end());
  EXPECT_EQ(lowest, 110);   // one step further would cover only the air below the vine
  EXPECT_EQ(highest, 42);   // and here only the air above it
  EXPECT_EQ(ys[0], 98);
  EXPECT_EQ(frame(v), (60 % 8) / 2);
}

struct KnockOff {
  const char* what;
  bool wall_left, wall_right, safe;
  s16 x, stat;  // where she ends and her state
  s16 health;
};

TEST_F(Hazards, VineSpiderKnocksThePlayerOffHerVineAndBites) {
  const KnockOff cases[] = {
      {"open on both sides", false, false, false, 56, 0, 5},
      {"a wall on the left", true, false, false, 72, 0, 5},
      {"walls on both sides", true, true, false, 64, 0, 5},
      {"rising at a checkpoint", false, false, true, 64, 4, 6},
  };
  stateinfo[4] |= ST_SAFE;
  for (const KnockOff& c : cases) {
    SCOPED_TRACE(c.what);
    initobjs();
    pl.health = 6;
    paint(0, 0, 20, 9, AIR);
    if (c.wall_left) paint(3, 2, 3, 5, WALL);
    if (c.wall_right) paint(5, 2, 5, 5, WALL);
    objs[0].x = 64;
    objs[0].y = 48;
    objs[0].stat = c.safe ? 4 : 3;
    objs[0].substat = 1;
    const s16 v = place(VINECLIMB, 64, 64);
    sendmsg(v, MSG_TOUCH, 0);
    EXPECT_EQ(objs[0].x, c.x);
    EXPECT_EQ(objs[0].stat, c.stat);
    EXPECT_EQ(pl.health, c.health);
  }
}

// --- the trigger-worked kinds ---

struct Answer {
  s8 kind;
  s16 msg;
  // After the message and 24 ticks:
  s16 stat, xd;
  bool moved;
};

TEST_F(Hazards, TriggeredKindsAnswerMessagesThreeFourAndFive) {
  const Answer cases[] = {
      {LUMA, MSG_TRIGGER, 1, 0, true},   {LUMA, MSG_TRIGOFF, 0, 0, false},
      {LUMA, MSG_TRIGON, 0, 0, false},   {KNIGHT, MSG_TRIGGER, 0, 0, true},
      {KNIGHT, MSG_TRIGOFF, 0, 0, false}, {KNIGHT, MSG_TRIGON, 1, 6, true},
      {SKULL, MSG_TRIGGER, 1, 0, true},  {SKULL, MSG_TRIGOFF, 0, 0, false},
      {SKULL, MSG_TRIGON, 0, 0, false},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(::testing::Message() << kindname[c.kind] << " message " << c.msg);
    initobjs();
    EXPECT_NE(kindflags[c.kind] & KF_TRIGGER, 0);
    const s16 o = place(c.kind, 64, 40);
    objs[o].cnt = 7;  // the link number
    const s16 other = place(c.kind, 160, 40);
    objs[other].cnt = 8;
    const objtype before = objs[o];
    sendtrig(7, c.msg, 0);
    bool moved = false;
    for (int t = 0; t < 24; ++t) {
      ++gamecount;
      update(o);
      update(other);
      moved = moved || objs[o].y != before.y || objs[o].statcount != before.statcount;
    }
    EXPECT_EQ(objs[o].stat, c.stat);
    EXPECT_EQ(objs[o].xd, c.xd);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(objs[other].stat, 0) << "the message went to another link number";
    EXPECT_EQ(objs[other].y, 40);
    EXPECT_EQ(objs[other].statcount, 0);
  }
}

}  // namespace
}  // namespace rysa::critters
