// The heroine's forms tick by tick (fish, frog, bird, map walker), her transformations, and the
// view request that follows her.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/game/draw_log.h"
#include "tests/game/sound_log.h"
#include "tests/game/world_fixture.h"

namespace rysa {
namespace {

using test::AIR;
using test::Fire1;
using test::Fire2;
using test::Input;
using test::L;
using test::None;
using test::PATH;
using test::R;
using test::Up;
using test::WALL;
using test::WATER;

struct PlayerForms : test::SmallWorld {};

// --- the view request ---

struct ScrollCase {
  const char* what;
  s16 xl;
  u8 mode;
  s16 ox, oy, px, py, look;
  s16 sx, sy;
};

TEST_F(PlayerForms, CalcScrollFollowsWithinItsMarginsAndBand) {
  // 15 x 11 cells: sideways margins ox + 88 and ox + 136; vertical band py - 80 .. py - 32.
  const ScrollCase cases[] = {
      {"left margin", 16, kModeVga, 100, 100, 187, 150, 0, -8, 0},
      {"just inside the left margin", 16, kModeVga, 100, 100, 188, 150, 0, 0, 0},
      {"origin below 8 never scrolls left", 16, kModeVga, 4, 100, 50, 150, 0, 0, 0},
      {"origin 8 still scrolls left", 16, kModeVga, 8, 100, 95, 150, 0, -8, 0},
      {"right margin", 16, kModeVga, 100, 100, 237, 150, 0, 8, 0},
      {"just inside the right margin", 16, kModeVga, 100, 100, 236, 150, 0, 0, 0},
      {"right limit of the origin", 16, kModeVga, 1792, 100, 1930, 150, 0, 0, 0},
      {"last step before the limit", 16, kModeVga, 1784, 100, 1921, 150, 0, 8, 0},
      {"own form in CGA", 16, kModeCga, 100, 100, 237, 150, 0, 8, 0},
      {"own form in EGA", 16, kModeEga, 100, 100, 237, 150, 0, 8, 0},
      {"walker in VGA", 4, kModeVga, 100, 100, 237, 150, 0, 4, 0},
      {"walker in CGA", 4, kModeCga, 100, 100, 187, 150, 0, -4, 0},
      {"walker in EGA", 4, kModeEga, 100, 100, 237, 150, 0, 8, 0},
      {"in the band, no look", 16, kModeVga, 100, 100, 200, 150, 0, 0, 0},
      {"look down in the band", 16, kModeVga, 100, 100, 200, 150, 2, 0, 2},
      {"look up in the band", 16, kModeVga, 100, 100, 200, 150, -2, 0, -2},
      {"look that would leave the band", 16, kModeVga, 100, 118, 200, 150, 2, 0, 0},
      {"view below the band", 16, kModeVga, 100, 130, 200, 150, 2, 0, -12},
      {"view above the band", 16, kModeVga, 100, 60, 200, 150, 0, 0, 10},
      {"band held at the top", 16, kModeVga, 100, 16, 200, 20, 0, 0, -16},
      {"band held at the bottom", 16, kModeVga, 100, 850, 200, 1000, 0, 0, 14},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.what);
    x_ourmode = c.mode;
    objs[0].xl = c.xl;
    objs[0].x = c.px;
    objs[0].y = c.py;
    origin(c.ox, c.oy);
    scrollxd = scrollyd = 0;
    calc_scroll(c.look);
    EXPECT_EQ(scrollxd, c.sx);
    EXPECT_EQ(scrollyd, c.sy);
  }
}

TEST_F(PlayerForms, OwnFormAsksTheViewToFollowHerWalkAndHerLook) {
  paint(0, 10, 127, 10, WALL);
  objs[0].x = 232;
  objs[0].y = 128;
  objs[0].statcount = 5;
  origin(96, 60);  // sideways margin 232; vertical band 48 .. 96
  tick(R);         // the walk starts without a step
  EXPECT_EQ(scrollxd, 0);
  tick(R);
  EXPECT_EQ(objs[0].x, 240);
  EXPECT_EQ(scrollxd, 8);
  tick(R);
  tick(None);
  tick(None);  // stopped, facing right
  ASSERT_EQ(objs[0].xd, 0);
  scrollyd = 0;
  tick(test::Down);
  EXPECT_EQ(scrollyd, 2);
}

// --- transformations ---

TEST_F(PlayerForms, TransformationKeepsTheFeetLevelAndTakesEveryToken) {
  paint(0, 10, 127, 10, WALL);
  objtype& p = objs[0];
  p.x = 67;
  p.y = 128;
  p.extra = -1;
  p.statcount = 42;
  p.substat = 4;
  p.xd = 1;
  p.yd = 2;
  p.cnt = 3;
  for (s16 item : {INV_KEY, INV_FROG, INV_HUMAN, INV_GEM, INV_FROG, INV_FISH}) addinv(item);

  playerxfm(INV_FROG);
  EXPECT_EQ(p.kind, RYSAFROG);
  EXPECT_EQ(p.x, 64);
  EXPECT_EQ(p.y, 150);
  EXPECT_EQ(p.xl, 14);
  EXPECT_EQ(p.yl, 10);
  EXPECT_EQ(p.stat | p.substat | p.cnt | p.xd | p.yd, 0);
  EXPECT_EQ(p.extra, -1);
  EXPECT_EQ(p.statcount, 42);
  ASSERT_EQ(pl.numinv, 2);
  EXPECT_EQ(pl.inv[0], INV_KEY);
  EXPECT_EQ(pl.inv[1], INV_GEM);
  EXPECT_STREQ(botmsg, "POOF!");

  // The form she has already: nothing at all.
  botmsg[0] = 0;
  addinv(INV_FROG);
  playerxfm(INV_FROG);
  EXPECT_EQ(p.y, 150);
  EXPECT_EQ(pl.numinv, 3);
  EXPECT_STREQ(botmsg, "");
}

struct XfmCase {
  const char* what;
  s16 kind, stat, x, y;
  std::vector<std::pair<int, int>> walls;  // cells
  s16 item;
  s16 want_kind, want_x, want_y;
  const char* text;
};

TEST_F(PlayerForms, TransformationTriesFeetThenTopAndMayBeRefused) {
  const XfmCase cases[] = {
      {"feet level", PLAYER, 0, 67, 128, {}, INV_FROG, RYSAFROG, 64, 150, "POOF!"},
      {"top level when the feet do not fit", PLAYER, 0, 64, 128, {{5, 9}}, INV_FISH, RYSAFISH, 64,
       128, "KABOOM!"},
      {"refused when neither fits", PLAYER, 0, 64, 128, {{5, 9}, {5, 8}}, INV_FISH, PLAYER, 64,
       128, ""},
      {"the map walker turns too", TINY, 4, 83, 100, {}, INV_BIRD, RYSABIRD, 80, 94, "ZZZZZZZT!"},
      {"back to her own form", RYSAFISH, 0, 100, 60, {}, INV_HUMAN, PLAYER, 96, 44, "FOOF!"},
      {"not an item", PLAYER, 0, 67, 128, {}, 11, PLAYER, 67, 128, ""},
      {"nothing while she dies", PLAYER, 5, 67, 128, {}, INV_FISH, PLAYER, 67, 128, ""},
      {"nothing while she rises", PLAYER, 4, 67, 128, {}, INV_FROG, PLAYER, 67, 128, ""},
      {"a form ignores its state", RYSAFROG, 4, 67, 150, {}, INV_HUMAN, PLAYER, 64, 128, "FOOF!"},
  };
  for (const XfmCase& c : cases) {
    SCOPED_TRACE(c.what);
    paint(0, 0, 127, 63, AIR);
    paint(0, 10, 127, 10, WALL);
    for (auto [col, row] : c.walls) bd[col][row] = WALL;
    become(c.kind, c.x, c.y);
    objs[0].stat = c.stat;
    pl.numinv = 0;
    addinv(INV_BIRD);
    botmsg[0] = 0;
    playerxfm(c.item);
    EXPECT_EQ(objs[0].kind, c.want_kind);
    EXPECT_EQ(objs[0].x, c.want_x);
    EXPECT_EQ(objs[0].y, c.want_y);
    EXPECT_EQ(objs[0].xl, kindxl[c.want_kind]);
    EXPECT_EQ(objs[0].yl, kindyl[c.want_kind]);
    EXPECT_STREQ(botmsg, c.text);
    // A refused change keeps the token held; a made one leaves no transformation item.
    EXPECT_EQ(invcount(INV_BIRD), std::strlen(c.text) == 0 ? 1 : 0);
  }
}

// --- the forms tick by tick ---

// One tick of a form: the controller, then object 0 as the tick leaves it and the sounds the
// tick played.
struct FormRow {
  Input in;
  s16 x, y, xd, yd, face, frame;
  std::vector<test::SoundCall> sounds = {};
};

// face: the form's facing word (substat for the fish and the bird, extra for the frog).
void play_form(const std::vector<FormRow>& rows, s16 objtype::*face) {
  int n = 0;
  for (const FormRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "tick " << ++n);
    test::sounds_played().clear();
    EXPECT_EQ(test::SmallWorld::tick(r.in), 1);
    EXPECT_EQ(test::sounds_played(), r.sounds);
    const objtype& p = objs[0];
    EXPECT_EQ(p.x, r.x);
    EXPECT_EQ(p.y, r.y);
    EXPECT_EQ(p.xd, r.xd);
    EXPECT_EQ(p.yd, r.yd);
    EXPECT_EQ(p.*face, r.face);
    EXPECT_EQ(formframe(), r.frame);
  }
}

// Each form draws one frame of its own table at its place, the map walker 2 pixels lower;
// kind 55 draws nothing.
TEST_F(PlayerForms, EachFormDrawsItsFrame) {
  using test::shape;
  struct Case {
    const char* what;
    s16 kind, cnt, substat, extra, xd, yd, statcount;
    std::vector<test::Drawn> want;
  };
  const Case cases[] = {
      {"fish, phase 2, facing right", RYSAFISH, 2, 8, 0, 0, 0, 0, {shape(51, 5, 64, 96)}},
      {"fish, phase 3, facing left", RYSAFISH, 3, -8, 0, 0, 0, 0, {shape(51, 1, 64, 96)}},
      {"fish, never moved", RYSAFISH, 1, 0, 0, 0, 0, 0, {shape(51, 1, 64, 96)}},
      {"frog facing right", RYSAFROG, 0, 0, 4, 0, 0, 0, {shape(63, 0, 64, 96)}},
      {"frog facing left", RYSAFROG, 0, 0, -8, 0, 0, 0, {shape(63, 3, 64, 96)}},
      {"frog never moved", RYSAFROG, 0, 0, 0, 0, 0, 0, {shape(63, 3, 64, 96)}},
      {"bird, phase 3, facing left", RYSABIRD, 3, -4, 0, 0, 0, 0, {shape(11, 7, 64, 96)}},
      {"bird, phase 5, facing right", RYSABIRD, 5, 4, 0, 0, 0, 0, {shape(11, 1, 64, 96)}},
      {"walker going right", TINY, 0, 0, 0, 1, 0, 2, {shape(16, 2, 64, 98)}},
      {"walker going left", TINY, 0, 0, 0, -1, 0, 3, {shape(16, 11, 64, 98)}},
      {"walker going up", TINY, 0, 0, 0, 0, -1, 2, {shape(16, 6, 64, 98)}},
      {"walker going down", TINY, 0, 0, 0, 0, 1, 3, {shape(16, 5, 64, 98)}},
      {"walker standing", TINY, 0, 0, 0, 0, 0, 0, {shape(16, 4, 64, 98)}},
      {"kind 55", RYSASPIDER, 0, 0, 0, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    become(c.kind, 64, 96);
    objtype& p = objs[0];
    p.cnt = c.cnt;
    p.substat = c.substat;
    p.extra = c.extra;
    p.xd = c.xd;
    p.yd = c.yd;
    p.statcount = c.statcount;
    test::DrawLog log;
    sendmsg(0, MSG_DRAW, 0);
    EXPECT_EQ(log.take(), c.want);
  }
}

constexpr Input UpFire1{0, -1, 1}, RFire1{1, 0, 1}, DownFire2{0, 1, 0, 1}, RFire2{1, 0, 0, 1};

TEST_F(PlayerForms, FishSinksSwimsRisesAndNeverSwimsOutSideways) {
  paint(2, 5, 30, 9, WATER);  // water from y 80 to 159, air above
  paint(0, 10, 127, 10, WALL);
  become(RYSAFISH, 64, 96);
  // The random draws from 1 on: the 5th, 9th and 11th are 0 mod 4 and release a bubble.
  play_form(
      {
          {None, 64, 97, 0, 1, 0, 1},  // sinks, slowly
          {None, 64, 99, 0, 2, 0, 2},
          {R, 72, 101, 8, 2, 0, 1},  // the facing follows the step of the tick before
          {R, 80, 103, 8, 2, 8, 3},
          {Up, 80, 104, 0, 1, 8, 4},
          {Up, 80, 104, 0, 0, 8, 5},
          {UpFire1, 80, 102, 0, -2, 8, 4, {{1, 37}}},
          {Up, 80, 99, 0, -3, 8, 3},
          {Up, 80, 95, 0, -4, 8, 4},
          {Up, 80, 90, 0, -5, 8, 5},
          {Up, 80, 84, 0, -6, 8, 4},
          {Up, 80, 77, 0, -7, 8, 3},  // its head is out of the water now
          {None, 80, 72, 0, -5, 8, 4},
          {R, 80, 69, 8, -3, 8, 5},  // out of the water it cannot swim sideways
          {None, 80, 68, 0, -1, 8, 4},
          {None, 80, 69, 0, 1, 8, 3},
      },
      &objtype::substat);
  EXPECT_EQ(fire1off, 1);
  EXPECT_EQ(count_kind(BUBBLE), 3);
  const s16 first = last_of(BUBBLE) - 2;
  EXPECT_EQ(objs[first].x, 86);
  EXPECT_EQ(objs[first].y, 101);
}

TEST_F(PlayerForms, FishSettlesOnTheBottom) {
  paint(2, 5, 30, 9, WATER);
  paint(0, 10, 127, 10, WALL);
  become(RYSAFISH, 64, 140);
  objs[0].yd = 7;
  tick();
  EXPECT_EQ(objs[0].y, 144);  // 147 is blocked: down to the cell boundary
  EXPECT_EQ(objs[0].yd, 7);
  tick();
  EXPECT_EQ(objs[0].y, 144);
}

struct ShotCase {
  const char* what;
  Input in;
  s16 facing;
  s16 bullet_x, bullet_xd;
};

TEST_F(PlayerForms, FishShootsFromItsPlaceBeforeItMoves) {
  const ShotCase cases[] = {
      {"facing right, swimming right", RFire2, 8, 56, 12},
      {"facing left, still", Fire2, -8, 88, -8},
      {"never moved: a bullet that stands", Fire2, 0, 56, 0},
  };
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.what);
    paint(2, 5, 30, 9, WATER);
    become(RYSAFISH, 64, 96);
    objs[0].substat = c.facing;
    numobjs = 1;
    fire2off = 0;
    test::sounds_played().clear();
    tick(c.in);
    EXPECT_EQ(test::sounds_played(), (std::vector<test::SoundCall>{{1, 38}}));
    const s16 b = last_of(FISHBULLET);
    ASSERT_NE(b, 0);
    EXPECT_EQ(objs[b].x, c.bullet_x);
    EXPECT_EQ(objs[b].y, 96);
    EXPECT_EQ(objs[b].xd, c.bullet_xd);
    EXPECT_EQ(fire2off, 1);
  }
}

TEST_F(PlayerForms, FrogHopsByItselfAndRunsFasterOnTheGrid) {
  paint(0, 10, 127, 10, WALL);
  become(RYSAFROG, 64, 150);
  objs[0].extra = 1;
  play_form(
      {
          {R, 68, 142, 4, -8, 1, 0, {{1, 18}}},  // on the ground: a hop, and a run starts with 4 pixels
          {R, 72, 135, 4, -7, 4, 0},
          {R, 80, 129, 8, -6, 4, 0},  // on the 8-pixel grid: 8
          {L, 72, 124, -8, -5, 8, 0},
          {L, 64, 120, -8, -4, -8, 3},
          {None, 64, 117, 0, -3, -8, 3},
          {None, 64, 115, 0, -2, -8, 3},
          {None, 64, 114, 0, -1, -8, 3},
          {None, 64, 114, 0, 0, -8, 3},
          {None, 64, 115, 0, 1, -8, 3},
          {None, 64, 117, 0, 2, -8, 3},
          {None, 64, 120, 0, 3, -8, 3},
          {None, 64, 124, 0, 4, -8, 3},
          {None, 64, 129, 0, 5, -8, 3},
          {None, 64, 135, 0, 6, -8, 3},
          {None, 64, 142, 0, 7, -8, 3},
          {None, 64, 150, 0, 8, -8, 3},
          {None, 64, 142, 0, -8, -8, 3, {{1, 18}}},  // and off again
      },
      &objtype::extra);
}

TEST_F(PlayerForms, FrogLeapsWhileAButtonIsHeldAndLandsOnTheCellBoundary) {
  paint(0, 10, 127, 10, WALL);
  become(RYSAFROG, 64, 150);
  s16 peak = 150;
  test::sounds_played().clear();
  tick(Fire1);
  EXPECT_EQ(test::sounds_played(), (std::vector<test::SoundCall>{{1, 43}})) << "the long hop";
  EXPECT_EQ(objs[0].yd, -12);
  EXPECT_EQ(fire1off, 0);  // the button is not latched
  for (int i = 0; i < 30 && objs[0].yd != 0; ++i) {
    tick(Fire1);
    peak = std::min(peak, objs[0].y);
  }
  EXPECT_EQ(peak, 150 - 78);

  become(RYSAFROG, 64, 140);
  objs[0].yd = 5;
  tick();
  EXPECT_EQ(objs[0].y, 146);
  tick();  // 153 is blocked: down to the boundary, and the fall ends
  EXPECT_EQ(objs[0].y, 150);
  EXPECT_EQ(objs[0].yd, 0);
}

TEST_F(PlayerForms, FrogFacingWordSurvivesTheChangeBackAndHerThrowStillGoesBesideHer) {
  paint(0, 10, 127, 10, WALL);
  become(RYSAFROG, 64, 150);
  tick(R);
  tick(R);
  tick(R);
  EXPECT_EQ(objs[0].extra, 4);
  tick(R);
  EXPECT_EQ(objs[0].extra, 8);
  objs[0].y = 150;
  playerxfm(INV_HUMAN);
  ASSERT_EQ(objs[0].kind, PLAYER);
  EXPECT_EQ(objs[0].extra, 8);

  addinv(INV_KNIFE);
  objs[0].statcount = 5;
  tick(Fire2);
  const s16 k = last_of(KNIFE);
  ASSERT_NE(k, 0);
  EXPECT_EQ(objs[k].x, objs[0].x + 12 + 4);
  EXPECT_EQ(objs[k].xd, 8);
}

TEST_F(PlayerForms, BirdFallsFlapsTurnsAndShoots) {
  paint(0, 10, 127, 10, WALL);
  become(RYSABIRD, 64, 96);
  play_form(
      {
          {None, 64, 97, 0, 1, 0, 1},
          {R, 68, 99, 4, 2, 0, 2},
          {R, 72, 102, 4, 3, 4, 3},
          {R, 80, 106, 8, 4, 4, 2},
          {RFire1, 88, 100, 8, -6, 8, 1, {{1, 15}}},  // a flap
          {None, 88, 95, 0, -5, 8, 0},     // six wing phases
          {L, 84, 91, -4, -4, 8, 1},
          {L, 80, 88, -4, -3, -4, 6},
          {DownFire2, 80, 82, 0, -6, -4, 7, {{1, 15}, {1, 34}}},  // fire 2 flaps and shoots
      },
      &objtype::substat);
  EXPECT_EQ(fire1off, 1);
  EXPECT_EQ(fire2off, 1);
  const s16 b = last_of(FIREBULLET);
  ASSERT_NE(b, 0);
  EXPECT_EQ(objs[b].x, 56);
  EXPECT_EQ(objs[b].y, 88);
  EXPECT_EQ(objs[b].xd, -8);
  EXPECT_EQ(objs[b].yd, 2);
}

TEST_F(PlayerForms, BirdDiesOnTheTickItFirstTouchesWaterShieldsOrNot) {
  paint(0, 6, 127, 9, WATER);  // water from y 96
  addinv(INV_SHIELD);
  addinv(INV_SHIELD);
  become(RYSABIRD, 64, 78);
  tick();
  EXPECT_EQ(objs[0].kind, RYSABIRD);  // 79 to 94: still dry
  tick();                             // 81 to 96: one row of water
  EXPECT_EQ(objs[0].kind, PLAYER);
  EXPECT_EQ(objs[0].stat, 5);
  EXPECT_EQ(objs[0].substat, 1);
  EXPECT_EQ(objs[0].y, 80);
  EXPECT_EQ(objs[0].yl, 32);
  EXPECT_EQ(pl.health, 0);
}

// --- the map walker ---

struct WalkerRow {
  Input in;
  s16 x, y, cnt, ox, frame;
};

void walk(test::SmallWorld& w, const std::vector<WalkerRow>& rows) {
  int n = 0;
  for (const WalkerRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "tick " << ++n);
    scrollxd = scrollyd = 0;
    EXPECT_EQ(test::SmallWorld::tick(r.in), 1);
    w.scroll();
    const objtype& p = objs[0];
    EXPECT_EQ(p.x, r.x);
    EXPECT_EQ(p.y, r.y);
    EXPECT_EQ(p.cnt, r.cnt);
    EXPECT_EQ(w.vp.originx, r.ox);
    EXPECT_EQ(formframe(), r.frame);
  }
}

struct PlayerWalker : PlayerForms, ::testing::WithParamInterface<u8> {
  PlayerWalker() {
    x_ourmode = GetParam();
    paint(0, 20, 127, 20, PATH);  // a path along y 320 to 335
    become(TINY, 196, 322);
    origin(64, 260);  // sideways margin at x 200
  }
};

// While the view scrolls in 4-pixel steps (CGA, VGA), the walker waits a tick and then takes 4
// pixels at once; in EGA the view scrolls 8 pixels at a time, and the walker waits three ticks,
// then takes 8. Either way it keeps 2 pixels a tick on average, as when the view stands. To the
// left the same, from the view's left margin at x 152.
TEST_P(PlayerWalker, PacesItsStepsWithTheScroll) {
  struct Way {
    const char* what;
    s16 start;
    std::vector<WalkerRow> four, eight;
  };
  const Way ways[] = {
      {"right", 196,
       {{R, 198, 322, 0, 64, 1}, {R, 200, 322, 0, 64, 2}, {R, 202, 322, 17, 68, 3},
        {R, 202, 322, 16, 68, 0}, {R, 206, 322, 17, 72, 1}, {R, 206, 322, 16, 72, 2},
        {R, 210, 322, 17, 76, 3}},
       {{R, 198, 322, 0, 64, 1}, {R, 200, 322, 0, 64, 2}, {R, 202, 322, 19, 72, 3},
        {R, 202, 322, 18, 72, 0}, {R, 202, 322, 17, 72, 1}, {R, 202, 322, 16, 72, 2},
        {R, 210, 322, 19, 80, 3}, {R, 210, 322, 18, 80, 0}}},
      {"left", 156,
       {{L, 154, 322, 0, 64, 9}, {L, 152, 322, 0, 64, 10}, {L, 150, 322, 15, 60, 11},
        {L, 150, 322, 16, 60, 8}, {L, 146, 322, 15, 56, 9}, {L, 146, 322, 16, 56, 10},
        {L, 142, 322, 15, 52, 11}},
       {{L, 154, 322, 0, 64, 9}, {L, 152, 322, 0, 64, 10}, {L, 150, 322, 13, 56, 11},
        {L, 150, 322, 14, 56, 8}, {L, 150, 322, 15, 56, 9}, {L, 150, 322, 16, 56, 10},
        {L, 142, 322, 13, 48, 11}, {L, 142, 322, 14, 48, 8}}},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    become(TINY, w.start, 322);
    origin(64, 260);
    scrollxd = scrollyd = 0;
    walk(*this, GetParam() == kModeEga ? w.eight : w.four);
  }
}

TEST_P(PlayerWalker, WaitsWhileTheViewKeepsScrolling) {
  objs[0].x = 300;  // far right of the margin
  const s16 step = GetParam() == kModeEga ? 8 : 4;
  tick(R);
  scroll();
  EXPECT_EQ(objs[0].x, 302);
  for (int i = 0; i < 5; ++i) {
    scrollxd = 0;
    tick(R);
    scroll();
    EXPECT_EQ(scrollxd, step);
    EXPECT_EQ(objs[0].x, 302);
    EXPECT_EQ(objs[0].cnt, 16 + (GetParam() == kModeEga ? 3 : 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PlayerWalker, ::testing::Values(kModeCga, kModeEga, kModeVga),
                         [](const auto& mode) {
                           return mode.param == kModeCga   ? std::string("Cga")
                                  : mode.param == kModeEga ? std::string("Ega")
                                                           : std::string("Vga");
                         });

// A count left by a scroll to the right holds the next step for a tick, then doubles one step
// whichever way it goes. She keeps to the map path; with no input she keeps her place and her
// frame.
TEST_F(PlayerForms, WalkerKeepsToThePathAndShowsItsWay) {
  paint(0, 20, 127, 20, PATH);
  become(TINY, 210, 322);
  objs[0].cnt = 17;
  origin(76, 260);
  walk(*this, {
                  {R, 210, 322, 16, 76, 1},
                  {None, 210, 322, 16, 76, 1},
                  {L, 206, 322, 0, 76, 10},
                  {Up, 206, 320, 0, 76, 7},
                  {Up, 206, 320, 0, 76, 6},  // no path above
                  {test::Down, 206, 322, 0, 76, 5},
              });
}

}  // namespace
}  // namespace rysa
