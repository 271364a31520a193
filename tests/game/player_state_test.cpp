// The player's state machine, tick by tick: walking, jumping, landing, climbing, looking,
// throwing, dropping the bag, idling and dying.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/random.h"
#include "game/shm.h"
#include "game/win.h"
#include "host/png_file.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "tests/game/gfx_fixture.h"
#include "tests/game/sound_log.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa {

namespace {

// Indexes into the info table, whose flags the fixture sets for these four, so the tests do not
// depend on a tile file.
enum : u16 { AIR = 0, WALL = 1, LEDGE = 2, VINE = 3 };

// The controller values for one tick. Unset fields are zero, meaning no direction and nothing
// pressed.
struct Input {
  s16 dx = 0, dy = 0, fire1 = 0, fire2 = 0, key = 0;
};

// One tick: the controller, then the player as the tick leaves her and the sounds it played.
struct Row {
  Input in;
  s16 x, y, stat, substat, statcount, xd, frame;
  std::vector<test::SoundCall> sounds = {};
};

// Puts her alone on a small built board and drives her by update messages alone, so each change
// comes from her own handler. A tick reads the controller globals, objs[0] and the tiles in bd,
// and leaves its result in objs[0] and the sound log.
class PlayerState : public ::testing::Test {
 protected:
  PlayerState() {
    // Each tile gets a plain record first, so a cell with some other number still has defined
    // flags.
    for (auto& rec : info) rec = {0x4700, 0x4006, ""};
    info[AIR].flags = 0x4007;
    info[WALL].flags = 0x4006;
    info[LEDGE].flags = 0x4005;  // passable with a floor: one-way platform
    info[VINE].flags = 0x4003;
    paint(0, 0, 127, 63, AIR);
    paint(0, 10, 127, 10, WALL);  // the floor: standing, she is at y 128
    // One entry per state. Standing (0) and being in the air (2) allow a throw; rising (4) and
    // dying (5) are the states in which damage is ignored.
    const s16 flags[NUM_STATES] = {ST_THROW, 0, ST_THROW, 0, ST_SAFE, ST_SAFE};
    for (int i = 0; i < NUM_STATES; ++i) stateinfo[i] = flags[i];
    initobjinfo();
    initobjs();
    resetplayer();
    numscrnobjs = 0;
    bottime = 0;
    stand(64, 128);
    vp_.width = 240;
    vp_.height = 176;
    saved_vp_ = gamevp;
    // The view is a member of the fixture and ends with it, so the destructor must put the old
    // pointer back.
    gamevp = &vp_;
  }
  ~PlayerState() override {
    gamevp = saved_vp_;
    // The controller is global, so a button or latch left set here would act on the first tick of
    // the next test.
    dx1 = dy1 = fire1 = fire2 = key = fire1off = fire2off = 0;
  }

  static void paint(int c0, int r0, int c1, int r1, u16 tile) {
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) bd[c][r] = tile;
  }
  // Puts her at rest at a pixel position. The facing is kept in extra: 1 right, -1 left, 0 front.
  // The kind and the global latches are not touched.
  static void stand(s16 x, s16 y, s16 facing = 0) {
    objtype& p = objs[0];
    p.x = x;
    p.y = y;
    p.xl = 16;
    p.yl = 32;
    p.stat = p.substat = p.xd = p.yd = p.cnt = 0;
    p.statcount = 5;
    p.extra = facing;
  }
  // Sets all five inputs on each call, so nothing stays pressed from the tick before. The latches
  // fire1off and fire2off are left as her handler set them: a tick with the button up does not
  // clear them, and fire1off is still 1 at the end of the full jump below.
  static s16 tick(Input in = {}) {
    dx1 = in.dx;
    dy1 = in.dy;
    fire1 = in.fire1;
    fire2 = in.fire2;
    key = in.key;
    return sendmsg(0, MSG_UPDATE, 0);
  }
  // Each row starts from the state the previous one left, so rows cannot be reordered or dropped.
  // The sound log is emptied before each tick, which makes a row list its own sounds only.
  static void play(const std::vector<Row>& rows) {
    int n = 0;
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "tick " << ++n);
      test::sounds_played().clear();
      tick(r.in);
      EXPECT_EQ(test::sounds_played(), r.sounds);
      const objtype& p = objs[0];
      EXPECT_EQ(p.x, r.x);
      EXPECT_EQ(p.y, r.y);
      EXPECT_EQ(p.stat, r.stat);
      EXPECT_EQ(p.substat, r.substat);
      EXPECT_EQ(p.statcount, r.statcount);
      EXPECT_EQ(p.xd, r.xd);
      EXPECT_EQ(playerframe(), r.frame);
    }
  }
  static s16 count_kind(s16 kind) {
    s16 n = 0;
    // Starts at 1 because slot 0 is the player.
    for (s16 o = 1; o < numobjs; ++o) n = s16(n + (objs[o].kind == kind ? 1 : 0));
    return n;
  }

  pc::Machine machine_;
  vptype vp_;
  vptype* saved_vp_ = nullptr;
};

// The fields are dx, dy and fire 1 in that order, so Jump is fire 1 without a direction.
constexpr Input R{1}, L{-1}, None{}, Down{0, 1}, Up{0, -1}, Jump{0, 0, 1};

// A step is 8 pixels a tick. Walking right shows frame 8 plus the phase in substat (phase 7 gives
// 15, phase 0 gives 8), and walking left shows the phase itself.
TEST_F(PlayerState, WalkStartsStepsStopsAndReverses) {
  play({
      // A press only starts the walk: phase 7, no step.
      {R, 64, 128, 0, 7, 1, 1, 15},
      {R, 72, 128, 0, 0, 1, 1, 8},
      {R, 80, 128, 0, 1, 1, 1, 9},
      // Released: she stops once the count reaches 2, still facing right.
      {None, 80, 128, 0, 1, 2, 1, 9},
      {None, 80, 128, 0, 0, 1, 0, 8},
      {None, 80, 128, 0, 0, 2, 0, 8},
      {None, 80, 128, 0, 0, 3, 0, 21},
      {R, 80, 128, 0, 7, 1, 1, 15},
      {R, 88, 128, 0, 0, 1, 1, 8},
      // Reversal stops her one tick facing the old way, then walks the new way.
      {L, 88, 128, 0, 0, 5, 0, 21},
      {L, 88, 128, 0, 7, 1, -1, 7},
      {L, 80, 128, 0, 0, 1, -1, 0},
      // Released on phase 0: the walking pose stays, and Down does not look.
      {None, 80, 128, 0, 0, 2, -1, 0},
      {None, 80, 128, 0, 0, 3, -1, 0},
      {Down, 80, 128, 0, 0, 4, -1, 0},
  });
  EXPECT_EQ(objs[0].yd, 0);
}

TEST_F(PlayerState, WallStopsTheStepButNotTheWalkCycle) {
  // Column 6 begins at x 96, which is the right edge of a 16-pixel-wide player at 80, so the first
  // step is already blocked.
  paint(6, 8, 6, 9, WALL);
  stand(80, 128);
  play({
      {R, 80, 128, 0, 7, 1, 1, 15},
      {R, 80, 128, 0, 0, 1, 1, 8},
      {R, 80, 128, 0, 1, 1, 1, 9},
  });
}

TEST_F(PlayerState, WalksOffTheEdgeAndFalls) {
  // The gap begins at x 96. At 88 she still covers part of column 5; at 96 she has left it and
  // goes to state 2. Phases 0 to 2 of that state hold y at 128, and the fall shows from the fourth
  // tick in the air.
  paint(6, 10, 127, 10, AIR);
  paint(0, 14, 127, 14, WALL);
  stand(80, 128);
  play({
      {R, 80, 128, 0, 7, 1, 1, 15},
      {R, 88, 128, 0, 0, 1, 1, 8},
      // Half over the gap she still stands; a full cell over it, the floor is gone.
      {R, 96, 128, 2, 0, 1, 1, 40},
      {R, 96, 128, 2, 1, 2, 1, 41},
      {R, 96, 128, 2, 2, 3, 1, 42},
      {R, 104, 130, 2, 2, 4, 1, 44},
  });
}

TEST_F(PlayerState, StuckInAWallShowsTheFrontAndRedrawsNothingElse) {
  // Column 4, rows 8 and 9, are exactly the cells she occupies at (64, 128). The facing is set to
  // 1 first, so that the turn to the front can be seen.
  paint(4, 8, 4, 9, WALL);
  objs[0].extra = 1;
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(objs[0].substat, -1);
  EXPECT_EQ(objs[0].extra, 0);
}

// The start speed is -16 and the speed grows by 2 a tick once the first three phases are over, so
// the rises are 14, 12, 10, 8, 6, 4 and 2: 56 pixels, from 128 to 72. The way down mirrors this,
// and the following move of 16 is the one the floor blocks.
TEST_F(PlayerState, JumpRisesFiftySixPixelsAndLandsInACrouch) {
  const s16 crouch = 60, front_air = 56;
  play({
      {Jump, 64, 128, 2, 0, 6, 0, front_air, {{1, 1}}},
      {None, 64, 128, 2, 1, 7, 0, front_air + 1},
      {None, 64, 128, 2, 2, 8, 0, front_air + 2},
      {None, 64, 114, 2, 3, 9, 0, 58},
      {None, 64, 102, 2, 4, 10, 0, 58},
      {None, 64, 92, 2, 5, 11, 0, 58},
      {None, 64, 84, 2, 6, 12, 0, 58},
      {None, 64, 78, 2, 7, 13, 0, 58},
      {None, 64, 74, 2, 8, 14, 0, 58},
      {None, 64, 72, 2, 9, 15, 0, 58},
      {None, 64, 72, 2, 10, 16, 0, 58},
      {None, 64, 74, 2, 11, 17, 0, 60},
      {None, 64, 78, 2, 12, 18, 0, 60},
      {None, 64, 84, 2, 13, 19, 0, 60},
      {None, 64, 92, 2, 14, 20, 0, 60},
      {None, 64, 102, 2, 15, 21, 0, 60},
      {None, 64, 114, 2, 16, 22, 0, 60},
      {None, 64, 128, 2, 17, 23, 0, 60},
      // Blocked at full speed: landed, a six-tick crouch.
      {None, 64, 128, 0, 18, -6, 0, crouch, {{1, 2}}},
      {None, 64, 128, 0, 18, -5, 0, crouch + 1},
      {None, 64, 128, 0, 18, -4, 0, crouch + 1},
      {None, 64, 128, 0, 18, -3, 0, crouch},
      {None, 64, 128, 0, 18, -2, 0, crouch},
      {None, 64, 128, 0, 18, -1, 0, crouch},
      {None, 64, 128, 0, 18, 4, 0, 16},
  });
  EXPECT_EQ(fire1off, 1);
  EXPECT_EQ(objs[0].cnt, 0);  // the dust has settled
}

// Each item adds 4 to the start speed. With one, the rises are 18, 16 and so on down to 2,
// together 90, so the peak is 288 - 90 = 198; with three they start at 26 and add up to 182,
// giving 106.
TEST_F(PlayerState, ExtraJumpItemsRaiseTheStartSpeed) {
  struct Case {
    int items;
    s16 start_yd, peak_y;
  };
  // The floor moves down to row 20, where she stands at 20 * 16 - 32 = 288, to leave room above
  // for the highest jump.
  paint(0, 10, 127, 10, AIR);
  paint(0, 20, 127, 20, WALL);
  for (Case c : {Case{0, -16, 232}, Case{1, -20, 198}, Case{3, -28, 106}}) {
    SCOPED_TRACE(c.items);
    pl.numinv = 0;
    for (int i = 0; i < c.items; ++i) addinv(INV_JUMP);
    stand(64, 288);
    tick(Jump);
    EXPECT_EQ(objs[0].yd, c.start_yd);
    s16 peak = 288;
    // The tick limit ends the loop even if she does not land; the peak is reached well before it.
    for (int i = 0; i < 20 && objs[0].stat == 2; ++i) {
      tick();
      peak = std::min(peak, objs[0].y);
    }
    EXPECT_EQ(peak, c.peak_y);
  }
}

TEST_F(PlayerState, JumpsUpThroughTheOneWayPlatformAndLandsOnIt) {
  // The ledge's top is at y 112, so standing on it means y 80, and a jump from the floor has to
  // pass through it first.
  paint(0, 7, 127, 7, LEDGE);
  stand(64, 128, 1);
  tick(Jump);
  // After these 13 ticks she is at y 78 with her feet at 110, already falling. The next fall of 6
  // would take her feet to 116, past the ledge's top at 112, so the move is cut short at y 80 and
  // the landing follows a tick later.
  for (int i = 0; i < 12; ++i) tick();
  play({
      // Falling onto the ledge: the blocked move reaches the cell boundary first.
      {None, 64, 80, 2, 13, 19, 0, 60},
      {None, 64, 80, 0, 14, -3, 0, 44, {{1, 2}}},
      {None, 64, 80, 0, 14, -2, 0, 44},
      {None, 64, 80, 0, 14, -1, 0, 44},
      {None, 64, 80, 0, 14, 4, 0, 21},
  });
  // She stands on it: the next tick does not fall.
  tick();
  EXPECT_EQ(objs[0].stat, 0);
  EXPECT_EQ(objs[0].y, 80);
}

// A longer fall gives a longer crouch, and holding a direction shortens it by one tick: 6 or 5
// after seven rows, 3 or 2 after one.
TEST_F(PlayerState, LandingCrouchLength) {
  struct Case {
    s16 drop_rows;  // how far above the floor she starts falling
    Input held;
    int crouch_ticks;
  };
  const Case cases[] = {{7, None, 6}, {7, R, 5}, {1, None, 3}, {1, R, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drop_rows << " rows, dx " << c.held.dx);
    paint(0, 0, 127, 63, AIR);
    paint(0, 10, 127, 10, WALL);
    stand(64, s16(128 - 16 * c.drop_rows));
    objs[0].stat = 2;
    // Phase 2 is the last of the phases that hold y still, so she starts to fall on the first
    // tick.
    objs[0].substat = 2;
    objs[0].yd = 0;
    // One counter limits both loops together to 40 ticks, so a player who never lands or never
    // gets up fails a check instead of hanging the run.
    int guard = 0;
    while (objs[0].stat == 2 && ++guard < 40) tick(c.held);
    ASSERT_EQ(objs[0].stat, 0);
    EXPECT_EQ(objs[0].cnt, 5) << "six ticks of dust, the first gone with the landing tick";
    int crouch = 0;
    // Held right during the crouch would start a walk only after it.
    while (objs[0].statcount < 0 && ++guard < 40) {
      tick(c.held);
      ++crouch;
    }
    EXPECT_EQ(crouch, c.crouch_ticks);
  }
}

TEST_F(PlayerState, ClimbsOnUpDownAndJumpsOffTheVine) {
  // The vine covers rows 4 to 9, so she starts with her whole body in front of it and can take
  // hold from the ground.
  paint(4, 4, 4, 9, VINE);
  stand(64, 128, 1);
  play({
      {Up, 64, 124, 3, 3, 6, 0, 26},
      // Phases 2, 1, 0, 5, 4, 3 with steps 6, 0, 0, 4, 4, 4.
      {Up, 64, 118, 3, 2, 7, 0, 25},
      {Up, 64, 118, 3, 1, 8, 0, 24},
      {Up, 64, 118, 3, 0, 9, 0, 24},
      {Up, 64, 114, 3, 5, 10, 0, 25},
      {Up, 64, 110, 3, 4, 11, 0, 26},
      {Up, 64, 106, 3, 3, 12, 0, 26},
      {Down, 64, 110, 3, 2, 13, 0, 25},
      {None, 64, 110, 3, 2, 14, 0, 25},
      // Sideways without fire 1: a small hop.
      {R, 72, 110, 2, 2, 15, 1, 42},
  });
  // The hop sideways starts at -4, far weaker than the -12 of a jump off the vine with fire 1 or
  // the -16 of a jump from the ground.
  EXPECT_EQ(objs[0].yd, -4);
}

TEST_F(PlayerState, VineGrabHoldsUntilTheDirectionIsReleased) {
  paint(4, 2, 4, 9, VINE);
  stand(64, 100);
  objs[0].y = 96;
  // She is already in the air when she meets the vine. Phase 6 marks a fresh grab, in which a
  // direction still held from the jump would otherwise throw her straight off again; letting go
  // moves her to phase 0.
  objs[0].stat = 2;
  objs[0].substat = 5;
  play({
      {R, 64, 96, 3, 6, 6, 0, 25},
      {R, 64, 96, 3, 6, 7, 0, 25},  // just grabbed: the press does nothing
      {None, 64, 96, 3, 0, 8, 0, 24},
  });
  // Cleared so that the 1 expected at the end can only come from this jump.
  fire1off = 0;
  test::sounds_played().clear();
  tick({1, 0, 1});
  EXPECT_EQ(test::sounds_played(), (std::vector<test::SoundCall>{{1, 1}})) << "a jump off the vine";
  EXPECT_EQ(objs[0].stat, 2);
  EXPECT_EQ(objs[0].x, 72);
  EXPECT_EQ(objs[0].yd, -12);
  EXPECT_EQ(fire1off, 1);
}

TEST_F(PlayerState, ClimbingPastTheVinesTopStandsOnTheGround) {
  paint(4, 6, 4, 9, VINE);
  paint(5, 6, 127, 6, WALL);
  stand(64, 128);
  int guard = 0;
  // She starts out standing at y 128, so the state alone would end the loop before the first tick;
  // the second condition keeps it going until she has climbed.
  while (objs[0].stat != 0 || objs[0].y == 128) {
    tick(Up);
    ASSERT_LT(++guard, 40);
  }
  EXPECT_EQ(objs[0].extra, 0);
  EXPECT_LT(objs[0].y, 96);
}

// While she stands, yd holds how far she looks, not a speed. A press goes to 2 and then stops at
// 3, and release takes off one a tick: 2, 3, 3, 2, 1, 0. Down at its limit has a frame of its own,
// 61.
TEST_F(PlayerState, LookingDownAndUpDecaysAfterRelease) {
  struct Step {
    Input in;
    s16 yd, frame;
  };
  const Step steps[] = {
      {Down, 2, 18}, {Down, 3, 61}, {Down, 3, 61}, {None, 2, 18}, {None, 1, 18}, {None, 0, 16},
      {Up, -2, 19},  {Up, -3, 19},  {None, -2, 19}, {None, -1, 19}, {None, 0, 16},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(++n);
    tick(s.in);
    EXPECT_EQ(objs[0].yd, s.yd);
    EXPECT_EQ(playerframe(), s.frame);
    EXPECT_EQ(objs[0].extra, 0);
  }
}

TEST_F(PlayerState, IdleRemarkDrawsOneRandomNumberEveryCycle) {
  rnd_set(777);
  u32 state = 777;
  // A second copy of the generator, advanced only where the game is expected to draw. Comparing it
  // with rnd_state therefore also shows that no other draw took place.
  const auto next = [&state] {
    state = state * 22695477u + 1u;
    return s16((state >> 16) & 0x7FFF);
  };
  // One tick short of 259, the count at which the remark is chosen.
  objs[0].statcount = 258;
  tick();
  EXPECT_EQ(fidgetnum, next() % 4);
  EXPECT_STREQ(botmsg, fidgetmsg[fidgetnum]);
  EXPECT_EQ(bottime, 25);  // shorter than an ordinary message
  EXPECT_EQ(rnd_state, state);
  // The animation of the chosen remark, then the count restarts at 20 facing front.
  for (s16 sc = 260; sc <= 302; ++sc) tick();
  EXPECT_EQ(objs[0].statcount, 21);
  EXPECT_EQ(rnd_state, state);  // no other draw
  // 21 + 237 = 258, so the next tick chooses a remark again and the cycle is closed.
  for (int i = 0; i < 237; ++i) tick();
  EXPECT_EQ(objs[0].statcount, 258);
  tick();
  EXPECT_EQ(fidgetnum, next() % 4);
  EXPECT_EQ(rnd_state, state);
}

// Standing: the walk frame just after a step, the side frame for 20 ticks, then the front,
// the bored front after 150 and the idle animation after 268.
TEST_F(PlayerState, StandingFramesByTheTimeSpentStill) {
  struct Case {
    s16 extra, statcount, frame;
  };
  const Case cases[] = {{1, 2, 11}, {1, 3, 21}, {-1, 3, 20}, {1, 19, 21}, {1, 20, 16}, {0, 5, 16},
                        {0, 150, 16}, {0, 151, 17}, {0, 268, 17}, {0, 269, 19}};
  // Fixed because the last case, at 269, is inside the idle animation, whose frame depends on the
  // chosen remark.
  fidgetnum = 0;
  for (const Case& c : cases) {
    objs[0].extra = c.extra;
    // Phase 3 makes the walk frame 8 + 3 = 11, which differs from the standing frames 16, 20 and
    // 21.
    objs[0].substat = 3;
    objs[0].statcount = c.statcount;
    EXPECT_EQ(playerframe(), c.frame) << "facing " << c.extra << ", still for " << c.statcount;
  }
}

TEST_F(PlayerState, IdleAnimationFramesFollowTheChosenRemark) {
  fidgetnum = 1;
  const s16 want[] = {19, 16, 18, 16};
  for (s16 sc = 270; sc < 278; sc = s16(sc + 2)) {
    objs[0].statcount = sc;
    // Each frame lasts two counts. At 270, 135 & 3 is 3, so the frame is 16; at 272 it wraps to 0
    // and the frame is 19.
    EXPECT_EQ(playerframe(), want[(sc / 2) & 3]);
  }
  // Below 269 the remark has no effect: this is still the bored front.
  objs[0].statcount = 200;
  EXPECT_EQ(playerframe(), 17);
}

// A blade goes first if one is owned and not already flying, then a knife. A knife that meets a
// wall returns to the inventory, so its count stays at 2, and fire 2 is latched even when nothing
// is thrown.
TEST_F(PlayerState, ThrowsABladeAKnifeOrNothing) {
  struct Case {
    const char* what;
    int blades, knives, flying_blades;
    s16 facing;
    bool wall_ahead;
    s16 want_kind;  // -1: nothing thrown
    s16 knives_after;
    std::vector<test::SoundCall> sounds;
    bool table_full = false;
  };
  const Case cases[] = {
      {"a blade owned and none flying", 1, 2, 0, 1, false, SPINBLAD, 2, {{2, 34}}},
      {"the one blade already flying: a knife", 1, 2, 1, 1, false, KNIFE, 1, {{2, 3}}},
      {"a knife to the left", 0, 1, 0, -1, false, KNIFE, 0, {{2, 3}}},
      {"no knife: nothing", 0, 0, 0, 1, false, -1, 0, {{2, 8}}},
      {"facing front: nothing", 1, 2, 0, 0, false, -1, 2, {}},
      {"a knife into a wall comes back", 0, 2, 0, 1, true, -1, 2, {{2, 8}}},
      {"a blade the full table refuses: silence", 1, 0, 0, 1, false, -1, 0, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    initobjs();
    // Also paints the column back to air, since the board is shared by all the cases. It stops at
    // row 9 to leave the floor alone.
    paint(5, 0, 5, 9, c.wall_ahead ? WALL : AIR);
    stand(64, 128, c.facing);
    objs[0].statcount = 0;  // so that the facing stays as set
    pl.numinv = 0;
    for (int i = 0; i < c.blades; ++i) addinv(INV_BLADE);
    for (int i = 0; i < c.knives; ++i) addinv(INV_KNIFE);
    numscrnobjs = 0;
    // Blades in flight are looked for in the list of objects on screen, which is filled by hand
    // because only the player is updated here.
    for (int i = 0; i < c.flying_blades; ++i) scrnobjs[numscrnobjs++] = addobj(SPINBLAD, 300, 64);
    while (c.table_full && numobjs < MAX_OBJS) addobj(APPLE, 16, 16);
    const s16 before = numobjs;
    fire2off = 0;
    test::sounds_played().clear();
    tick({0, 0, 0, 1});
    EXPECT_EQ(fire2off, 1);
    EXPECT_EQ(invcount(INV_KNIFE), c.knives_after);
    EXPECT_EQ(test::sounds_played(), c.sounds);
    if (c.want_kind < 0) {
      EXPECT_EQ(count_kind(KNIFE) + count_kind(SPINBLAD), c.flying_blades);
      continue;
    }
    ASSERT_EQ(numobjs, before + 1);
    const objtype& w = objs[before];
    EXPECT_EQ(w.kind, c.want_kind);
    // The start is 12 pixels towards the facing side plus 4: 80 to the right, 56 to the left.
    // Column 5 begins at 80, so with the wall there a throw to the right starts inside it.
    EXPECT_EQ(w.x, 64 + 12 * c.facing + 4);
    EXPECT_EQ(w.y, 130);
    EXPECT_EQ(w.xd, (c.want_kind == KNIFE ? 8 : 6) * c.facing);
    EXPECT_EQ(w.statcount, c.want_kind == KNIFE ? 3 : 0) << "a thrown knife starts its flight at 3";
  }
}

TEST_F(PlayerState, SpaceDropsTheBagAndADroppedBagReplacesTheEarlierOne) {
  // 32 is the space key. Without a bag in the inventory it must create nothing.
  tick({0, 0, 0, 0, 32});
  EXPECT_EQ(count_kind(TOKEN), 0);  // no bag held
  addinv(INV_COINS);
  stand(64, 128, 1);
  tick({0, 0, 0, 0, 32});
  ASSERT_EQ(count_kind(TOKEN), 1);
  tick({0, 0, 0, 0, 32});
  EXPECT_EQ(count_kind(TOKEN), 1);
  // The bag stays in the inventory when dropped, which is why a second press can drop it again and
  // the earlier one has to go.
  EXPECT_EQ(invcount(INV_COINS), 1);
}

// The frame is 48 for type 0 or 64 for type 1, plus a quarter of the tick count, stopping at 4:
// tick 8 gives 50, and ticks 16 and 20 both give 52. Tick 21 moves her to the checkpoint, and
// rising then takes 32 more ticks.
TEST_F(PlayerState, DyingShowsTheDeathThenRisesAtTheCheckpoint) {
  struct Case {
    s16 type;
    std::vector<s16> frames;  // after ticks 1, 4, 8, 12, 16, 20
  };
  const Case cases[] = {{0, {48, 49, 50, 51, 52, 52}}, {1, {64, 65, 66, 67, 68, 68}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    initobjs();
    const s16 cp = addobj(CHECKPT, 160, 144);
    // The checkpoint is found by the level number, so the two must agree.
    objs[cp].cnt = pl.level;
    stand(64, 128);
    objs[0].stat = 5;
    objs[0].substat = c.type;
    objs[0].statcount = 0;
    // Before the first tick of the death both types show the same frame.
    EXPECT_EQ(playerframe(), 66);
    pl.health = 0;
    std::vector<s16> got;
    for (int t = 1; t <= 20; ++t) {
      EXPECT_EQ(tick(), 1);
      if (t == 1 || t % 4 == 0) got.push_back(playerframe());
    }
    EXPECT_EQ(got, c.frames);
    EXPECT_EQ(objs[0].stat, 5);
    tick();
    EXPECT_EQ(objs[0].stat, 4);
    EXPECT_EQ(pl.health, START_HEALTH);
    EXPECT_EQ(objs[0].x, 160);
    EXPECT_EQ(objs[0].y, 128);
    for (int t = 0; t < 31; ++t) tick();
    EXPECT_EQ(objs[0].stat, 4);
    tick();
    EXPECT_EQ(objs[0].stat, 0);
  }
}

TEST_F(PlayerState, DeathTypeTwoFliesUpFallsAndLiesDown) {
  stand(64, 96);
  objs[0].stat = 5;
  objs[0].substat = 2;
  objs[0].statcount = 0;
  // The upward speed p_ouch gives at a death. It grows by 2 a tick, so she rises 10, 8, 6, 4 and 2
  // pixels, holds for one tick at 66, and then falls faster and faster.
  objs[0].yd = -12;
  const s16 ys[] = {86, 78, 72, 68, 66, 66, 68, 72, 78, 86, 96, 108, 122};
  for (s16 y : ys) {
    tick();
    EXPECT_EQ(objs[0].y, y);
    // The count waits at 0 while she flies, so the lying animation cannot begin until the floor
    // has stopped her.
    EXPECT_EQ(objs[0].statcount, 0);
  }
  tick();  // blocked by the floor
  EXPECT_EQ(objs[0].statcount, 1);
  tick();
  EXPECT_EQ(objs[0].xl, 32);
  EXPECT_EQ(objs[0].yl, 32);
  EXPECT_EQ(objs[0].y, 138);
  EXPECT_EQ(playerframe(), 72);
}

// Drawing: every frame of the player's table is a solid block of its own colour, every dust
// frame a short bar of another, so the screen tells which frame went where.
struct PlayerDraw : test::GfxTest {
  vptype vp{0, 0, 160, 160, 0, 0, 0, 0};
  vptype* saved = nullptr;

  // The added 1 keeps frame 0 apart from the background colour 0. Player frames use 1 to 80 and
  // dust 100 to 141, so one pixel names both the table and the frame.
  static u8 frame_colour(int f) { return u8(f + 1); }
  static u8 dust_colour(int f) { return u8(100 + f); }

  PlayerDraw() {
    start(kModeVga);
    initobjinfo();
    std::vector<test::TestShape> player, dust;
    for (int f = 0; f < 80; ++f) player.push_back({16, 32, std::vector<u8>(16 * 32, frame_colour(f))});
    for (int f = 0; f < 42; ++f) dust.push_back({16, 4, std::vector<u8>(16 * 4, dust_colour(f))});
    // Both tables are filled by hand, after initobjinfo, because kindtable gives the number under
    // which her shapes are looked up.
    install_table(kindtable[PLAYER], player, 0);
    install_table(14, dust, 0);
    saved = gamevp;
    gamevp = &vp;
    objs[0] = objtype{};
    objs[0].kind = PLAYER;
    objs[0].x = 32;
    objs[0].y = 64;
    objs[0].xl = 16;
    objs[0].yl = 32;
  }
  ~PlayerDraw() override { gamevp = saved; }
  void draw() { sendmsg(0, MSG_DRAW, 0); }
};

TEST_F(PlayerDraw, RisingIsCutOffBelowHerFeet) {
  objs[0].stat = 4;
  // Her feet are at 64 + 32 = 96, so drawing from 89 leaves just seven rows, 89 to 95, above the
  // floor line.
  objs[0].statcount = 8;  // frame 19, drawn from y 89
  draw();
  EXPECT_EQ(pixel(32, 88), 0);
  EXPECT_EQ(pixel(32, 89), frame_colour(19));
  EXPECT_EQ(pixel(47, 95), frame_colour(19));
  EXPECT_EQ(pixel(32, 96), 0);  // the floor line
  EXPECT_EQ(pixel(32, 120), 0);
}

// The dust frame is 41 minus half of cnt, rounded down: 6 gives 38, 4 gives 39, 3 gives 40 and 1
// gives 41.
TEST_F(PlayerDraw, DustSettlesThroughFourFrames) {
  struct Case {
    s16 stat, statcount, substat, cnt;
    int want_frame, want_dust;  // dust -1: none
  };
  const Case cases[] = {
      {0, -6, 0, 6, 60, 38}, {0, -2, 0, 1, 60, 41}, {2, 5, 0, 3, 56, 40},
      {5, 0, 0, 4, 66, -1},  // the first frame of a death has no dust
      {5, 5, 1, 4, 65, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stat " << c.stat << " cnt " << c.cnt);
    // Without clearing, pixels from the case before could pass for this one's.
    clearvp(&vp);
    objs[0].stat = c.stat;
    objs[0].statcount = c.statcount;
    objs[0].substat = c.substat;
    objs[0].cnt = c.cnt;
    draw();
    EXPECT_EQ(pixel(32, 64), frame_colour(c.want_frame));
    EXPECT_EQ(pixel(32, 90), c.want_dust < 0 ? frame_colour(c.want_frame) : dust_colour(c.want_dust));
  }
}

TEST_F(PlayerDraw, LyingBodyIsDrawnHalfACellLower) {
  objs[0].stat = 5;
  objs[0].substat = 2;
  objs[0].statcount = 16;
  // A cnt of 6 would show dust frame 38 in another state, so its absence here comes from the lying
  // pose. The body starts at 64 + 16 = 80.
  objs[0].cnt = 6;
  draw();
  EXPECT_EQ(pixel(32, 79), 0);
  EXPECT_EQ(pixel(32, 80), frame_colour(74));
  EXPECT_EQ(pixel(32, 111), frame_colour(74));  // no dust over it
}

// Rysa on the volume's first level, with its own shapes and tiles, after a few scripted moves.
struct PlayerOnBoard : ::testing::Test {
  std::filesystem::path drive;
  std::unique_ptr<pc::Machine> machine;

  PlayerOnBoard() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "player_board_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    drive = pattern;
    for (const char* name : {"rysa1.sha", "rysa.dma", "1.ry1"})
      fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / name, drive / name);
    pc::MachineConfig cfg;
    cfg.drive = drive;
    machine = std::make_unique<pc::Machine>(cfg);
  }
  ~PlayerOnBoard() override {
    zapobjs();
    shm_exit();
    // The view points into a window that is local to the test body and is gone by now.
    gamevp = nullptr;
    dx1 = dy1 = fire1 = fire2 = key = fire1off = fire2off = 0;
    machine.reset();
    std::filesystem::remove_all(drive);
  }
  // Sends the update to the player alone, so the level's other objects stand still and the outcome
  // depends only on her and the tiles.
  static void ticks(int n, s16 dx, s16 f1 = 0) {
    for (int i = 0; i < n; ++i) {
      dx1 = dx;
      dy1 = 0;
      fire1 = f1;
      fire2 = key = 0;
      sendmsg(0, MSG_UPDATE, 0);
    }
  }
};

TEST_F(PlayerOnBoard, RisesWalksAndJumpsOnTheFirstLevel) {
  x_ourmode = kModeVga;
  gr_init();
  shm_init(xshafile);
  // The wanted tables have to be marked before shm_do loads them. Table 14 is the one her dust
  // comes from.
  for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 14}) shm_want[t] = 1;
  shm_do();
  wintype win{};
  defwin(&win, 0, 0, 19, 10, 4, 5, 1);
  gamevp = &win.inner;
  scrnxs = 15;
  scrnys = 11;
  initinfo();
  initobjinfo();
  initobjs();
  resetplayer();
  setpagemode(0);
  clearvp(&mainvp);
  drawwin(&win);
  loadboard("1.ry1");
  // Set after loadboard, because a board file has a level number of its own, and before p_reenter,
  // which looks for the checkpoint with this number.
  pl.level = 1;
  p_reenter(0);
  ASSERT_EQ(objs[0].stat, 4);

  // Rising takes 32 ticks; the last one leaves her standing, so x0 and y0 are read at rest.
  ticks(33, 0);  // risen
  EXPECT_EQ(objs[0].stat, 0);
  const s16 x0 = objs[0].x, y0 = objs[0].y;
  ticks(5, 1);  // four steps right
  EXPECT_EQ(objs[0].stat, 0);
  EXPECT_EQ(objs[0].y, y0);
  EXPECT_GT(objs[0].x, x0);
  ticks(1, 1, 1);  // a jump to the right, caught in the air
  // With the tick before, this makes seven ticks of the jump. In a plain jump she is then 44
  // pixels up and still rising, so she is caught well clear of the ground.
  for (int i = 0; i < 6; ++i) ticks(1, 1);
  EXPECT_EQ(objs[0].stat, 2);
  EXPECT_LT(objs[0].y, y0);

  // The origin is set before drawing, so that the picture is taken from where she is now. The test
  // checks only that the image file exists; its content is for looking at.
  setorigin();
  drawboard();
  pc::Frame frame;
  machine->video().render(frame);
  host::write_png(std::filesystem::path(TEST_OUT_DIR) / "player_on_level1.png", frame);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TEST_OUT_DIR) / "player_on_level1.png"));
}

}  // namespace
}  // namespace rysa
