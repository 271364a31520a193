// Movement and collision against the board's tile flags.
#include <gtest/gtest.h>

#include <memory>

#include "game/build.h"
#include "game/gamectrl.h"
#include "pc/machine.h"
#include "shell/verdan.h"
#include "world/rinfo.h"
#include "world/rman.h"

namespace rysa {
namespace {

// Checks how objects move over the board by painting tiles with known flags and then calling the
// movement routines on object 0 or on an object added for the test. Positions are in pixels and
// cells are 16 pixels square, so a cell index is the pixel position divided by 16. The board, the
// tile table, the objects and the viewport pointer are globals: the fixture sets them up before
// each test, and tests that loop over cases repaint whatever the previous case changed. Most
// results are the flag bits common to the covered cells, or a code for the part of a move that
// succeeded.
enum : u16 { AIR = 0, WALL = 1, LEDGE = 2, VINE = 3, WATER = 4, PATH = 5, BREAKABLE = 167 };

// Starts every test with an all-air board and an object table holding just object 0, which is 16
// by 32 pixels.
class WorldMove : public ::testing::Test {
 protected:
  WorldMove() {
    // The default record is solid, and BREAKABLE relies on it, having no line of its own below. In
    // these flags bit 1 means passable, bit 2 no floor and bit 4 no vine.
    for (auto& rec : info) rec = {0x4700, 0x4006, ""};
    info[AIR].flags = 0x4007;
    info[WALL].flags = 0x4006;
    info[LEDGE].flags = 0x4005;  // passable with a floor: one-way platform
    info[VINE].flags = 0x4003;
    info[WATER].flags = 0x2007;
    info[PATH].flags = 0x4207;
    for (auto& column : bd) {
      for (u16& cell : column) cell = AIR;
    }
    // The kind tables come before any place call, because addobj takes an object's size from them.
    initobjinfo();
    initobjs();
    saved_vp_ = gamevp;
    gamevp = &vp_;
  }
  // vp_ dies with the fixture, so the global pointer must not keep its address.
  ~WorldMove() override { gamevp = saved_vp_; }

  // Both corners are included and nothing is clipped, so callers stay within columns 0 to 127 and
  // rows 0 to 63.
  static void paint(int c0, int r0, int c1, int r1, u16 tile) {
    for (int c = c0; c <= c1; ++c) {
      for (int r = r0; r <= r1; ++r) bd[c][r] = tile;
    }
  }
  static s16 place(s16 kind, s16 x, s16 y) { return addobj(kind, x, y); }

  pc::Machine machine_;
  vptype vp_;
  vptype* saved_vp_ = nullptr;
};

TEST_F(WorldMove, CandoWithOneWayPlatform) {
  struct Case {
    const char* what;
    int ledge_row;
    s16 y, yl;  // the object's present position and height; PLAYER's kind height is 32
    s16 to_y;
    s16 mask;
    s16 want;
  };
  // In the first case the feet are at 128 + 32 = 160, the top of row 10, and moving to 136 enters
  // that row from above, so its floor clears bit 2 and leaves 1. A ledge in row 9 is already
  // overlapped and does not count. For the crouched object the kind height puts the feet at 144 +
  // 32 = 176, so row 10 counts as already covered.
  const Case cases[] = {
      {"moving down into a ledge below the feet", 10, 128, 32, 136, 3, 1},
      {"moving up with the ledge in rows already overlapped", 9, 128, 32, 120, 3, 3},
      {"ledge beside the body moving down", 9, 128, 32, 136, 3, 3},
      {"mask 1 ignores the floor", 10, 128, 32, 136, 1, 1},
      // The platform row is measured with the kind's height, not the present one.
      {"crouched object falls through a ledge its kind height covers", 10, 144, 16, 152, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paint(0, 0, 127, 63, AIR);
    paint(0, c.ledge_row, 127, c.ledge_row, LEDGE);
    objs[0].y = c.y;
    objs[0].yl = c.yl;
    EXPECT_EQ(cando(0, 32, c.to_y, c.mask), c.want);
  }
}

TEST_F(WorldMove, CandoAndObjdoCombineEveryCoveredCell) {
  // cando keeps a mask bit only if every covered cell has it. The vine's flags 0x4003 lack bit 4,
  // so touching one vine cell is enough to lose it.
  objs[0].x = 64;
  objs[0].y = 64;
  paint(4, 4, 4, 5, VINE);
  EXPECT_EQ(cando(0, 64, 64, 4), 0);    // a vine is covered
  EXPECT_EQ(cando(0, 72, 64, 4), 0);    // half on the vine still covers it
  EXPECT_EQ(cando(0, 96, 64, 4), 4);
  paint(10, 4, 10, 4, WALL);
  EXPECT_EQ(cando(0, 152, 64, 1), 0);   // one solid cell of six blocks
  EXPECT_EQ(cando(0, 144, 64, 1), 1);   // right edge exactly at the wall: not covered
  paint(20, 2, 21, 3, PATH);
  EXPECT_EQ(cando(0, 320, 32, 0x200), 0x200);
  // Pixels 344 to 359 cover columns 21 and 22, and the air in column 22 has no path bit.
  EXPECT_EQ(cando(0, 344, 32, 0x200), 0);
  paint(30, 2, 30, 3, WATER);
  EXPECT_EQ(objdo(0, 480, 32, 0x2001), 0x2001);
  // Four pixels further right the object also covers column 31, whose air lacks 0x2000, so only
  // bit 1 is left.
  EXPECT_EQ(objdo(0, 484, 32, 0x2001), 1);
}

// Cells outside the board are never read; they count as solid ground.
TEST_F(WorldMove, CellsBeyondTheBoardAreSolid) {
  objs[0].x = 0;
  objs[0].y = 0;
  EXPECT_EQ(cando(0, -8, 0, 1), 0);
  EXPECT_EQ(cando(0, 0, -8, 1), 0);
  // 2040 + 16 passes the board's width of 2048 pixels, and 1000 + 32 below passes its height of
  // 1024.
  EXPECT_EQ(cando(0, 2040, 0, 1), 0);
  EXPECT_EQ(cando(0, 0, 1000, 1), 0);
  EXPECT_EQ(cando(0, 0, 0, 1), 1);
  EXPECT_EQ(cando(0, -32768, -32768, 1), 0);
  objs[0].xl = 32767;  // a damaged size still reads no cell outside the board
  EXPECT_EQ(cando(0, 0, 0, 1), 0);
}

TEST_F(WorldMove, CandoOfAnEmptyRectangleIsTheMask) {
  const s16 o = place(BRIDGER, 64, 64);  // 0 by 0
  paint(4, 4, 4, 4, WALL);
  // No cell is covered, so nothing clears a bit, even with a wall at that position.
  EXPECT_EQ(cando(o, 64, 64, 3), 3);
}

TEST_F(WorldMove, TrymoveFallsBackToOneAxis) {
  struct Case {
    const char* what;
    void (*setup)();
    s16 from_x, from_y, to_x, to_y;
    // The result is 1 for the whole move, 2 for the vertical part alone, 4 for the sideways part
    // alone and 0 for no move.
    s16 want;
    s16 at_x, at_y;
  };
  const Case cases[] = {
      {"free move", [] {}, 32, 128, 40, 136, 1, 40, 136},
      {"down-right into a floor moves sideways", [] { paint(0, 10, 127, 10, WALL); }, 32, 128,
       40, 136, 4, 40, 128},
      {"down-right onto a ledge moves sideways", [] { paint(0, 10, 127, 10, LEDGE); }, 32, 128,
       40, 136, 4, 40, 128},
      {"into a wall with open space below falls", [] { paint(4, 0, 4, 9, WALL); }, 48, 128, 56,
       136, 2, 48, 136},
      {"up through a ledge", [] { paint(0, 7, 127, 7, LEDGE); }, 32, 128, 32, 120, 1, 32, 120},
      // The sideways fallback of a purely vertical move is a move to where it stands.
      {"up into a wall", [] { paint(0, 7, 127, 7, WALL); }, 32, 128, 32, 120, 4, 32, 128},
      {"walled in", [] { paint(0, 0, 127, 63, WALL); }, 32, 128, 40, 136, 0, 32, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the walls of the previous case before this one paints its own.
    paint(0, 0, 127, 63, AIR);
    c.setup();
    objs[0].x = c.from_x;
    objs[0].y = c.from_y;
    EXPECT_EQ(trymove(0, c.to_x, c.to_y), c.want);
    EXPECT_EQ(objs[0].x, c.at_x);
    EXPECT_EQ(objs[0].y, c.at_y);
  }
}

TEST_F(WorldMove, MoveobjKeepsTheObjectOnTheBoard) {
  struct Case {
    s16 x, y, at_x, at_y;
  };
  // The right edge stops at 2032 and the bottom at 1008, one cell short of the board's end: 2032 -
  // 16 = 2016 and 1008 - 32 = 976.
  const Case cases[] = {{2040, -5, 2016, 0}, {0, 1000, 0, 976}, {-32768, 32767, 0, 976},
                        {2016, 976, 2016, 976}};
  for (const Case& c : cases) {
    moveobj(0, c.x, c.y);  // 16 by 32
    EXPECT_EQ(objs[0].x, c.at_x) << c.x;
    EXPECT_EQ(objs[0].y, c.at_y) << c.y;
  }
}

TEST_F(WorldMove, JustmoveAndFishdo) {
  const s16 fish = place(RYSAFISH, 32, 32);  // 24 by 16
  // The water spans x 32 to 95. At 40 the fish ends at 63, but at 80 it would reach 103, so fishdo
  // refuses and leaves it in place.
  paint(2, 2, 5, 3, WATER);
  EXPECT_EQ(fishdo(fish, 40, 32), 1);
  EXPECT_EQ(objs[fish].x, 40);
  EXPECT_EQ(fishdo(fish, 80, 32), 0);  // reaches into air
  EXPECT_EQ(objs[fish].x, 40);
  paint(6, 2, 6, 3, WALL);
  EXPECT_EQ(justmove(fish, 80, 32), 0);
  // At 64 the fish ends at 87, short of the wall that starts at 96.
  EXPECT_EQ(justmove(fish, 64, 32), 1);
  EXPECT_EQ(objs[fish].x, 64);
}

TEST_F(WorldMove, StandfloorNeedsAFloorUnderTheWholeWidthOnACellBoundary) {
  struct Case {
    const char* what;
    u16 left, right;  // the tiles of row 10 under columns 2 and 3
    s16 dx, dy;
    s16 want;
  };
  const Case cases[] = {
      {"solid ground", WALL, WALL, 0, 0, 1},
      {"ledge is floor", LEDGE, LEDGE, 0, 0, 1},
      {"bottom between cells", WALL, WALL, 0, 4, 0},
      {"air", AIR, AIR, 0, 0, 0},
      {"half over air", WALL, AIR, 0, 0, 0},
      {"after the step back onto ground", AIR, WALL, 16, 0, 1},
  };
  // The bottom is at 144 + 16 = 160, the top of row 10. A dy of 4 puts it at 164, inside a cell,
  // where nothing counts as standing.
  const s16 o = place(BIGANT, 32, 144);  // 24 by 16: columns 2 and 3
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paint(2, 10, 2, 10, c.left);
    // Column 4 is painted too, because a dx of 16 moves the object over columns 3 and 4.
    paint(3, 10, 4, 10, c.right);
    EXPECT_EQ(standfloor(o, c.dx, c.dy), c.want);
  }
}

TEST_F(WorldMove, CrawlStopsAtTheLastPositionWithFloorUnderTheWholeWidth) {
  paint(0, 10, 5, 10, WALL);
  const s16 o = place(INCHWORM, 48, 152);  // 16 by 8, feet on row 10
  // The floor ends at pixel 95, so the last full footing is x = 80, reached in (80 - 48) / 4 = 8
  // steps. The limit of 100 ends the loop should crawl never refuse.
  int steps = 0;
  while (crawl(o, 4, 0) == 1 && steps < 100) ++steps;
  EXPECT_EQ(objs[o].x, 80);
  EXPECT_EQ(steps, 8);
  paint(4, 9, 4, 9, WALL);
  EXPECT_EQ(crawl(o, -4, 0), 0);  // a wall in the way
  EXPECT_EQ(objs[o].x, 80);
}

TEST_F(WorldMove, TrymoveyTakesTheControllerDirection) {
  struct Case {
    const char* what;
    void (*setup)();
    s16 want, xd, at_x, at_y;
  };
  const Case cases[] = {
      {"full move", [] {}, 1, 1, 56, 136},
      {"can only fall", [] { paint(4, 0, 4, 63, WALL); }, 1, 0, 48, 136},
      {"neither", [] { paint(0, 10, 127, 10, WALL); paint(4, 0, 4, 63, WALL); }, 0, 0, 48, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paint(0, 0, 127, 63, AIR);
    c.setup();
    objs[0].x = 48;
    objs[0].y = 128;
    // A value the controller cannot explain, so the result shows that xd was written: dx1 after a
    // full move, 0 otherwise. Unlike trymove, a fall alone also returns 1.
    objs[0].xd = 5;
    dx1 = 1;
    EXPECT_EQ(trymovey(0, 56, 136), c.want);
    EXPECT_EQ(objs[0].xd, c.xd);
    EXPECT_EQ(objs[0].x, c.at_x);
    EXPECT_EQ(objs[0].y, c.at_y);
  }
  dx1 = 0;
}

TEST_F(WorldMove, PointvectAlongTheDominantAxis) {
  struct Case {
    s16 dx, dy, speed, vx, vy;
  };
  // The longer axis gets the full speed and the other its share, cut toward zero: for (-40, -25)
  // at speed 4, 25 * 4 / 40 = 2.5 gives -2. Equal positions give no movement.
  const Case cases[] = {{40, 10, 4, 4, 1},  {-10, 30, 3, -1, 3}, {7, -7, 4, 4, -4},
                        {0, 0, 4, 0, 0},    {0, -5, 3, 0, -3},   {-9, 0, 4, -4, 0},
                        {-40, -25, 4, -4, -2}};
  const s16 b = place(APPLE, 500, 500);
  const s16 a = place(APPLE, 0, 0);
  for (const Case& c : cases) {
    objs[a].x = static_cast<s16>(500 + c.dx);
    objs[a].y = static_cast<s16>(500 + c.dy);
    s16 vx = 99, vy = 99;
    pointvect(a, b, &vx, &vy, c.speed);
    EXPECT_EQ(vx, c.vx) << c.dx << "," << c.dy;
    EXPECT_EQ(vy, c.vy) << c.dx << "," << c.dy;
  }
  // The last case left the two objects 40 and 25 apart, and vectdist adds the two distances.
  EXPECT_EQ(vectdist(a, b), 40 + 25);
}

TEST_F(WorldMove, SeekplayerGivesTheDirectionToThePlayer) {
  objs[0].x = 100;
  objs[0].y = 50;
  const s16 o = place(APPLE, 100, 80);
  s16 sx = 9, sy = 9;
  seekplayer(o, &sx, &sy);
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, -1);
  // The player is now 80 pixels to the right, but only the sign comes back.
  objs[o].x = 20;
  seekplayer(o, &sx, &sy);
  EXPECT_EQ(sx, 1);
}

TEST_F(WorldMove, OnscreenIncludesTouchingEdges) {
  vp_.originx = 100;
  vp_.originy = 50;
  vp_.width = 200;
  vp_.height = 100;
  const s16 o = place(GEM, 0, 60);  // 16 by 16
  struct Case {
    s16 x, y, want;
  };
  // The view spans x 100 to 300 and y 50 to 150. At x = 84 the right edge is 84 + 16 = 100 and
  // just touches; at 83 it does not.
  const Case cases[] = {{84, 60, 1}, {83, 60, 0}, {300, 60, 1}, {301, 60, 0},
                        {150, 34, 1}, {150, 33, 0}, {150, 150, 1}, {150, 151, 0}};
  for (const Case& c : cases) {
    objs[o].x = c.x;
    objs[o].y = c.y;
    EXPECT_EQ(onscreen(o), c.want) << c.x << "," << c.y;
  }
}

TEST_F(WorldMove, TrybreakwallBreaksEveryWallCellUnderTheWiderRectangle) {
  paint(5, 5, 6, 5, BREAKABLE);
  paint(7, 5, 7, 5, BREAKABLE);  // one pixel past the rectangle's reach
  const s16 o = place(GEM, 0, 0);  // 16 by 16
  // The object itself would cover only column 5. The wider rectangle also takes in column 6, and
  // the result counts the cells broken.
  EXPECT_EQ(trybreakwall(o, 80, 80), 2);
  const u16 cleared = build.board_writes_mark_cells ? 0xC000 : 0;
  EXPECT_EQ(bd[5][5], cleared);
  EXPECT_EQ(bd[6][5], cleared);
  EXPECT_EQ(bd[7][5], BREAKABLE);
  // One burst of 5 pieces, at the first cell broken.
  EXPECT_EQ(countobj(EXPL1), 5);
  for (s16 d = 1; d < numobjs; ++d) {
    if (objs[d].kind == EXPL1) {
      EXPECT_EQ(objs[d].x, 80);
      EXPECT_EQ(objs[d].y, 80);
    }
  }
  // The walls are gone, so a second call breaks nothing and adds no burst.
  EXPECT_EQ(trybreakwall(o, 80, 80), 0);
  EXPECT_EQ(trybreakwall(o, -40, -40), 0);  // off the board: nothing read or written
  EXPECT_EQ(countobj(EXPL1), 5);
}

}  // namespace
}  // namespace rysa
