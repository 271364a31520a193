// The update tick: the active list, update and touch messages, redraw marks, the bottom line,
// the tiles' animation step near the view and the tiles' touches.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "handler_fixture.h"
#include "pc/machine.h"
#include "shell/verdan.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"

namespace rysa {
namespace {

struct Call {
  s16 obj, kind, msg, arg;
  bool operator==(const Call&) const = default;
};
std::vector<Call> calls;
std::function<s16(const Call&)> on_call;  // the handler's answer and side effects

s16 record(s16 o, s16 msg, s16 arg) {
  const Call call{o, objs[o].kind, msg, arg};
  calls.push_back(call);
  return on_call ? on_call(call) : 0;
}

std::vector<s16> updated() {
  std::vector<s16> list;
  for (const Call& c : calls) {
    if (c.msg == MSG_UPDATE) list.push_back(c.obj);
  }
  return list;
}

class WorldTick : public ::testing::Test {
 protected:
  static constexpr s16 OX = 400, OY = 200, W = 240, H = 160;

  WorldTick() {
    saved_vp_ = gamevp;
    vp_.originx = OX;
    vp_.originy = OY;
    vp_.width = W;
    vp_.height = H;
    gamevp = &vp_;
    for (auto& column : bd) {
      for (u16& cell : column) cell = 0;
    }
    initobjinfo();
    for (s16 k = 0; k < NUM_KINDS; ++k) {
      if (k != KILLME) kindmsg[k] = record;
    }
    initobjs();
    objs[0].x = OX + 100;
    objs[0].y = OY + 60;
    objs[0].modflg = 0;
    calls.clear();
    on_call = nullptr;
  }
  ~WorldTick() override {
    gamevp = saved_vp_;
    on_call = nullptr;
    initobjinfo();
  }

  pc::Machine machine_;
  vptype vp_;
  vptype* saved_vp_ = nullptr;
};

TEST_F(WorldTick, OnlyObjectsReachingTheActiveWindowAreUpdated) {
  struct Case {
    const char* what;
    s16 x, y;  // of a 12 by 12 apple
    bool active;
  };
  const Case cases[] = {
      {"100 left of the view", OX - 100 - 12, OY, false},
      {"right edge at 96 left of the view", OX - 96 - 12, OY, true},
      {"97 right of the view", OX + W + 97, OY, false},
      {"96 right of the view", OX + W + 96, OY, true},
      {"bottom edge 48 above", OX, OY - 48 - 12, true},
      {"bottom edge 49 above", OX, OY - 49 - 12, false},
      {"48 below", OX, OY + H + 48, true},
      {"49 below", OX, OY + H + 49, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    initobjs();
    addobj(APPLE, c.x, c.y);
    calls.clear();
    updobjs(1);
    EXPECT_EQ(numscrnobjs, c.active ? 2 : 1);
    EXPECT_EQ(scrnobjs[0], 0);
    EXPECT_EQ(updated(), c.active ? std::vector<s16>({0, 1}) : std::vector<s16>({0}));
  }
}

// With 250 objects near the view only the player and the first 191 others act.
TEST_F(WorldTick, AtMost192ObjectsActPerTick) {
  for (int i = 0; i < 250; ++i) addobj(APPLE, objs[0].x, objs[0].y);  // all under the player
  updobjs(1);
  EXPECT_EQ(numscrnobjs, 192);
  std::vector<s16> want;
  for (s16 o = 0; o < 192; ++o) want.push_back(o);
  EXPECT_EQ(updated(), want);
  int touches = 0;
  for (const Call& c : calls) {
    if (c.msg != MSG_TOUCH) continue;
    ++touches;
    EXPECT_LT(c.obj, 192);
    EXPECT_LT(c.arg, 192);
  }
  EXPECT_EQ(touches, 2 * 191);  // the player touches each active apple, both ways
}

// Two overlapping touchers exchange the pair of messages in each one's turn.
TEST_F(WorldTick, TouchesAreDeliveredBothWaysInEachTouchersTurn) {
  const s16 token = addobj(TOKEN, objs[0].x + 4, objs[0].y + 8);
  const s16 apple = addobj(APPLE, objs[0].x + 15, objs[0].y);      // overlaps by one pixel
  const s16 beside = addobj(APPLE, objs[0].x, objs[0].y + 32);     // edges touch: no overlap
  updobjs(1);
  const std::vector<Call> want = {
      {0, PLAYER, MSG_UPDATE, 0},
      {0, PLAYER, MSG_TOUCH, token},   {token, TOKEN, MSG_TOUCH, 0},
      {0, PLAYER, MSG_TOUCH, apple},   {apple, APPLE, MSG_TOUCH, 0},
      {token, TOKEN, MSG_UPDATE, 0},
      {token, TOKEN, MSG_TOUCH, 0},    {0, PLAYER, MSG_TOUCH, token},
      {token, TOKEN, MSG_TOUCH, apple}, {apple, APPLE, MSG_TOUCH, token},
      {apple, APPLE, MSG_UPDATE, 0},
      {beside, APPLE, MSG_UPDATE, 0},
  };
  EXPECT_EQ(calls, want);
  EXPECT_EQ(objs[token].modflg, 0xC000);
  EXPECT_EQ(objs[apple].modflg, 0xC000);
}

TEST_F(WorldTick, ModeZeroMarksEveryActiveObjectAndStillDeliversTouches) {
  const s16 token = addobj(TOKEN, objs[0].x, objs[0].y);
  const s16 far = addobj(GEM, 10, 10);
  objs[token].hitdelay = 2;
  updobjs(0);
  EXPECT_TRUE(updated().empty());
  EXPECT_EQ(objs[0].modflg, 0xC000);
  EXPECT_EQ(objs[token].modflg, 0xC000);
  EXPECT_EQ(objs[far].modflg, 0);
  EXPECT_EQ(objs[token].hitdelay, 2);
  EXPECT_EQ(calls.size(), 4u);  // two touch pairs
}

TEST_F(WorldTick, AnObjectKilledByTheFirstMessageOfAPairGetsNoSecond) {
  const s16 apple = addobj(APPLE, objs[0].x, objs[0].y);
  on_call = [](const Call& c) -> s16 {
    if (c.obj == 0 && c.msg == MSG_TOUCH) killobj(c.arg);
    return 0;
  };
  updobjs(1);
  const std::vector<Call> want = {{0, PLAYER, MSG_UPDATE, 0}, {0, PLAYER, MSG_TOUCH, apple}};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(objs[apple].kind, KILLME);
}

// A board loaded during the tick (death at a checkpoint) ends the tick: no entry of the old
// list is updated or touched, and nothing of the new table acts before the next tick.
TEST_F(WorldTick, ATableReplacedDuringTheTickEndsIt) {
  struct Case {
    const char* what;
    s16 reload_obj, reload_msg;
  };
  const Case cases[] = {
      {"in the player's update", 0, MSG_UPDATE},
      {"in a touch", 1, MSG_TOUCH},
      {"in a later object's update", 1, MSG_UPDATE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& column : bd)
      for (u16& cell : column) cell = 0;  // no marks left by the previous case's ticks
    initobjs();
    objs[0].x = OX + 100;
    objs[0].y = OY + 60;
    addobj(TOKEN, objs[0].x, objs[0].y);
    for (int i = 0; i < 5; ++i) addobj(APPLE, objs[0].x, objs[0].y);
    calls.clear();
    bool reloaded = false;
    on_call = [&](const Call& call) -> s16 {
      if (!reloaded && call.obj == c.reload_obj && call.msg == c.reload_msg) {
        reloaded = true;
        zapobjs();  // as loading a board does
        objs[0].x = OX;
        objs[0].y = OY;
        addobj(TOKEN, OX, OY);
      }
      return 1;
    };
    updobjs(1);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(calls.back().obj, c.reload_obj);
    EXPECT_EQ(calls.back().msg, c.reload_msg);
    EXPECT_EQ(objs[1].modflg, 0);  // the new board's object was not touched by the old tick
    calls.clear();
    on_call = nullptr;
    updobjs(1);  // the next tick runs over the new table
    EXPECT_EQ(updated(), std::vector<s16>({0, 1}));
  }
}

// A board loaded during the tick whose cells are all marked (as re-entry at a checkpoint
// leaves them) gets its objects near the view marked too, so the refresh draws them over the
// repainted cells; objects far away, and those standing on unmarked cells, keep their marks.
TEST_F(WorldTick, ATableReplacedDuringTheTickMarksItsObjectsOnMarkedCells) {
  addobj(TOKEN, objs[0].x, objs[0].y);
  s16 near = 0, far = 0, unmarked = 0;
  on_call = [&](const Call& call) -> s16 {
    if (call.obj != 1 || call.msg != MSG_TOUCH || near != 0) return 0;
    zapobjs();
    for (int c = (OX + 80) / 16; c < BOARD_XS; ++c)
      for (u16& cell : bd[c]) cell |= 0xC000;
    near = addobj(APPLE, OX + 80, OY + 80);
    far = addobj(APPLE, OX + W + 200, OY);
    unmarked = addobj(APPLE, OX - 60, OY + 20);
    return 0;
  };
  updobjs(1);
  ASSERT_NE(near, 0);
  EXPECT_EQ(objs[near].modflg, 0xC000);
  EXPECT_EQ(objs[far].modflg, 0);
  EXPECT_EQ(objs[unmarked].modflg, 0);
  EXPECT_EQ(numscrnobjs, 3);  // the list names the new board's objects near the view
}

TEST_F(WorldTick, HitDelayCountsDownForActiveObjectsInPlay) {
  const s16 a = addobj(GEM, OX, OY);
  const s16 b = addobj(GEM, OX + 20, OY);
  const s16 far = addobj(GEM, 0, 0);
  objs[a].hitdelay = 3;
  objs[b].hitdelay = 0;
  objs[far].hitdelay = 3;
  updobjs(1);
  EXPECT_EQ(objs[a].hitdelay, 2);
  EXPECT_EQ(objs[b].hitdelay, 0);
  EXPECT_EQ(objs[far].hitdelay, 3);
}

// A changed object marks the cells it left; an object over a marked cell is redrawn too.
TEST_F(WorldTick, RedrawMarksSpreadFromChangedObjectsToTheCellsAndBack) {
  const s16 mover = addobj(GEM, 480, 224);    // cells (30..30, 14..14)
  const s16 still = addobj(APPLE, 490, 230);  // overlaps the cell the mover leaves
  const s16 apart = addobj(APPLE, 560, 224);
  on_call = [&](const Call& c) -> s16 {
    if (c.obj != mover || c.msg != MSG_UPDATE) return 0;
    objs[mover].x = 520;
    return 1;
  };
  updobjs(1);
  EXPECT_EQ(bd[30][14], 0xC000);  // where the mover was
  EXPECT_EQ(bd[32][14], 0);       // where it went: drawn by the object itself
  EXPECT_EQ(objs[mover].modflg, 0xC000);
  EXPECT_EQ(objs[still].modflg, 0xC000);
  EXPECT_EQ(objs[apart].modflg, 0);
}

TEST_F(WorldTick, TheTickClearsTheScrollRequestAndNotesThePlayersPosition) {
  scrollxd = 8;
  scrollyd = -8;
  on_call = [](const Call& c) -> s16 {
    if (c.obj == 0 && c.msg == MSG_UPDATE) objs[0].x += 4;
    return 0;
  };
  const s16 x0 = objs[0].x;
  updobjs(1);
  EXPECT_EQ(scrollxd, 0);
  EXPECT_EQ(scrollyd, 0);
  EXPECT_EQ(oldx0, x0);
  EXPECT_EQ(oldy0, objs[0].y);
}

TEST_F(WorldTick, BottomLineStaysOneTickLongerThanItsTime) {
  std::strcpy(botmsg, "hello");
  bottime = 80;
  statmodflg = 0;
  int ticks = 0;
  while (botmsg[0] != 0 && ticks < 1000) {
    updbotmsg();
    ++ticks;
  }
  EXPECT_EQ(ticks, 81);
  EXPECT_EQ(statmodflg, 0xC000);
  bottime = 5;
  updbotmsg();
  EXPECT_EQ(bottime, 5);  // an empty line leaves the time alone
}

// The volume's tiles: lava steps on odd frame counts, splashing water notes the contact.
struct TileTick : test::HandlerTest {};

TEST_F(TileTick, AnimationReachesTheViewsLastColumnAndRowAndNoFurther) {
  struct Case {
    const char* what;
    s16 ox, oy;  // the view's origin (20 by 10 cells)
    s16 c, r;
    bool steps;
  };
  const Case cases[] = {
      {"first cell", 0, 0, 0, 0, true},
      {"last column and row", 0, 0, 20, 10, true},
      {"a column beyond", 0, 0, 21, 10, false},
      {"a row beyond", 0, 0, 20, 11, false},
      {"last column and row, off the cell grid", 72, 37, 24, 12, true},
      {"left of the view", 72, 37, 3, 5, false},
      {"above the view", 72, 37, 10, 1, false},
      {"the board's last cell", 1808, 864, 127, 63, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& column : bd)
      for (u16& cell : column) cell = 0;
    bd[c.c][c.r] = 400;
    vp.originx = c.ox;
    vp.originy = c.oy;
    gamecount = 1;
    updbkgnd();
    EXPECT_EQ(bd[c.c][c.r], c.steps ? 401 | CELL_MARKS : 400);
  }
}

TEST_F(TileTick, TouchesReachTheTilesUnlessSheRisesOrDies) {
  for (s16 stat : {0, 4, 5}) {
    SCOPED_TRACE("state " + std::to_string(stat));
    place_player(100, 100);  // cells 6 and 7, rows 6 to 8
    objs[0].stat = stat;
    bd[7][8] = 410;
    lastwater = 0;
    gamecount = 50;
    touchbkgnd(0);
    EXPECT_EQ(lastwater, stat == 0 ? 50 : 0);
  }
}

}  // namespace
}  // namespace rysa
