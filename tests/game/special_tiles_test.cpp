// The tile routine: harmful and splashing tiles, animation steps by the frame counter, the
// blinking platform, flame jets and fire pits, and the tiles it draws itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/grl.h"
#include "game/shm.h"
#include "game/win.h"
#include "handler_fixture.h"
#include "pc/frame.h"
#include "pc/video.h"
#include "shell/rvol.h"
#include "tests/game/draw_log.h"
#include "tests/game/sound_log.h"

namespace rysa {
namespace {

using test::HandlerTest;
using test::SoundCall;
using test::sounds_played;
using Sounds = std::vector<SoundCall>;

struct SpecialTiles : HandlerTest {
  SpecialTiles() { place_player(100, 100); }
};

TEST_F(SpecialTiles, TouchesHurtByTheirDeathTypeOrSplash) {
  struct Case {
    u16 first, last;
    s16 death;  // -1: no damage
    bool splash;
  };
  const Case cases[] = {
      {390, 395, 1, false}, {166, 166, 2, false}, {321, 322, 2, false}, {341, 342, 2, false},
      {400, 407, 1, false}, {408, 419, -1, true}, {420, 421, -1, false}, {0, 0, -1, false},
      {32, 32, -1, false},  {33, 33, -1, false},  {129, 129, -1, false}, {190, 190, -1, false},
  };
  for (const Case& k : cases)
    for (u16 t = k.first; t <= k.last; ++t) {
      SCOPED_TRACE("tile " + std::to_string(t));
      place_player(100, 100);
      pl.health = 6;
      gamecount = 50;
      lastwater = 3;
      bd[6][7] = t;
      sounds_played().clear();
      EXPECT_EQ(msg_block(6, 7, 1), 0);
      // The damage has its own sounds; the tile adds only the splash.
      EXPECT_EQ(std::count(sounds_played().begin(), sounds_played().end(), SoundCall{2, 4}), k.splash ? 1 : 0);
      if (k.death < 0) {
        EXPECT_EQ(pl.health, 6);
        EXPECT_EQ(objs[0].stat, 0);
      } else {
        EXPECT_EQ(pl.health, 0) << "16 points: deadly";
        EXPECT_EQ(objs[0].stat, 5);
        EXPECT_EQ(objs[0].substat, k.death);
      }
      EXPECT_EQ(lastwater, k.splash ? 50 : 3);
      // The force field also flashes on her.
      EXPECT_EQ(countobj(EXPL2), t >= 390 && t <= 395 ? 1 : 0);
      zapobjs();
    }
}

// A splash sounds when contact starts after more than ten ticks without it; standing in the
// water keeps the last contact fresh.
TEST_F(SpecialTiles, SplashSoundsOnlyAfterMoreThanTenTicksDry) {
  struct Case {
    s16 last, now;
    bool sounds;
  };
  const Case cases[] = {{100, 111, true}, {100, 110, false}, {100, 101, false}, {100, 100, false},
                        {-20, 0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "last contact " << k.last << ", now " << k.now);
    bd[6][7] = 412;
    lastwater = k.last;
    gamecount = k.now;
    sounds_played().clear();
    msg_block(6, 7, 1);
    EXPECT_EQ(sounds_played(), (k.sounds ? Sounds{{2, 4}} : Sounds{}));
    EXPECT_EQ(lastwater, k.now);
  }
  // Wading for 30 ticks: one splash, at the start.
  lastwater = 0;
  sounds_played().clear();
  for (gamecount = 50; gamecount < 80; ++gamecount) msg_block(6, 7, 1);
  EXPECT_EQ(sounds_played(), (Sounds{{2, 4}}));
}

TEST_F(SpecialTiles, ProtectedPlayerAndMapWalkerAreNotHurtButStillSplash) {
  for (s16 kind : {TINY, PLAYER}) {
    place_player(100, 100);
    objs[0].kind = kind;
    if (kind == PLAYER) objs[0].stat = 4;  // rising at a checkpoint: safe
    bd[6][7] = 400;
    msg_block(6, 7, 1);
    EXPECT_EQ(pl.health, 6);
    bd[6][7] = 410;
    gamecount = 77;
    msg_block(6, 7, 1);
    EXPECT_EQ(lastwater, 77);
  }
}

TEST_F(SpecialTiles, ShieldsTakeAPointOffEachHit) {
  for (int i = 0; i < 3; ++i) addinv(INV_SHIELD);
  pl.health = 20;
  bd[6][7] = 321;
  msg_block(6, 7, 1);
  EXPECT_EQ(pl.health, 7);
}

// The animation steps: on which frame counts a tile changes or asks for a redraw.
TEST_F(SpecialTiles, AnimationStepsByTheFrameCounter) {
  struct Case {
    u16 t;
    s16 gamecount;
    s16 result;
    u16 after;
  };
  const Case cases[] = {
      // Force field: a cycle of five, a step when the count is a multiple of 4.
      {390, 0, 1, 391}, {393, 4, 1, 394}, {394, 8, 1, 390}, {391, 1, 0, 391}, {392, 2, 0, 392},
      {395, 0, 0, 395},  // hurts, never animates
      // Map gate, electric fence, torch: redrawn on one count in four.
      {190, 1, 1, 190}, {190, 2, 0, 190}, {166, 5, 1, 166}, {166, 4, 0, 166},
      {110, 3, 1, 110}, {110, 1, 0, 110},
      // Lava and water: a step on every odd count, each group cycling in itself.
      {400, 1, 1, 401}, {403, 3, 1, 400}, {404, 5, 1, 405}, {407, 7, 1, 404}, {411, 9, 1, 408},
      {412, 1, 1, 413}, {415, 1, 1, 412}, {416, 1, 1, 417}, {418, 1, 1, 416}, {419, 1, 1, 420},
      {421, 1, 1, 419}, {400, 2, 0, 400}, {421, 0, 0, 421},
      // Swamp waves: a redraw every 8 counts.
      {20, 2, 1, 20}, {23, 10, 1, 23}, {21, 3, 0, 21},
      // Still tiles.
      {0, 2, 0, 0}, {32, 1, 0, 32}, {422, 1, 0, 422},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("tile " + std::to_string(k.t) + " at count " + std::to_string(k.gamecount));
    bd[6][7] = k.t;
    gamecount = k.gamecount;
    EXPECT_EQ(msg_block(6, 7, 2), k.result);
    EXPECT_EQ(tile(6, 7), k.after);
  }
}

TEST_F(SpecialTiles, BlinkingPlatformHasNoFloorFor40TicksIn128) {
  bd[6][7] = TILE_BLINK;
  const s16 table_byte = s16(info[TILE_BLINK].shape & 0xFF00);
  std::string floors;
  std::vector<s16> shapes;
  int redraws = 0;
  for (s16 g = 0; g < 128; ++g) {
    gamecount = g;
    redraws += msg_block(6, 7, 2);
    if ((g & 7) == 2) shapes.push_back(s16(info[TILE_BLINK].shape & 0xFF));
    if ((g & 7) == 3) floors += (info[TILE_BLINK].flags & TF_NOFLOOR) ? '.' : '_';
    EXPECT_EQ(info[TILE_BLINK].shape & 0xFF00, table_byte);
  }
  EXPECT_EQ(redraws, 16);
  EXPECT_EQ(floors, "________.....___");
  EXPECT_EQ(shapes, std::vector<s16>(blinkshtab, blinkshtab + 16));
  EXPECT_EQ(info[TILE_BLINK].flags & TF_PASS, TF_PASS) << "a one-way platform, never solid";
}

std::vector<std::string> fires() {
  std::vector<std::string> out;
  for (s16 o = 1; o < numobjs; ++o)
    if (objs[o].kind == FIRE)
      out.push_back(std::to_string(objs[o].x) + "," + std::to_string(objs[o].y) + " yd " +
                    std::to_string(objs[o].yd));
  return out;
}

TEST_F(SpecialTiles, FlameJetsFireInARippleOnceEvery32Ticks) {
  struct Case {
    u16 t;
    s16 x;
    s16 fire_at;  // the count of the first shot from 0
    const char* fire;
  };
  const Case cases[] = {
      {351, 5, 11, "80,128 yd -1"},   // (count + x) & 31 = 16
      {351, 6, 10, "96,128 yd -1"},
      {352, 5, 21, "80,176 yd 1"},    // (count - x) & 31 = 16
      {352, 40, 24, "640,176 yd 1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("tile " + std::to_string(k.t) + " x " + std::to_string(k.x));
    zapobjs();
    bd[k.x][10] = k.t;
    std::string results;
    for (s16 g = 0; g < 64; ++g) {
      gamecount = g;
      sounds_played().clear();
      const s16 r = msg_block(k.x, 10, 2);
      const bool fired = !fires().empty() && results.find('F') == std::string::npos;
      EXPECT_EQ(fired, g == k.fire_at) << "count " << g;
      EXPECT_EQ(sounds_played(), ((g & 31) == (k.fire_at & 31) ? Sounds{{3, 26}} : Sounds{})) << "count " << g;
      if (fired) results += 'F';
      EXPECT_EQ(r, s16(((k.t == 351 ? g + k.x : g - k.x) & 31) < 16)) << "count " << g;
    }
    EXPECT_EQ(fires(), (std::vector<std::string>{k.fire, k.fire}));
  }
}

TEST_F(SpecialTiles, FirePitSendsUpAFlameWhenTheCountMatchesItsColumn) {
  bd[70][10] = 33;
  sounds_played().clear();
  for (s16 g = 0; g < 128; ++g) {
    gamecount = g;
    EXPECT_EQ(msg_block(70, 10, 2), 0);
  }
  EXPECT_EQ(sounds_played(), (Sounds{{3, 26}, {3, 26}}));
  // 70 & 63 = 6: at counts 6 and 70.
  EXPECT_EQ(fires(), (std::vector<std::string>{"1120,136 yd -1", "1120,136 yd -1"}));
}

TEST_F(SpecialTiles, FullObjectTableAddsNoFlame) {
  while (numobjs < MAX_OBJS) addobj(APPLE, 0, 0);
  bd[70][10] = 33;
  gamecount = 6;
  msg_block(70, 10, 2);
  EXPECT_EQ(numobjs, MAX_OBJS);
  EXPECT_EQ(countobj(FIRE), 0);
}

TEST_F(SpecialTiles, CellsOffTheBoardAreLeftAlone) {
  for (s16 msg : {s16(0), s16(1), s16(2)})
    for (auto [x, y] : {std::pair<s16, s16>{-1, 0}, {128, 0}, {0, -1}, {0, 64}})
      EXPECT_EQ(msg_block(x, y, msg), 0);
}

// What the routine draws for a cell at (5, 5): its tile's shape with the frame of the moment,
// the neighbour behind an overlay, the swamp's wave and its corner piece.
TEST_F(SpecialTiles, EachTileDrawsItsFrames) {
  using test::shape_code;
  auto sh = [](u16 t, int plus = 0) { return s16(info[t].shape + plus); };
  enum Around : unsigned { NONE = 0, ABOVE = 1, LEFT = 2, RIGHT = 4, BELOW = 8, CORNER = 16 };
  struct Case {
    const char* what;
    u16 t;
    s16 count;
    unsigned dry;  // swamp neighbours of (5, 5) that are open air instead
    std::vector<test::Drawn> want;
  };
  const std::vector<Case> cases = {
      {"jet up, first quarter", 351, 0, NONE, {shape_code(sh(351, -2), 80, 80)}},
      {"jet up, second quarter", 351, 3, NONE, {shape_code(sh(351, -1), 80, 80)}},
      {"jet up, last quarter", 351, 7, NONE, {shape_code(sh(351), 80, 80)}},
      {"jet up, phase 0", 351, 27, NONE, {shape_code(sh(351, -1), 80, 80)}},
      {"jet up, resting", 351, 11, NONE, {shape_code(sh(351), 80, 80)}},
      {"jet down, phase 0", 352, 5, NONE, {shape_code(sh(352, -1), 80, 80)}},
      {"jet down, phase 4", 352, 9, NONE, {shape_code(sh(352, -2), 80, 80)}},
      {"gate, frame 1", 190, 4, NONE, {shape_code(sh(190, 1), 80, 80)}},
      {"fence, frame 3", 166, 12, NONE, {shape_code(sh(166, 3), 80, 80)}},
      {"torch, frame 0", 110, 16, NONE, {shape_code(sh(110), 80, 80)}},
      {"false wall", 45, 0, NONE, {shape_code(s16(sh(45) ^ 0x4000), 80, 80)}},
      {"overlay on the cell to its left", 101, 0, NONE,
       {shape_code(sh(34), 80, 80), shape_code(s16(sh(101) ^ 0x4000), 80, 80)}},
      {"overlay on the cell above", 105, 0, NONE,
       {shape_code(sh(32), 80, 80), shape_code(s16(sh(105) ^ 0x4000), 80, 80)}},
      {"swamp, wave 1", 20, 0, NONE, {shape_code(sh(20, 1), 80, 80)}},
      {"swamp, wave 0", 21, 16, NONE, {shape_code(sh(21), 80, 80)}},
      {"swamp, wave 2", 22, 8, NONE, {shape_code(sh(22, 2), 80, 80)}},
      {"swamp, dry all round", 20, 0, ABOVE | LEFT | RIGHT | BELOW, {shape_code(sh(20, 1), 80, 80), test::shape(42, 5, 80, 80)}},
      {"swamp, dry above and left", 20, 0, ABOVE | LEFT, {shape_code(sh(20, 1), 80, 80), test::shape(42, 1, 80, 80)}},
      {"swamp, dry above, left and right", 20, 0, ABOVE | LEFT | RIGHT, {shape_code(sh(20, 1), 80, 80), test::shape(42, 1, 80, 80)}},
      {"swamp, dry above and right", 20, 0, ABOVE | RIGHT, {shape_code(sh(20, 1), 80, 80), test::shape(42, 2, 80, 80)}},
      {"swamp, dry left and below", 20, 0, LEFT | BELOW, {shape_code(sh(20, 1), 80, 80), test::shape(42, 3, 80, 80)}},
      {"swamp, dry right and below", 20, 0, RIGHT | BELOW, {shape_code(sh(20, 1), 80, 80), test::shape(42, 4, 80, 80)}},
      {"swamp, dry above only", 20, 0, ABOVE, {shape_code(sh(20, 1), 80, 80)}},
      {"swamp, dry left and right", 20, 0, LEFT | RIGHT, {shape_code(sh(20, 1), 80, 80)}},
      {"swamp, dry in a corner only", 20, 0, CORNER, {shape_code(sh(20, 1), 80, 80)}},
      {"still tile", 32, 0, NONE, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (int x = 3; x <= 7; ++x)
      for (int y = 3; y <= 7; ++y) bd[x][y] = 20;
    bd[4][5] = 34;  // brick to the left
    bd[5][4] = 32;  // stone above
    if (k.t >= 20 && k.t <= 23) bd[4][5] = bd[5][4] = 20;
    if (k.dry & ABOVE) bd[5][4] = 0;
    if (k.dry & LEFT) bd[4][5] = 0;
    if (k.dry & RIGHT) bd[6][5] = 0;
    if (k.dry & BELOW) bd[5][6] = 0;
    if (k.dry & CORNER) bd[4][4] = 0;
    bd[5][5] = k.t;
    gamecount = k.count;
    test::DrawLog log;
    msg_block(5, 5, 0);
    EXPECT_EQ(log.take(), k.want);
  }
}

// Drawn cells in VGA with the volume's shapes, against the shapes the routine should draw.
struct TileDrawing : test::DrawingTest {
  // The pixels of cell (1, 1) on the screen and `rows` rows from its top.
  std::vector<u32> cell_pixels(int rows = 16) const {
    pc::Frame f;
    m->video().render(f);
    std::vector<u32> out;
    for (int y = 16; y < 16 + rows; ++y)
      for (int x = 16; x < 32; ++x) out.push_back(f.at(x, y));
    return out;
  }
  void clear() {
    fontcolor(&screen, 7, 3);
    clearvp(&screen);
  }
};

TEST_F(TileDrawing, EachTileWithItsFramesAndBackground) {
  const s16 brick = info[34].shape;
  auto sh = [](u16 t) { return info[t].shape; };
  struct Case {
    const char* what;
    u16 t;
    s16 gamecount;
    u16 left, above;  // neighbours of cell (1, 1)
    std::vector<s16> codes;  // what must be drawn at the cell, in order
  };
  const std::vector<Case> cases = {
      {"jet up, puff -1", 351, 10, 0, 0, {s16(sh(351) - 1)}},     // s = 11: quarter 2
      {"jet up, puff -2", 351, 4, 0, 0, {s16(sh(351) - 2)}},      // s = 5: quarter 1
      {"jet up, resting", 351, 20, 0, 0, {sh(351)}},              // s = 21
      {"jet down, puff -1", 352, 1, 0, 0, {s16(sh(352) - 1)}},    // s = 0
      {"flower over brick", 100, 0, 34, 0, {brick, s16(sh(100) ^ 0x4000)}},
      {"cobweb under brick", 104, 0, 0, 34, {brick, s16(sh(104) ^ 0x4000)}},
      {"gate frame 2", 190, 9, 0, 0, {s16(sh(190) + 2)}},
      {"torch frame 3", 110, 12, 0, 0, {s16(sh(110) + 3)}},
      {"fence frame 1", 166, 20, 0, 0, {s16(sh(166) + 1)}},
      {"false wall", 45, 0, 0, 0, {s16(sh(45) ^ 0x4000)}},
      {"swamp, wave 0, rounded upper left", 20, 8, 0, 0, {sh(20), s16(42 * 256 + 1)}},
      {"swamp, wave 1, left open", 20, 16, 0, 20, {s16(sh(20) + 1)}},
      {"swamp among swamp, wave 2", 21, 0, 20, 20, {s16(sh(21) + 2)}},
      {"still tile: nothing", 32, 0, 0, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (auto& column : bd)
      for (u16& cell : column) cell = 20;  // swamp all round
    bd[1][1] = k.t;
    bd[0][1] = k.left;
    bd[1][0] = k.above;
    gamecount = k.gamecount;
    clear();
    msg_block(1, 1, 0);
    const std::vector<u32> got = cell_pixels();
    clear();
    for (s16 code : k.codes) drawshape(&screen, code, 16, 16);
    EXPECT_EQ(got, cell_pixels());
  }
}

// Overlays in the first column or row draw open air behind them; swamp at the board's edge is
// not rounded.
TEST_F(TileDrawing, AtTheBoardsEdge) {
  for (auto& column : bd)
    for (u16& cell : column) cell = 0;
  screen.originx = -16;  // cell (0, 0) shows at (16, 16)
  screen.originy = -16;
  struct Case {
    u16 t;
    std::vector<s16> codes;
  };
  const Case cases[] = {
      {100, {info[0].shape, s16(info[100].shape ^ 0x4000)}},
      {104, {info[0].shape, s16(info[104].shape ^ 0x4000)}},
  };
  for (const Case& k : cases) {
    bd[0][0] = k.t;
    clear();
    msg_block(0, 0, 0);
    const std::vector<u32> got = cell_pixels();
    clear();
    for (s16 code : k.codes) drawshape(&screen, code, 0, 0);
    EXPECT_EQ(got, cell_pixels()) << "tile " << k.t;
  }
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) bd[x][y] = 20;
  gamecount = 0;
  clear();
  msg_block(0, 0, 0);
  const std::vector<u32> got = cell_pixels();
  clear();
  drawshape(&screen, info[20].shape, 0, 0);  // wave 0, no corner
  EXPECT_EQ(got, cell_pixels());
}

TEST_F(TileDrawing, OpeningDoorSlidesItsHalvesBehindTheNeighbours) {
  for (auto& column : bd)
    for (u16& cell : column) cell = 34;
  bd[1][1] = 4;
  bd[1][2] = 4;
  const s16 d = add(DOOR, 16, 16);
  objs[d].stat = 6;
  clear();
  sendmsg(d, MSG_DRAW, 0);
  const std::vector<u32> got = cell_pixels(48);
  clear();
  drawshape(&screen, info[4].shape, 16, 16);
  drawshape(&screen, info[4].shape, 16, 32);
  drawshape(&screen, info[TILE_DOORTOP].shape, 16, 10);
  drawshape(&screen, info[TILE_DOORBOTTOM].shape, 16, 38);
  drawshape(&screen, info[34].shape, 16, 0);
  drawshape(&screen, info[34].shape, 16, 48);
  EXPECT_EQ(got, cell_pixels(48));
}

}  // namespace
}  // namespace rysa
