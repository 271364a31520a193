// Segmented crawlers and the track runner, tick by tick: the snake shrinking hit by hit, the
// crocodile that dies only when hit from behind, and the runner's turns along its track.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/creature_fixture.h"

namespace rysa::critters {
namespace {

constexpr s16 SNAKE_TABLE = 0x0F00;
constexpr s16 CROC_TABLE = 0x2700;

// A long floor along row 10 (y 160).
class Crawlers : public Creatures {
 protected:
  static constexpr s16 FLOOR_Y = 160;
  Crawlers() { paint(0, 10, 100, 10, WALL); }
  static s16 crawler(s8 kind, s16 x, s16 xd) { return place(kind, x, s16(FLOOR_Y - kindyl[kind]), xd); }
  // A counted hit by a thrown knife, then the grace ticks run out.
  static void hit_and_wait(s16 o) {
    sendmsg(o, MSG_TOUCH, place(KNIFE, objs[o].x, objs[o].y));
    for (int t = 0; t < 16 && objs[o].kind != KILLME; ++t) update(o);
  }
};

// --- snake ---

TEST_F(Crawlers, SnakeLosesASegmentWithEachCountedHitAndDiesAtTheFifth) {
  const s16 s = crawler(SNAKE, 400, 2);
  EXPECT_EQ(look(s).size(), 6u);  // head, four segments, tail
  struct Row {
    s16 xl;
    size_t shapes;
  };
  const Row after[] = {{48, 5}, {40, 4}, {32, 3}, {24, 2}};
  for (const Row& r : after) {
    hit_and_wait(s);
    ASSERT_EQ(objs[s].kind, SNAKE);
    EXPECT_EQ(objs[s].xl, r.xl);
    EXPECT_EQ(look(s).size(), r.shapes);
  }
  EXPECT_EQ(pl.score, 0);
  hit_and_wait(s);
  EXPECT_EQ(objs[s].kind, KILLME);
  EXPECT_EQ(pl.score, 35);
  EXPECT_EQ(count(SCORE), 1);
}

// A counted hit that leaves the snake alive hisses; one that kills it, or one in its grace, is
// silent.
TEST_F(Crawlers, Sounds) {
  auto knife_on = [](s16 o) { sendmsg(o, MSG_TOUCH, place(KNIFE, objs[o].x, objs[o].y)); };
  expect_sounds({
      {"snake hit", [&] { knife_on(crawler(SNAKE, 400, 2)); }, {{3, 31}}},
      {"snake hit twice at once", [&] { const s16 s = crawler(SNAKE, 400, 2); knife_on(s); knife_on(s); }, {{3, 31}}},
      {"snake of 24 hit", [&] { const s16 s = crawler(SNAKE, 400, 2); objs[s].xl = 24; knife_on(s); }, {}},
      {"crocodile hit", [&] { knife_on(crawler(CROC, 400, 2)); }, {}},
  });
}

TEST_F(Crawlers, SnakeHitDuringItsGraceKeepsItsLength) {
  const s16 s = crawler(SNAKE, 400, 2);
  sendmsg(s, MSG_TOUCH, place(KNIFE, 400, 144));
  EXPECT_EQ(objs[s].xl, 48);
  EXPECT_EQ(objs[s].stat, 16);
  for (int t = 0; t < 15; ++t) {
    update(s);
    sendmsg(s, MSG_TOUCH, place(FISHBULLET, 400, 144));
    EXPECT_EQ(objs[s].xl, 48) << "tick " << t;
  }
  update(s);  // the sixteenth tick ends the grace
  sendmsg(s, MSG_TOUCH, place(FIREBULLET, 400, 144));
  EXPECT_EQ(objs[s].xl, 40);
  sendmsg(s, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 5);
  update(s);
  sendmsg(s, MSG_TOUCH, place(TOKEN, 400, 144));  // not a missile
  EXPECT_EQ(objs[s].xl, 40);
}

// A grace counter read from a board outside 0 to 16 is brought into range at the first update:
// a negative one would never run out, a huge one would last for minutes.
TEST_F(Crawlers, AGraceFromABoardOutsideItsRangeEndsInTime) {
  for (s8 kind : {SNAKE, CROC}) {
    for (s16 grace : {s16(-1), s16(-32768), s16(17), s16(32767)}) {
      SCOPED_TRACE(testing::Message() << kindname[kind] << " grace " << grace);
      initobjs();
      const s16 c = crawler(kind, 400, 2);
      objs[c].stat = grace;
      for (int t = 0; t < 16; ++t) update(c);
      EXPECT_EQ(objs[c].stat, 0);
    }
  }
}

struct SnakeLook {
  s16 xd, xl, cnt;
  std::vector<Drawn> shapes;  // x, y relative to the snake at (200, 144)
};

TEST_F(Crawlers, SnakeIsDrawnHeadFirstThenItsSegmentsThenItsTail) {
  const SnakeLook cases[] = {
      {2, 56, 0, {{0, 40, 0}, {3, 8, 12}, {3, 16, 12}, {3, 24, 12}, {3, 32, 12}, {7, 0, 12}}},
      {-2, 56, 0, {{9, 0, 0}, {3, 16, 12}, {3, 24, 12}, {3, 32, 12}, {3, 40, 12}, {12, 48, 12}}},
      {2, 32, 3, {{2, 16, 0}, {6, 8, 12}, {8, 0, 12}}},
      {-2, 32, 1, {{10, 0, 0}, {5, 16, 12}, {12, 24, 12}}},
      {2, 24, 2, {{0, 8, 0}, {8, 0, 12}}},
      {0, 24, 0, {{9, 0, 0}, {12, 16, 12}}},  // standing still it faces left
  };
  for (const SnakeLook& c : cases) {
    SCOPED_TRACE(::testing::Message() << "xd " << c.xd << " xl " << c.xl << " cnt " << c.cnt);
    initobjs();
    const s16 s = place(SNAKE, 200, 144, c.xd);
    objs[s].xl = c.xl;
    objs[s].cnt = c.cnt;
    std::vector<Drawn> want;
    for (const Drawn& d : c.shapes) want.push_back({s16(SNAKE_TABLE + d.code), s16(200 + d.x), s16(144 + d.y)});
    EXPECT_EQ(look(s), want);
  }
}

TEST_F(Crawlers, SnakeCrawlsAlongTheFloorAndTurnsAtItsEnd) {
  const s16 s = crawler(SNAKE, 1540, 4);  // the floor ends at x 1616
  std::vector<s16> xs;
  for (int t = 0; t < 8; ++t) {
    update(s);
    xs.push_back(objs[s].x);
  }
  EXPECT_EQ(xs, (std::vector<s16>{1544, 1548, 1552, 1556, 1560, 1560, 1556, 1552}));
  EXPECT_EQ(objs[s].cnt, 0);
}

// --- crocodile ---

struct CrocHit {
  const char* what;
  s16 xd, player_x;
  bool dies;
};

TEST_F(Crawlers, CrocodileDiesOnlyWhenHitFromBehind) {
  const CrocHit cases[] = {
      {"heading right toward her", 2, 500, false},
      {"heading left toward her", -2, 100, false},
      {"heading right away from her", 2, 100, true},
      {"heading left away from her", -2, 500, true},
      {"straight above her", 2, 300, true},
      {"straight above her, heading left", -2, 300, true},
  };
  for (const CrocHit& c : cases) {
    SCOPED_TRACE(c.what);
    initobjs();
    pl.score = 0;
    objs[0].x = c.player_x;
    const s16 k = crawler(CROC, 300, c.xd);
    sendmsg(k, MSG_TOUCH, place(FISHBULLET, 300, 152));
    EXPECT_EQ(objs[k].kind == KILLME, c.dies);
    EXPECT_EQ(pl.score, c.dies ? 3 : 0);
    EXPECT_EQ(count(SCORE), c.dies ? 1 : 0);
    if (!c.dies) {
      EXPECT_EQ(objs[k].xd, -c.xd);  // turned back
      EXPECT_EQ(objs[k].stat, 16);
    }
  }
}

TEST_F(Crawlers, CrocodileTurnedBackIgnoresHitsUntilItsGraceEnds) {
  objs[0].x = 600;
  const s16 k = crawler(CROC, 300, 2);
  sendmsg(k, MSG_TOUCH, place(FISHBULLET, 300, 152));  // in the face: it turns away
  EXPECT_EQ(objs[k].xd, -2);
  for (int t = 0; t < 15; ++t) {
    update(k);
    sendmsg(k, MSG_TOUCH, place(FISHBULLET, 300, 152));  // from behind, but in its grace
    EXPECT_EQ(objs[k].kind, CROC) << "tick " << t;
  }
  update(k);
  sendmsg(k, MSG_TOUCH, place(FISHBULLET, 300, 152));
  EXPECT_EQ(objs[k].kind, KILLME);
  EXPECT_EQ(pl.score, 3);
}

TEST_F(Crawlers, CrocodileIsDrawnHeadFirstFacingItsWay) {
  const s16 k = place(CROC, 200, 152, 2);
  objs[k].cnt = 1;
  EXPECT_EQ(look(k), (std::vector<Drawn>{{CROC_TABLE + 5, 232, 152}, {CROC_TABLE + 1, 200, 152}}));
  objs[k].xd = -2;
  objs[k].cnt = 3;
  EXPECT_EQ(look(k), (std::vector<Drawn>{{CROC_TABLE + 15, 200, 152}, {CROC_TABLE + 11, 232, 152}}));
  update(k);
  EXPECT_EQ(objs[k].cnt, 0);
  EXPECT_EQ(objs[k].x, 198);
  sendmsg(k, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 5);
}

// The whole update tick, with her missiles' own behaviour: a fish's shot from behind kills a
// crocodile and one in its face turns it; a thrown knife kills it either way, before the
// crocodile's own reaction is reached; a spinning blade kills the snake outright.
struct Shot {
  const char* what;
  s8 missile;
  s16 croc_xd;  // the player is on the left
  s16 from_x, missile_xd;
  bool dies;
};

TEST_F(Crawlers, MissilesInFlightMeetTheCrawlers) {
  const Shot cases[] = {
      {"a fish's shot from behind", FISHBULLET, 2, 236, -4, true},
      {"a fish's shot in the face", FISHBULLET, -2, 236, -4, false},
      {"a knife in the face", KNIFE, -2, 236, -6, true},
      {"a knife from behind", KNIFE, 2, 236, -6, true},
  };
  for (const Shot& c : cases) {
    SCOPED_TRACE(c.what);
    initobjs();
    pl.score = 0;
    objs[0].x = 16;
    objs[0].y = 128;
    const s16 k = crawler(CROC, 160, c.croc_xd);
    const s16 m = place(c.missile, c.from_x, 150, c.missile_xd);
    if (c.missile == KNIFE) objs[m].statcount = 1;  // in flight
    for (int t = 0; t < 12 && objs[k].kind == CROC && objs[k].stat == 0; ++t) {
      updobjs(1);
      purgeobjs();
    }
    if (c.dies) {
      EXPECT_EQ(countobj(CROC), 0);
      EXPECT_EQ(pl.score, 3);
    } else {
      ASSERT_EQ(objs[k].kind, CROC);
      EXPECT_EQ(objs[k].stat, 16);
      EXPECT_GT(objs[k].xd, 0) << "turned away from her";
      EXPECT_EQ(pl.score, 0);
    }
  }
}

TEST_F(Crawlers, SpinningBladeKillsTheSnakeOutright) {
  objs[0].x = 16;
  objs[0].y = 128;
  crawler(SNAKE, 160, 2);
  place(SPINBLAD, 200, 144);
  for (int t = 0; t < 4 && countobj(SNAKE) != 0; ++t) {
    updobjs(1);
    purgeobjs();
  }
  EXPECT_EQ(countobj(SNAKE), 0);
  EXPECT_EQ(pl.score, 35);
}

// --- track runner ---

// A track of tile 6 in open air, cells (column, row):
//
//   row 2   T T T T T T T T T         columns 0 to 8; the row begins at the board's edge
//   row 3                   T
//   row 4                   T         column 8 runs down from row 2 to row 6
//   row 5                   T
//   row 6           T T T T T T T T T  columns 4 to 12
//   and a single cell at column 20, row 10
class Track : public Creatures {
 protected:
  static constexpr u16 TRACK = 6;
  Track() {
    info[TRACK].flags = info[AIR].flags;
    paint(0, 2, 8, 2, TRACK);
    paint(8, 2, 8, 6, TRACK);
    paint(4, 6, 12, 6, TRACK);
    paint(20, 10, 20, 10, TRACK);  // a single cell of track
    paint(125, 30, 127, 30, TRACK);  // runs into the last column
    paint(30, 61, 30, 63, TRACK);    // and into the last row
  }
  static s16 runner(int col, int row, s16 speed, s16 xd = 0, s16 yd = 0) {
    const s16 p = place(PAC, s16(col * 16), s16(row * 16), xd, yd);
    objs[p].cnt = speed;
    return p;
  }
  struct Cell {
    int col, row;
    bool operator==(const Cell&) const = default;
  };
  static Cell cell(s16 p) { return {objs[p].x / 16, objs[p].y / 16}; }
};

struct Turn {
  const char* what;
  int col, row;  // where it stands
  s16 xd, yd;    // its velocity coming there
  u32 state;     // the generator before the tick
  s16 want_xd, want_yd;
  int draws;
};

TEST_F(Track, RunnerTurnsOnlyWhereTheTrackBendsTakingItsDrawsInOrder) {
  const Turn cases[] = {
      {"straight on", 4, 2, 16, 0, 1, 16, 0, 0},
      {"a bend, first try", 8, 2, 16, 0, 4, 0, 16, 1},    // R(2) = 1: a quarter turn down
      {"a bend, second try", 8, 2, 16, 0, 1, 0, 16, 1},   // R(2) = 0: up is off the track
      {"a fork, left", 8, 6, 0, 16, 1, -16, 0, 1},        // R(2) = 0
      {"a fork, right", 8, 6, 0, 16, 4, 16, 0, 1},        // R(2) = 1
      {"a dead end", 12, 6, 16, 0, 1, -16, 0, 1},
      {"the board's edge", 0, 2, -16, 0, 4, 16, 0, 1},
      {"standing, R(2) = 0: right", 2, 2, 0, 0, 1, 16, 0, 1},
      {"standing, R(2) = 1: down, off the track, then a turn", 2, 2, 0, 0, 4, 16, 0, 2},
      {"standing on a single cell", 20, 10, 0, 0, 1, 0, 0, 2},
      // No object stands in the last column or row: there the track counts as ended.
      {"the last column", 126, 30, 16, 0, 1, -16, 0, 1},
      {"the last row", 30, 62, 0, 16, 1, 0, -16, 1},
  };
  for (const Turn& c : cases) {
    SCOPED_TRACE(c.what);
    initobjs();
    const s16 p = runner(c.col, c.row, 16, c.xd, c.yd);
    rnd_set(c.state);
    update(p);
    EXPECT_EQ(objs[p].xd, c.want_xd);
    EXPECT_EQ(objs[p].yd, c.want_yd);
    EXPECT_EQ(rnd_state, rnd_after(c.state, c.draws));
  }
}

TEST_F(Track, RunnerFollowsItsTrackCellByCell) {
  const s16 p = runner(5, 2, 4, 4, 0);
  rnd_set(4);  // at the fork: right
  std::vector<Cell> cells;
  for (int t = 0; t < 60; ++t) {
    update(p);
    if (objs[p].x % 16 == 0 && objs[p].y % 16 == 0) cells.push_back(cell(p));
  }
  const std::vector<Cell> want = {{6, 2}, {7, 2}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 6}, {9, 6},
                                  {10, 6}, {11, 6}, {12, 6}, {11, 6}, {10, 6}, {9, 6}, {8, 6}};
  EXPECT_EQ(cells, want);
}

TEST_F(Track, RunnerWithSpeedZeroNeverMoves) {
  const s16 p = runner(2, 2, 0);
  for (int t = 0; t < 10; ++t) update(p);
  EXPECT_EQ(cell(p), (Cell{2, 2}));
  EXPECT_EQ(objs[p].x, 32);
}

TEST_F(Track, RunnerFramesFollowItsVelocity) {
  const s16 p = runner(2, 2, 4);
  struct Row {
    s16 xd, yd;
    int frame;
  };
  for (const Row& r : {Row{4, 0, 0}, Row{-4, 0, 1}, Row{0, -4, 2}, Row{0, 4, 3}, Row{0, 0, 0}, Row{-4, 4, 1}}) {
    objs[p].xd = r.xd;
    objs[p].yd = r.yd;
    EXPECT_EQ(frame(p), r.frame) << r.xd << ", " << r.yd;
  }
}

TEST_F(Track, RunnerIsRemovedByTheBirdsShotAlone) {
  const s16 p = runner(2, 2, 4);
  for (s8 missile : {KNIFE, FISHBULLET, TOKEN}) sendmsg(p, MSG_TOUCH, place(missile, 32, 32));
  EXPECT_EQ(objs[p].kind, PAC);
  sendmsg(p, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 5);
  sendmsg(p, MSG_TOUCH, place(FIREBULLET, 32, 32));
  EXPECT_EQ(objs[p].kind, KILLME);
  EXPECT_EQ(pl.score, 0);
  EXPECT_EQ(count(SCORE), 0);
}

}  // namespace
}  // namespace rysa::critters
