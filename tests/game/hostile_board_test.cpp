// Boards whose pick-ups, checkpoints and devices hold values no board editor would write:
// item numbers outside the item tables, long and path-like checkpoint texts, devices on and
// beyond the board's edges, counters at their extremes. Saved and loaded as a board file and
// played for a while, they are refused or ignored, and nothing reads or writes outside its
// table (the sanitizer build runs this too).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/shm.h"
#include "handler_fixture.h"
#include "shell/rvol.h"
#include "shell/verdan_board.h"
#include "world/refresh.h"

namespace rysa {
namespace {

using test::HandlerTest;

constexpr s16 MIN = -32768, MAX = 32767;

struct Hostile {
  s16 kind, x, y, xd, yd, stat, substat, cnt;
  const char* text;
};

const Hostile kObjects[] = {
    {TOKEN, 100, 100, 0, 0, 0, 0, -1, nullptr},
    {TOKEN, 100, 100, 0, 0, 0, 0, 11, nullptr},
    {TOKEN, 100, 100, 0, 0, 0, 0, MAX, nullptr},
    {TOKEN, 100, 100, 0, 0, 0, 0, MIN, nullptr},
    {CHECKPT, 100, 100, MIN, MAX, 0, 0, 40, nullptr},  // text set below: 300 characters
    {CHECKPT, 100, 100, 0, 0, 0, 0, 41, "..\\..\\secret.ry1"},
    {CHECKPT, 100, 100, 0, 0, 0, 0, 42, "C:\\autoexec.bat"},
    {CHECKPT, 100, 100, 0, 0, 0, 0, 43, "/etc/passwd"},
    {CHECKPT, 100, 100, 0, 0, 0, 0, 44, "*..\\x.ddt"},
    {CHECKPT, 100, 100, 0, 0, 0, 0, MAX, "&\\demo.mac"},
    {CHECKPT, 100, 100, 0, 0, 0, 0, MIN, ""},
    {DOOR, 2032, 1008, MAX, MIN, 0, 0, 1, nullptr},
    {DOOR, 0, 0, MIN, MAX, 0, 0, 1, nullptr},
    {DOOR, -300, -300, 0, 0, MAX, 0, 1, nullptr},
    {FALLDOOR, 0, 0, 0, 0, 1, 0, -1, nullptr},
    {FALLDOOR, 2032, 1008, 0, 0, 0, 0, 1, nullptr},
    {FALLDOOR, MAX, MAX, 0, 0, 1, 0, MAX, nullptr},
    {BRIDGER, 0, 0, MIN, MIN, 0, 0, 1, nullptr},
    {BRIDGER, 2032, 1008, 1, 1, 0, 0, 1, nullptr},
    {BRIDGER, 2032, 0, MAX, 0, 0, 0, 1, nullptr},
    {BRIDGER, MIN, MIN, 0, 0, 0, 0, 1, nullptr},
    {ELEV, 0, 0, 0, 0, MIN, MAX, 1, nullptr},
    {ELEV, 2032, 1008, 0, 0, 0, MIN, 0, nullptr},
    {ELEV, 100, 100, 0, 0, 0, 0, 0, nullptr},
    {STALAG, 2032, 1008, 0, MIN, 0, 0, 1, nullptr},
    {STALAG, 0, 0, 0, MAX, 0, 0, 1, nullptr},
    {PAD, 100, 100, 0, 0, MAX, 0, 1, nullptr},
    {SWITCH, 100, 100, MAX, 0, MIN, 0, 1, nullptr},
    {BUTTON, 100, 100, MIN, 0, MAX, MIN, 1, nullptr},
    {WISEMAN, 2032, 1008, MAX, 0, -5, 0, -3, nullptr},
    {WISEMAN, 0, 0, MIN, 0, MAX, 0, 0, nullptr},
    {GORP, 100, 100, 0, 0, 1000, 0, 0, nullptr},
    {KOVA, 100, 100, 0, 0, MAX, 0, 0, nullptr},
    {FLAG, 100, 100, 0, 0, 0, 0, -100, nullptr},
    {FLAG, 100, 100, 0, 0, 0, 0, MAX, nullptr},
    {APPLE, 100, 100, MIN, 0, MIN, 0, MAX, nullptr},
    {KEY, 100, 100, 0, 0, 0, 0, MIN, nullptr},
    {GEM, 100, 100, 0, 0, 0, 0, MAX, nullptr},
    {MACROTRIG, 100, 100, 0, 0, 0, 0, 0, nullptr},
};

struct HostileBoard : test::DrawingTest {
  HostileBoard() { screen.height = 160; }
};

TEST_F(HostileBoard, IsRefusedOrIgnoredNeverReadOrWrittenOutside) {
  // A board with every special tile scattered over it, edges included.
  const u16 specials[] = {20, 33, 45, 100, 103, 105, 110, 129, 166, 190, 321, 351, 352,
                          390, 395, 400, 408, 419, 421, TILE_BRIDGE, TILE_SHAFT};
  int i = 0;
  for (int x = 0; x < BOARD_XS; x += 3)
    for (int y = 0; y < BOARD_YS; y += 5) bd[x][y] = specials[i++ % std::size(specials)];
  for (int x = 0; x < BOARD_XS; ++x) bd[x][0] = bd[x][BOARD_YS - 1] = 20;
  for (int y = 0; y < BOARD_YS; ++y) bd[0][y] = bd[BOARD_XS - 1][y] = 100;
  bd[0][0] = bd[127][63] = TILE_MAPGATE;

  place_player(100, 100);
  for (const Hostile& h : kObjects) {
    const s16 o = add(h.kind, h.x, h.y);
    objs[o].xd = h.xd;
    objs[o].yd = h.yd;
    objs[o].stat = h.stat;
    objs[o].substat = h.substat;
    objs[o].cnt = h.cnt;
    if (h.text != nullptr) objs[o].text = text_of(h.text);
    if (h.kind == CHECKPT && h.cnt == 40) objs[o].text = text_of(std::string(300, 'x'));
  }
  pl.level = 1;
  saveboard("hostile");
  zapobjs();
  loadboard("hostile");
  ASSERT_EQ(numobjs, s16(1 + std::size(kObjects)));
  place_player(100, 100);
  pl.health = 30000;

  for (s16 t = 0; t < 200; ++t) {
    gamecount = t;
    dy1 = s16(t % 3 - 1);
    newlevel[0] = 0;
    // Every object meets the player, hears every trigger and is drawn.
    for (s16 o = 1; o < numobjs; ++o) sendmsg(o, MSG_TOUCH, 0);
    for (s16 msg : {MSG_TRIGGER, MSG_TRIGOFF, MSG_TRIGON})
      for (s16 n : {s16(1), MIN, MAX, s16(-1), s16(0)}) sendtrig(n, msg, s16(t % numobjs));
    ASSERT_STREQ(newlevel, "") << "every text here is refused";
    updbkgnd();
    updobjs(1);
    for (s16 o = 0; o < numobjs; ++o) sendmsg(o, MSG_DRAW, 0);
    if (t % 50 == 0) {
      for (s16 x = 0; x < BOARD_XS; ++x)
        for (s16 y = 0; y < BOARD_YS; ++y) drawcell(x, y);
    }
    purgeobjs();
    ASSERT_EQ(objs[0].kind, PLAYER) << "tick " << t;
    place_player(100, 100);
    pl.health = 30000;
  }
  for (s16 o = 0; o < invheld(); ++o) {
    EXPECT_GE(pl.inv[o], 0);
    EXPECT_LT(pl.inv[o], NUM_ITEMS);
  }
  for (auto& column : bd)
    for (u16 cell : column) EXPECT_LT(cell & CELL_TILE, NUM_TILES);
}

}  // namespace
}  // namespace rysa
