// A long run of a board crowded with every kind of walker, flyer, water creature and effect,
// and the hazards, crawlers and texts, with the player driven by random controller input: 10,000 ticks of updates, touches and
// purges, drawn every fourth tick (the sanitizer build runs it too); the object table fills
// and never holds more than 256.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/random.h"
#include "game/shm.h"
#include "game/win.h"
#include "pc/machine.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

// Tiles of the sample tile file.
enum : u16 { AIR = 0, STONE = 32, VINE = 24, WATER = 27, WATERTOP = 28, PLANK = 50 };

const s8 kCrowd[] = {BIGANT, ANT,  INCHWORM, BOBSLUG, FATSO,    ROMAN,    CRAB,     BUNNY,
                     FROG,   FLY,  PHOENIX,  BAT,     DEMON,    FIREBALL, BEENEST,  BEESWARM,
                     CLOUD,  EYE,  EXPL1,    EXPL2,   JELLYFISH, BADFISH, BUBBLE,   SEAROCK};
// Two of each hazard, crawler and text kind, on the floor.
const s8 kHazards[] = {ZAPPER, FIRE,  BOULDER, BOLL,  LUMA,   KNIGHT, SKULL,  VINECLIMB,
                       SNAKE,  CROC,  PAC,     TEXT6, TEXT8,  SCORE,  TXTMSG, MAPDEMO};

struct CreatureSoak : ::testing::Test {
  std::unique_ptr<pc::Machine> machine;
  wintype win{};

  void SetUp() override {
    pc::MachineConfig cfg;
    cfg.drive = fs::path(TEST_BINARY_DIR) / "drive";
    ASSERT_TRUE(fs::exists(cfg.drive / "rysa1.sha")) << "build the sample data first";
    machine = std::make_unique<pc::Machine>(cfg);
    x_ourmode = kModeVga;
    gr_init();
    shm_init(xshafile);
    initinfo();
    initobjinfo();
    defwin(&win, 0, 0, 19, 10, 4, 5, 1);
    gamevp = &win.inner;
    cmdvp = &win.upper;
    statvp = &win.lower;
    scrnxs = 15;
    scrnys = 11;
  }
  void TearDown() override {
    zapobjs();
    shm_exit();
    gamevp = cmdvp = statvp = nullptr;
  }

  static void paint(int c0, int r0, int c1, int r1, u16 tile) {
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) bd[c][r] = tile;
  }

  // A room of 21 by 13 cells (x 0 to 335, y 64 to 287), all of it inside the window of
  // objects that act: a floor with a plank and a vine above it, a pool beside it; seven of
  // every creature, the walkers on the floor and the plank, the swimmers in the pool, the rest
  // in the air; two of every hazard, crawler and text on the floor.
  //
  //   row 4   SSSSSSSSSSSSSSSSSSSSS
  //   row 8   S.______..|.........S
  //   row 11  S.........|S--------S
  //   row 13  SSSSSSSSSSSS========S
  //   row 17  SSSSSSSSSSSSSSSSSSSSS
  void build_board() {
    initboard();
    initobjs();
    paint(0, 4, 20, 17, STONE);
    paint(1, 5, 19, 12, AIR);
    paint(2, 8, 8, 8, PLANK);
    paint(9, 8, 9, 12, VINE);
    paint(10, 11, 10, 16, STONE);
    paint(11, 11, 19, 11, WATERTOP);
    paint(11, 12, 19, 16, WATER);
    objs[0].x = 32;
    objs[0].y = 176;
    for (int n = 0; n < 7; ++n) {
      for (size_t k = 0; k < std::size(kCrowd); ++k) {
        const s8 kind = kCrowd[k];
        const s16 xl = kindxl[kind], yl = kindyl[kind];
        s16 x = 0, y = 0;
        if (k < 9) {  // walkers: four on the floor, three on the plank
          x = s16(n < 4 ? 16 + (n * 37 + int(k) * 11) % (144 - xl) : 32 + (n * 29 + int(k) * 7) % (112 - xl));
          y = s16(n < 4 ? 208 - yl : 128 - yl);
        } else if (k >= 20) {  // swimmers
          x = s16(176 + (n * 19 + int(k) * 5) % (144 - xl));
          y = s16(192 + (n * 13 + int(k) * 3) % (80 - yl));
        } else {
          x = s16(16 + (n * 43 + int(k) * 13) % (300 - xl));
          y = s16(kind == BAT ? 80 : 80 + (n * 17 + int(k) * 9) % (100 - yl));
        }
        const s16 o = addobj(kind, x, y);
        objs[o].xd = s16((n % 3 - 1) * (1 + int(k) % 4));
        objs[o].yd = s16(n % 2 ? 1 : -1);
      }
    }
    for (int n = 0; n < 2; ++n) {
      for (size_t k = 0; k < std::size(kHazards); ++k) {
        const s8 kind = kHazards[k];
        const s16 o = addobj(kind, s16(16 + (n * 61 + int(k) * 17) % (144 - kindxl[kind])), s16(208 - kindyl[kind]));
        objs[o].xd = s16(n ? 2 : -2);
        objs[o].cnt = s16(k % 6);
        sendmsg(o, MSG_TRIGGER, 0);  // the weights fall, the knights swing, the skulls wake
      }
    }
    // A few of her missiles standing about, for the creatures that react to them.
    for (s16 x : {60, 160, 260}) {
      addobj(KNIFE, x, 100);
      addobj(SPINBLAD, x, 150);
    }
    for (int t = 9; t < kShapeTables; ++t) shm_want[t] = 0;
    for (s16 k = 0; k < NUM_KINDS; ++k)
      if (kindtable[k] != 0) shm_want[kindtable[k]] = 1;
    for (int t : {1, 2, 7, 8, 14, 17, 18, 19, 21, 23}) shm_want[t] = 1;
    shm_do();
    setorigin();
  }
};

TEST_F(CreatureSoak, TenThousandTicksWithRandomInput) {
  build_board();
  const s16 placed = numobjs;
  EXPECT_GE(placed, 7 * 24 + 2 * 16);
  std::mt19937 input(20240611);
  setpagemode(1);
  drawboard();
  int most = 0;
  long spawned_debris = 0;
  for (int t = 0; t < 10000; ++t) {
    if (t % 8 == 0) {
      dx1 = s16(int(input() % 3) - 1);
      dy1 = s16(int(input() % 3) - 1);
      fire1 = s16(input() % 4 == 0);
      fire2 = s16(input() % 6 == 0);
    }
    ++gamecount;
    updbkgnd();
    updobjs(1);
    // Counted before the purge, which keeps no more than the table's live records anyway.
    ASSERT_LE(numobjs, MAX_OBJS) << "tick " << t;
    most = std::max(most, int(numobjs));
    updbotmsg();
    if (t % 4 == 0) refresh(pagemode);  // drawing every tick only makes the run slower
    spawned_debris += countobj(EXPL1);
    purgeobjs();
    ASSERT_GE(numobjs, 1) << "tick " << t;
    if (pl.health <= 0 && objs[0].stat != 5) pl.health = 6;  // keep her playing
  }
  EXPECT_GT(spawned_debris, 0) << "nothing ever burst";
  EXPECT_EQ(most, MAX_OBJS) << "the swarms and bubbles never filled the table";
  for (s16 o = 0; o < numobjs; ++o) {
    EXPECT_GE(objs[o].kind, 0);
    EXPECT_LT(objs[o].kind, NUM_KINDS);
    EXPECT_NE(objs[o].kind, KILLME);
  }
}

}  // namespace
}  // namespace rysa
