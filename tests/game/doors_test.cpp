// Doors, map gates, falling gates and bridges: the trigger receivers that change the board.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/build.h"
#include "handler_fixture.h"
#include "shell/verdan_panels.h"

namespace rysa {
namespace {

using test::HandlerTest;

constexpr u16 AIR = 0, STONE = 32, BRICK = 34, PLANK = 50, PATH = 201, BARS = 163;

struct Doors : HandlerTest {
  // A door in the wall at cells (10, 5) and (10, 6), with a passage to its left.
  s16 d = 0;
  Doors() {
    for (int y = 3; y <= 8; ++y) bd[10][y] = BRICK;
    bd[10][5] = TILE_DOORTOP;
    bd[10][6] = TILE_DOORBOTTOM;
    bd[9][5] = AIR;
    bd[9][6] = 4;  // back wall
    d = add(DOOR, 160, 80);
    objs[d].cnt = 2;
  }
  void give(s16 item, int n) {
    for (int i = 0; i < n; ++i) addinv(item);
  }
};

TEST_F(Doors, KeyOpensTheDoorOnce) {
  give(INV_KEY, 2);
  sendtrig(2, MSG_TRIGGER, 0);
  EXPECT_EQ(objs[d].stat, 1);
  EXPECT_EQ(invcount(INV_KEY), 1);
  EXPECT_EQ(tile(10, 5), AIR);
  EXPECT_EQ(tile(10, 6), 4);
  EXPECT_STREQ(botmsg, "THE DOOR OPENS");
  EXPECT_EQ(botcol, 1);
  // Shown at once in both builds: the cells are marked for redraw.
  EXPECT_EQ(bd[10][5] & CELL_MARKS, CELL_MARKS);
  EXPECT_EQ(bd[10][6] & CELL_MARKS, CELL_MARKS);

  sendtrig(2, MSG_TRIGGER, 0);
  EXPECT_EQ(invcount(INV_KEY), 1) << "an opening door takes no second key";
}

TEST_F(Doors, OpeningDoorSlidesFor16TicksThenGoes) {
  give(INV_KEY, 1);
  sendtrig(2, MSG_TRIGGER, 0);
  for (s16 t = 2; t <= 17; ++t) {
    ASSERT_EQ(sendmsg(d, MSG_UPDATE, 0), 1);
    ASSERT_EQ(objs[d].stat, t);
  }
  EXPECT_EQ(objs[d].kind, KILLME);
}

TEST_F(Doors, ClosedDoorStaysStill) { EXPECT_EQ(sendmsg(d, MSG_UPDATE, 0), 0); }

TEST_F(Doors, LockedDoorHintsOnlyOnTheFirstAttempt) {
  sendtrig(2, MSG_TRIGGER, 0);
  EXPECT_STREQ(botmsg, "THE DOOR IS LOCKED");
  EXPECT_EQ(botcol, 2);
  EXPECT_EQ(objs[d].stat, 0);
  EXPECT_EQ(tile(10, 5), TILE_DOORTOP);
  botmsg[0] = 0;
  sendtrig(2, MSG_TRIGGER, 0);
  EXPECT_STREQ(botmsg, "");
  // A key found later opens it with a fresh trigger.
  give(INV_KEY, 1);
  sendtrig(2, MSG_TRIGGER, 0);
  EXPECT_EQ(objs[d].stat, 1);
}

TEST_F(Doors, OnlyTheToggleOpens) {
  give(INV_KEY, 1);
  sendtrig(2, MSG_TRIGOFF, 0);
  sendtrig(2, MSG_TRIGON, 0);
  EXPECT_EQ(objs[d].stat, 0);
  EXPECT_EQ(invcount(INV_KEY), 1);
}

TEST_F(Doors, MapGateOpensWithAGem) {
  bd[10][5] = TILE_MAPGATE;
  bd[11][5] = PATH;
  objs[d].xd = 1;
  sendtrig(2, MSG_TRIGGER, 0);
  EXPECT_STREQ(botmsg, "YOU NEED A GEM TO PASS");
  EXPECT_EQ(botcol, 1);
  EXPECT_EQ(tile(10, 5), TILE_MAPGATE);
  give(INV_KEY, 1);
  give(INV_GEM, 2);
  sendtrig(2, MSG_TRIGGER, 0);
  EXPECT_EQ(invcount(INV_GEM), 1);
  EXPECT_EQ(invcount(INV_KEY), 1) << "a gate takes a gem, never a key";
  EXPECT_EQ(tile(10, 5), PATH);
  EXPECT_EQ(bd[10][5] & CELL_MARKS, CELL_MARKS);
  EXPECT_EQ(objs[d].kind, KILLME);
  EXPECT_STREQ(botmsg, "THE GATE OPENS");
}

// Cells beside the board's edge read as open air and are never written.
TEST_F(Doors, AtTheBoardsEdge) {
  struct Case {
    const char* what;
    s16 x, y, xd, yd;
    u16 cell;  // at the door's own cell
    u16 after;
  };
  const Case cases[] = {
      {"door in the first column", 0, 80, 0, 0, TILE_DOORTOP, AIR},
      {"gate leading off the right edge", 127 * 16, 80, 1, 0, TILE_MAPGATE, AIR},
      {"gate leading off the top", 160, 0, 0, -1, TILE_MAPGATE, AIR},
      {"gate with a huge offset", 160, 80, 30000, 30000, TILE_MAPGATE, AIR},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    first_openmapdoor = first_opendoor = 1;
    const s16 o = add(DOOR, k.x, k.y);
    objs[o].xd = k.xd;
    objs[o].yd = k.yd;
    objs[o].cnt = 7;
    bd[k.x / 16][k.y / 16] = k.cell;
    give(INV_KEY, 1);
    give(INV_GEM, 1);
    sendtrig(7, MSG_TRIGGER, 0);
    EXPECT_EQ(tile(k.x / 16, k.y / 16), k.after);
    killobj(o);
    purgeobjs();
  }
}

struct FallingGate : HandlerTest {
  s16 g = 0;
  FallingGate() {
    bd[6][3] = BARS;     // the gate hangs below its bars
    fill_row(9, 0, 20, STONE);
    g = add(FALLDOOR, 96, 64);
    objs[g].cnt = 4;
  }
};

TEST_F(FallingGate, FallsGrowingItsBarsAndLandsOnTheFirstSolidCell) {
  bd[6][6] = PLANK;  // a one-way platform does not stop it
  EXPECT_EQ(sendmsg(g, MSG_UPDATE, 0), 0) << "hangs until triggered";
  sendtrig(4, MSG_TRIGGER, 0);
  EXPECT_EQ(objs[g].stat, 1);
  EXPECT_EQ(objs[g].cnt, BARS);
  int ticks = 0;
  while (objs[g].kind == FALLDOOR && ticks < 100) {
    const s16 y = objs[g].y;
    EXPECT_EQ(sendmsg(g, MSG_UPDATE, 0), 1);
    if (objs[g].kind == FALLDOOR) {
      EXPECT_EQ(objs[g].y, y + 4);
    }
    ++ticks;
  }
  EXPECT_EQ(ticks, 17) << "4 pixels a tick from row 4 to row 8, then the landing";
  for (int y = 3; y <= 8; ++y) EXPECT_EQ(tile(6, y), BARS) << "row " << y;
  EXPECT_EQ(bd[6][8] & CELL_MARKS, CELL_MARKS);
  EXPECT_EQ(tile(6, 9), STONE);
}

TEST_F(FallingGate, AtTheTopRowTakesOpenAir) {
  objs[g].y = 0;
  bd[6][1] = STONE;
  sendtrig(4, MSG_TRIGGER, 0);
  EXPECT_EQ(objs[g].cnt, AIR);
  sendmsg(g, MSG_UPDATE, 0);
  EXPECT_EQ(objs[g].kind, KILLME);
  EXPECT_EQ(tile(6, 0), AIR);
}

struct Bridges : HandlerTest {
  // A chasm in row 10 from column 5 to 9 between stone banks; air above and below.
  Bridges() {
    fill_row(10, 0, 4, STONE);
    fill_row(10, 10, 20, STONE);
  }
  s16 builder(s16 x, s16 y, s16 xd, s16 yd, s16 cnt = 5) {
    const s16 b = add(BRIDGER, s16(16 * x), s16(16 * y));
    objs[b].xd = xd;
    objs[b].yd = yd;
    objs[b].cnt = cnt;
    return b;
  }
  static std::string row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += tile(x, y) == TILE_BRIDGE ? '=' : tile(x, y) == AIR ? '.' : '#';
    return s;
  }
};

TEST_F(Bridges, BuildRemoveAndToggle) {
  builder(5, 10, 1, 0);
  sendtrig(5, MSG_TRIGON, 0);
  EXPECT_EQ(row(10, 3, 11), "##=====##");
  EXPECT_EQ(bd[7][10] & CELL_MARKS, CELL_MARKS) << "shown at once in both builds";
  sendtrig(5, MSG_TRIGON, 0);
  EXPECT_EQ(row(10, 3, 11), "##=====##") << "built twice is the same bridge";
  sendtrig(5, MSG_TRIGOFF, 0);
  EXPECT_EQ(row(10, 3, 11), "##.....##");
  sendtrig(5, MSG_TRIGGER, 0);
  EXPECT_EQ(row(10, 3, 11), "##=====##");
  sendtrig(5, MSG_TRIGGER, 0);
  EXPECT_EQ(row(10, 3, 11), "##.....##");
}

TEST_F(Bridges, RemovedBridgeTakesTheOpenTileBesideIt) {
  struct Case {
    const char* what;
    u16 above, below;
    u16 left;
  };
  const Case cases[] = {
      {"air on both sides", AIR, AIR, AIR},
      {"the side below wins when both qualify", 1, 2, 2},
      {"only the side above is open", 3, STONE, 3},
      {"no open side: tile 0", STONE, PLANK, AIR},
  };
  builder(5, 10, 1, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    bd[5][9] = k.above;
    bd[5][11] = k.below;
    sendtrig(5, MSG_TRIGON, 0);
    sendtrig(5, MSG_TRIGOFF, 0);
    EXPECT_EQ(tile(5, 10), k.left);
    EXPECT_EQ(tile(9, 10), k.left);
  }
}

TEST_F(Bridges, VerticalBridgeIsALadder) {
  fill_row(4, 0, 20, STONE);
  builder(2, 5, 0, 1);
  sendtrig(5, MSG_TRIGGER, 0);
  for (int y = 5; y <= 9; ++y) EXPECT_EQ(tile(2, y), TILE_VBRIDGE) << "row " << y;
  EXPECT_EQ(tile(2, 10), STONE);
}

TEST_F(Bridges, PadSenderIsRemovedBySomeTriggersOnly) {
  builder(5, 10, 1, 0);
  const s16 pad = add(PAD, 0, 0);
  const s16 sw = add(SWITCH, 0, 0);
  sendtrig(5, MSG_TRIGON, pad);
  EXPECT_EQ(objs[pad].kind, PAD) << "only a toggle removes the pad";
  sendtrig(5, MSG_TRIGGER, sw);
  EXPECT_EQ(objs[sw].kind, SWITCH);
  sendtrig(5, MSG_TRIGGER, pad);
  EXPECT_EQ(objs[pad].kind, KILLME);
}

// The walk ends at the board's edge and at the first cell that differs; a builder without a
// direction changes only its start cell; one whose bridge already stands changes nothing.
TEST_F(Bridges, WalkAlwaysEnds) {
  struct Case {
    const char* what;
    s16 x, y, xd, yd, msg;
    int changed;
  };
  const Case cases[] = {
      {"to the right edge", 120, 30, 1, 0, MSG_TRIGON, 8},
      {"to the left edge", 3, 30, -1, 0, MSG_TRIGON, 4},
      {"to the bottom edge", 7, 60, 0, 1, MSG_TRIGON, 4},
      {"a long stride", 7, 30, 50, 0, MSG_TRIGON, 3},
      {"no direction", 7, 30, 0, 0, MSG_TRIGON, 1},
      {"no direction, bridge standing", 7, 31, 0, 0, MSG_TRIGON, 0},
      // Across no direction the open tile beside it is the bridge itself.
      {"no direction, removal", 7, 32, 0, 0, MSG_TRIGOFF, 0},
      {"a huge direction", 7, 33, 32767, -32768, MSG_TRIGON, 1},
  };
  bd[7][31] = TILE_VBRIDGE;
  bd[7][32] = TILE_VBRIDGE;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    u16 before[BOARD_XS][BOARD_YS];
    std::memcpy(before, bd, sizeof bd);
    const s16 b = builder(k.x, k.y, k.xd, k.yd, 9);
    sendtrig(9, k.msg, 0);
    int changed = 0;
    for (int x = 0; x < BOARD_XS; ++x)
      for (int y = 0; y < BOARD_YS; ++y) changed += (before[x][y] & CELL_TILE) != tile(x, y);
    EXPECT_EQ(changed, k.changed);
    killobj(b);
    purgeobjs();
  }
}

// Board writes of the devices carry redraw marks in both builds (the WORX build's writes
// alone would leave a new bridge solid but unseen until something else redrew its cells);
// the tile routine's own writes follow each build's rule and are marked by the tick.
TEST_F(Bridges, DeviceWritesAreMarkedInBothBuildsTileWritesPerBuild) {
  builder(5, 10, 1, 0);
  sendtrig(5, MSG_TRIGON, 0);
  for (int x = 5; x <= 9; ++x) EXPECT_EQ(bd[x][10], TILE_BRIDGE | CELL_MARKS);

  bd[2][2] = 390;
  gamecount = 4;
  msg_block(2, 2, 2);
  EXPECT_EQ(bd[2][2], build.board_writes_mark_cells ? (391 | CELL_MARKS) : 391);
  bd[2][2] = 390;
  gamecount = 3;
  updbkgnd();  // the tick's pass at gamecount 4
  EXPECT_EQ(bd[2][2], 390) << "phase 3: no step";
  gamecount = 4;
  updbkgnd();
  EXPECT_EQ(bd[2][2], 391 | CELL_MARKS);
}

}  // namespace
}  // namespace rysa
