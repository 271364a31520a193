// The sample volumes' levels of keys, doors, lifts and bridges, played tick by tick with the
// controls held as a user would hold them: every level can be finished along its way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/shm.h"
#include "handler_fixture.h"
#include "shell/rvol.h"
#include "shell/verdan_board.h"

namespace rysa {
namespace {

using test::HandlerTest;

struct DeviceLevel : test::DrawingTest {
  DeviceLevel() {
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(TEST_BINARY_DIR) / "drive")) {
      const std::string name = entry.path().filename().string();
      if (name.find(".ry") != std::string::npos) copy_from_drive(name);
    }
    screen.width = 240;
    screen.height = 160;
    scrnxs = 15;
    scrnys = 10;
  }

  // Enters a board at its checkpoint of the given number, as the play loop does.
  void enter(const char* board, s16 level) {
    loadboard(board);
    pl.level = level;
    p_reenter(0);
    newlevel[0] = 0;
  }

  // One tick with the controls held; the view keeps the player in its middle.
  void step(s16 dx, s16 dy, s16 fire = 0) {
    dx1 = dx;
    dy1 = dy;
    fire1 = fire;
    const objtype& p = objs[0];
    screen.originx = s16(std::clamp(p.x - 112, 0, 128 * 16 - screen.width));
    screen.originy = s16(std::clamp(p.y - 64, 0, 64 * 16 - screen.height));
    tick();
  }
  // Holds a direction for n ticks.
  void hold(int n, s16 dx, s16 dy) {
    for (int i = 0; i < n && newlevel[0] == 0 && gameover == 0; ++i) step(dx, dy);
    step(0, 0);
  }
  // Walks until her x reaches x (or the tick limit runs out).
  void walk_to(s16 x, int limit = 200) {
    const s16 dx = objs[0].x < x ? 1 : -1;
    for (int i = 0; i < limit && newlevel[0] == 0 && gameover == 0; ++i) {
      if ((dx > 0 && objs[0].x >= x) || (dx < 0 && objs[0].x <= x)) break;
      step(dx, 0);
    }
    for (int i = 0; i < 6; ++i) step(0, 0);
  }
  std::string where() const {
    return "at " + std::to_string(objs[0].x) + "," + std::to_string(objs[0].y) + " stat " +
           std::to_string(objs[0].stat) + " health " + std::to_string(pl.health);
  }
};

TEST_F(DeviceLevel, Volume1Dungeon) {
  enter("8.ry1", 8);
  ASSERT_EQ(objs[0].x, 32);
  walk_to(288);
  EXPECT_EQ(pl.health, 7) << "the apple";
  EXPECT_EQ(invcount(INV_KEY), 0) << "the key went into the door";
  EXPECT_EQ(objs[0].x, 288) << where();
  hold(8, 0, -1);  // up on the lift
  EXPECT_EQ(objs[0].y, 240) << where();
  walk_to(368);
  hold(2, 0, 1);  // the lever down: the bridge
  walk_to(704);
  EXPECT_STREQ(newlevel, "!") << where();
  EXPECT_EQ(invcount(INV_GEM), 1);
  EXPECT_EQ(pl.score, 12 + 23 + 6);
}

// Off the ladder that the button builds, with held keys: Up until her feet are above the upper
// floor and on for `more` ticks (at the top she falls back and grabs the ladder again), no key
// for a moment, then Right.
void climb_off_the_ladder(DeviceLevel& t, int more) {
  int up = 0;
  for (int i = 0; i < 200 && up <= more; ++i) {
    t.step(0, -1);
    if (objs[0].y <= 160) ++up;
  }
  for (int i = 0; i < 8; ++i) t.step(0, 0);
  for (int i = 0; i < 12; ++i) t.step(1, 0);
}

TEST_F(DeviceLevel, Volume1LadderIsLeftWithHeldKeys) {
  for (int more : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 40}) {
    SCOPED_TRACE(more);
    enter("9.ry1", 9);
    walk_to(384);
    ASSERT_EQ(tile(24, 12), TILE_VBRIDGE) << "the button built the ladder";
    climb_off_the_ladder(*this, more);
    EXPECT_EQ(objs[0].stat, 0) << where();
    EXPECT_EQ(objs[0].y, 160) << where();
    EXPECT_GT(objs[0].x, 400) << where();
  }
}

TEST_F(DeviceLevel, Volume1LastRoadEndsTheVolume) {
  enter("9.ry1", 9);
  walk_to(384);
  EXPECT_EQ(invcount(INV_SHIELD), 1);
  EXPECT_EQ(live(STALAG), 0) << "the pad set them off and they shattered before she came";
  EXPECT_EQ(tile(24, 12), TILE_VBRIDGE) << "the button built the ladder";
  climb_off_the_ladder(*this, 6);
  EXPECT_EQ(tile(16, 19), 163) << "the gate fell behind her";
  EXPECT_EQ(objs[0].y, 160) << where();
  walk_to(616);
  EXPECT_EQ(pl.score, 125) << "five touches of the saucer";
  // The blinking bridge: she waits until it has vanished and come back.
  auto blink_floor = [] { return (info[TILE_BLINK].flags & TF_NOFLOOR) == 0; };
  for (int i = 0; i < 200 && blink_floor(); ++i) step(0, 0);
  for (int i = 0; i < 200 && !blink_floor(); ++i) step(0, 0);
  walk_to(1200);
  EXPECT_EQ(gameover, 2) << where();
  EXPECT_EQ(pl.score, 131);
  EXPECT_EQ(invcount(INV_COINS) + invcount(INV_JUMP), 2);
}

TEST_F(DeviceLevel, Volume2Keep) {
  enter("7.ry2", 7);
  walk_to(272);
  EXPECT_EQ(invcount(INV_KEY), 0) << "the key opened the door";
  EXPECT_EQ(objs[0].x, 272) << where();
  hold(12, 0, -1);  // the lift to the top of its shaft
  EXPECT_EQ(objs[0].y, 144) << where();
  walk_to(352);
  hold(2, 0, -1);  // the lever up raises the bridge
  EXPECT_EQ(tile(35, 11), TILE_BRIDGE);
  walk_to(900);
  EXPECT_STREQ(newlevel, "!") << where();
  EXPECT_EQ(tile(42, 10), 163) << "the gate fell behind her";
  EXPECT_EQ(pl.score, 12 + 23 + 5 * 25);
}

TEST_F(DeviceLevel, Volume2LastHallEndsTheVolume) {
  enter("8.ry2", 8);
  walk_to(80);
  EXPECT_EQ(invcount(INV_BLADE), 1);
  step(0, 0, 1);  // a jump over the force field
  for (int i = 0; i < 30 && objs[0].stat != 0; ++i) step(1, 0);
  EXPECT_EQ(pl.health, 6) << where();
  walk_to(900);
  EXPECT_EQ(gameover, 2) << where();
  EXPECT_EQ(live(STALAG), 0);
  EXPECT_EQ(pl.health, 6);
}

TEST_F(DeviceLevel, Volume3LeverPuzzle) {
  enter("8.ry3", 8);
  for (s16 x : {112, 304, 528}) {
    walk_to(x);
    hold(2, 0, -1);  // each lever up raises the next bridge
  }
  walk_to(672);
  EXPECT_EQ(invcount(INV_KEY), 0) << "the key opened the door";
  EXPECT_EQ(objs[0].x, 672) << where();
  hold(8, 0, -1);
  EXPECT_EQ(objs[0].y, 208) << where();
  walk_to(900);
  EXPECT_STREQ(newlevel, "!") << where();
  EXPECT_EQ(invcount(INV_GEM), 1);
  EXPECT_EQ(pl.health, 6);
}

TEST_F(DeviceLevel, Volume3JailEndsTheVolume) {
  enter("9.ry3", 9);
  walk_to(1000);
  EXPECT_EQ(gameover, 2) << where();
  EXPECT_EQ(invcount(INV_KEY), 0) << "two keys, two doors";
  EXPECT_EQ(tile(25, 20), TILE_BRIDGE) << "the button raised the bridge over the moat";
  EXPECT_EQ(pl.health, 6) << "the stalactites fell before she came";
  EXPECT_EQ(tile(37, 19), 163) << "the gate fell behind her";
}

// From each volume's start board a checkpoint leads into a level whose end closes the volume.
TEST_F(DeviceLevel, EveryVolumeHasALevelThatEndsIt) {
  for (const char* start : {"map.ry1", "0.ry2", "map.ry3"}) {
    SCOPED_TRACE(start);
    loadboard(start);
    std::vector<std::string> levels;
    for (s16 o = 1; o < numobjs; ++o) {
      EXPECT_NE(objs[o].kind == CHECKPT ? objs[o].stat : 0, 3) << "the end lies in a level";
      if (objs[o].kind == CHECKPT && objs[o].text != nullptr && objs[o].text[0] != 0)
        levels.emplace_back(objs[o].text);
    }
    int endings = 0;
    for (const std::string& level : levels) {
      loadboard(level.c_str());
      for (s16 o = 1; o < numobjs; ++o) endings += objs[o].kind == CHECKPT && objs[o].stat == 3;
    }
    EXPECT_EQ(endings, 1);
  }
}

}  // namespace
}  // namespace rysa
