// The heroine's missiles tick by tick: the knife's flight, return and pick-up; the spinning
// blade's fall, bounces, homing and wall breaking; the fire bullet's wobble; the fish bullet;
// and which creatures each one kills.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/draw_log.h"
#include "tests/game/sound_log.h"
#include "tests/game/world_fixture.h"

namespace rysa {
namespace {

using test::AIR;
using test::CRACKED;
using test::WALL;

struct PlayerWeapons : test::SmallWorld {
  PlayerWeapons() {
    first_knife = 1;
    paint(0, 10, 127, 10, WALL);  // the floor: y 160
  }
  // A missile as its thrower leaves it.
  static s16 missile(s16 kind, s16 x, s16 y, s16 xd, s16 yd = 0, s16 statcount = 0) {
    const s16 o = addobj(kind, x, y);
    objs[o].xd = xd;
    objs[o].yd = yd;
    objs[o].statcount = statcount;
    return o;
  }
  // This tick's active objects: the player and the given ones.
  static void active(std::initializer_list<s16> list) {
    numscrnobjs = 0;
    scrnobjs[numscrnobjs++] = 0;
    for (s16 o : list) scrnobjs[numscrnobjs++] = o;
  }
};

// One tick of a missile: where it is and how it moves afterwards, and the sounds it played.
struct MissileRow {
  s16 x, y, xd, yd, count;
  std::vector<test::SoundCall> sounds = {};
};

void fly(s16 o, const std::vector<MissileRow>& rows, s16 objtype::*count) {
  int n = 0;
  for (const MissileRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "tick " << ++n);
    test::sounds_played().clear();
    sendmsg(o, MSG_UPDATE, 0);
    EXPECT_EQ(test::sounds_played(), r.sounds);
    EXPECT_EQ(objs[o].x, r.x);
    EXPECT_EQ(objs[o].y, r.y);
    EXPECT_EQ(objs[o].xd, r.xd);
    EXPECT_EQ(objs[o].yd, r.yd);
    EXPECT_EQ(objs[o].*count, r.count);
  }
}

TEST_F(PlayerWeapons, EachMissileDrawsItsFrame) {
  using test::shape;
  struct Case {
    const char* what;
    s16 kind, cnt, xd;
    std::vector<test::Drawn> want;
  };
  const Case cases[] = {
      {"knife", KNIFE, 3, 8, {shape(13, 0, 100, 60)}},
      {"blade, phase 2", SPINBLAD, 2, -6, {shape(45, 2, 100, 60)}},
      {"fire bullet, phase 3", FIREBULLET, 3, 8, {shape(26, 3, 100, 60)}},
      {"fish bullet to the right", FISHBULLET, 0, 12, {shape(51, 22, 100, 60)}},
      {"fish bullet to the left", FISHBULLET, 0, -12, {shape(51, 21, 100, 60)}},
      {"fish bullet standing", FISHBULLET, 0, 0, {shape(51, 21, 100, 60)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const s16 m = missile(c.kind, 100, 60, c.xd);
    objs[m].cnt = c.cnt;
    test::DrawLog log;
    sendmsg(m, MSG_DRAW, 0);
    EXPECT_EQ(log.take(), c.want);
  }
}

// --- the knife ---

TEST_F(PlayerWeapons, KnifeFliesStraightThenTurnsHome) {
  objs[0].x = 20;
  objs[0].y = 90;
  const s16 k = missile(KNIFE, 100, 100, 8, 0, 3);
  fly(k,
      {
          {108, 100, 8, 0, 4},   {116, 100, 8, 0, 5},   {124, 100, 8, 0, 6},
          {132, 100, 8, 0, 7},   {140, 100, 8, 0, 8},   {148, 100, 8, 0, 9},
          {156, 100, 8, 0, 10},  {164, 100, 8, 0, 11},  {172, 100, 8, 0, 12},
          {180, 100, 8, 0, 13},  {188, 100, 8, 0, 14},
          {195, 99, 7, -1, 15},  // homing: one step a tick toward her
          {201, 97, 6, -2, 16},  {206, 94, 5, -3, 17},  {210, 90, 4, -4, 18},
          {213, 86, 3, -4, 19},  // level with her: the climb keeps its speed
          {215, 83, 2, -3, 20},  {216, 81, 1, -2, 21},  {216, 80, 0, -1, 22},
          {215, 80, -1, 0, 23},  {213, 81, -2, 1, 24},
      },
      &objtype::statcount);
}

// After 64 ticks of flight the knife drops a pixel a tick to the floor. Its drop never ends:
// at rest the sideways part of the move (to where it is) still answers. A knife that lies
// where a board put it asks no redraw.
TEST_F(PlayerWeapons, KnifeDropsToTheFloorAfterItsFlight) {
  objs[0].x = 100;
  objs[0].y = 128;
  const s16 k = missile(KNIFE, 100, 146, 0, 0, 64);
  sendmsg(k, MSG_UPDATE, 0);
  EXPECT_EQ(objs[k].statcount, -1);  // flown long enough
  for (int i = 0; i < 10; ++i) sendmsg(k, MSG_UPDATE, 0);
  EXPECT_EQ(objs[k].y, 150);  // on the floor, where it stays
  EXPECT_EQ(objs[k].x, 100);
  EXPECT_EQ(sendmsg(k, MSG_UPDATE, 0), 0) << "lying still";
  EXPECT_EQ(objs[k].y, 150);
  EXPECT_EQ(objs[k].statcount, 0);
}

// Stopped by a wall in the middle of its flight, it does not hang there and turn home: it
// drops to the floor below the place where it stopped.
TEST_F(PlayerWeapons, KnifeThatHitsAWallDropsWhereItStopped) {
  paint(9, 0, 9, 9, WALL);  // x 144 to 159
  objs[0].x = 20;
  objs[0].y = 90;
  const s16 k = missile(KNIFE, 100, 100, 8, 0, 3);
  fly(k, {{108, 100, 8, 0, 4}, {116, 100, 8, 0, 5}, {124, 100, 8, 0, 6}, {132, 100, 8, 0, 7},
          {132, 100, 8, 0, -1}},
      &objtype::statcount);
  for (int i = 0; i < 60; ++i) sendmsg(k, MSG_UPDATE, 0);
  EXPECT_EQ(objs[k].x, 132);
  EXPECT_EQ(objs[k].y, 150);
  EXPECT_EQ(objs[k].statcount, 0);
}

TEST_F(PlayerWeapons, KnifeIsCaughtOnceItIsNoLongerJustThrown) {
  struct Case {
    s16 statcount;
    s16 held;
    bool caught;
  };
  const Case cases[] = {
      {1, 0, false},  {4, 0, false},  {10, 0, false}, {11, 0, true}, {40, 0, true},
      {-1, 0, true},  {0, 0, true},   {0, 2, true},   {0, 3, false}, {20, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.statcount << ", knives held " << c.held);
    numobjs = 1;
    pl.numinv = 0;
    for (s16 i = 0; i < c.held; ++i) addinv(INV_KNIFE);
    const s16 k = missile(KNIFE, 100, 100, 8, 0, c.statcount);
    test::sounds_played().clear();
    sendmsg(k, MSG_TOUCH, 0);
    EXPECT_EQ(test::sounds_played(), (c.caught ? std::vector<test::SoundCall>{{2, 7}} : std::vector<test::SoundCall>{}));
    EXPECT_EQ(objs[k].kind, c.caught ? KILLME : KNIFE);
    EXPECT_EQ(invcount(INV_KNIFE), c.held + (c.caught ? 1 : 0));
  }
}

TEST_F(PlayerWeapons, FirstKnifeFoundShowsItsHintOnce) {
  const s16 a = missile(KNIFE, 100, 100, 0);
  const s16 b = missile(KNIFE, 120, 100, 0);
  sendmsg(a, MSG_TOUCH, 0);
  EXPECT_STREQ(botmsg, "YOU FOUND A KNIFE!");
  botmsg[0] = 0;
  sendmsg(b, MSG_TOUCH, 0);
  EXPECT_STREQ(botmsg, "");
  EXPECT_EQ(invcount(INV_KNIFE), 2);
}

// She throws, the knife flies, comes back and she catches it in the air.
TEST_F(PlayerWeapons, ThrownKnifeComesBackToHer) {
  objs[0].x = 64;
  objs[0].y = 128;
  objs[0].extra = 1;
  objs[0].statcount = 5;
  addinv(INV_KNIFE);
  int caught_at = 0;
  s16 count_at_catch = 0;
  for (int t = 1; t <= 80 && caught_at == 0; ++t) {
    press(t == 1 ? test::Fire2 : test::None);
    updobjs(1);
    const s16 k = last_of(KNIFE);
    if (t == 1) {
      ASSERT_NE(k, 0);
      EXPECT_EQ(objs[k].x, 80);
      EXPECT_EQ(invcount(INV_KNIFE), 0);
    }
    if (k != 0) count_at_catch = objs[k].statcount;
    for (s16 o = 1; o < numobjs; ++o)
      if (objs[o].kind == KILLME) caught_at = t;
    purgeobjs();
  }
  ASSERT_NE(caught_at, 0) << "the knife never came back";
  EXPECT_GT(count_at_catch, 14);  // it had turned home
  EXPECT_EQ(invcount(INV_KNIFE), 1);
  EXPECT_EQ(count_kind(KNIFE), 0);
}

// --- what each missile kills ---

TEST_F(PlayerWeapons, EachMissileKillsByTheVictimsKindFlags) {
  struct Case {
    s16 missile;
    s16 victim;
    bool killed;
    bool missile_ends;
  };
  const Case cases[] = {
      {KNIFE, BIGANT, true, false},     {KNIFE, FLY, true, false},
      {KNIFE, BOBSLUG, false, false},   {KNIFE, APPLE, false, false},
      {SPINBLAD, BIGANT, true, true},   {SPINBLAD, BOBSLUG, true, true},
      {SPINBLAD, FLY, false, false},    {SPINBLAD, APPLE, false, false},
      {FIREBULLET, BIGANT, true, true}, {FIREBULLET, FLY, true, true},
      {FIREBULLET, BOBSLUG, false, false},
      {FISHBULLET, BIGANT, false, false}, {FISHBULLET, FLY, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << kindname[c.missile] << " on " << kindname[c.victim]);
    numobjs = 1;
    pl.score = 0;
    const s16 v = addobj(c.victim, 100, 100);
    const s16 m = missile(c.missile, 100, 100, 8, 0, c.missile == KNIFE ? 5 : 0);
    test::sounds_played().clear();
    sendmsg(m, MSG_TOUCH, v);
    EXPECT_EQ(test::sounds_played(), (c.killed ? std::vector<test::SoundCall>{{3, 10}} : std::vector<test::SoundCall>{}));
    EXPECT_EQ(objs[v].kind, c.killed ? s16(KILLME) : c.victim);
    EXPECT_EQ(pl.score, c.killed ? kindscore[c.victim] : 0);
    EXPECT_EQ(objs[m].kind, c.missile_ends ? s16(KILLME) : c.missile);
    if (c.missile == KNIFE && c.killed) {
      // It turns home at once, and she may catch it straight away.
      EXPECT_EQ(objs[m].statcount, 15);
      EXPECT_EQ(objs[m].xd, 0);
      EXPECT_EQ(objs[m].yd, 0);
    }
  }
}

TEST_F(PlayerWeapons, KnifeKillsOnlyWhileFlying) {
  const s16 v = addobj(BIGANT, 100, 100);
  const s16 k = missile(KNIFE, 100, 100, 0, 0, 0);
  sendmsg(k, MSG_TOUCH, v);
  EXPECT_EQ(objs[v].kind, BIGANT);
}

// --- the spinning blade ---

TEST_F(PlayerWeapons, BladeWithoutATargetFallsAndBouncesOffTheFloor) {
  const s16 b = missile(SPINBLAD, 100, 50, 6);
  active({b});
  fly(b,
      {
          {106, 51, 6, 1, 1},    {112, 53, 6, 2, 2},    {118, 56, 6, 3, 3},
          {124, 60, 6, 4, 0},    {130, 65, 6, 5, 1},    {136, 71, 6, 6, 2},
          {142, 78, 6, 7, 3},    {148, 86, 6, 8, 0},    {154, 95, 6, 9, 1},
          {160, 105, 6, 10, 2},  {166, 116, 6, 11, 3},  {172, 128, 6, 12, 0},
          {178, 140, 6, 12, 1},  // at most 12 a tick
          {184, 144, 6, 12, 2, {{1, 35}}},   // blocked: settles on the cell boundary
          {190, 144, 6, -12, 3, {{1, 35}}},  // blocked again where it stands: bounces
          {196, 133, 6, -11, 0},
      },
      &objtype::cnt);
  EXPECT_EQ(objs[b].substat, 16);
}

TEST_F(PlayerWeapons, BladeBouncesOffWallsAndSpinsTheOtherWay) {
  paint(9, 0, 9, 9, WALL);  // a wall at x 144
  const s16 b = missile(SPINBLAD, 120, 100, 6);
  active({b});
  fly(b, {{126, 101, 6, 1, 1}, {126, 103, -6, 2, 2}, {120, 106, -6, 3, 1}},
      &objtype::cnt);
}

TEST_F(PlayerWeapons, BladeSteersTowardTheNearestCreatureItCanKill) {
  struct Creature {
    s16 kind, x, y;
  };
  struct Case {
    const char* what;
    std::vector<Creature> around;
    s16 steer;
  };
  const Case cases[] = {
      {"nothing near", {}, 0},
      {"ahead", {{BIGANT, 160, 60}}, 3},
      {"behind and below: its share of 3", {{BIGANT, 70, 90}}, -2},
      {"96 away is too far", {{BIGANT, 190, 56}}, 0},
      {"not a blade's prey", {{APPLE, 110, 50}, {FLY, 90, 50}}, 0},
      {"blade-only prey counts", {{APPLE, 110, 50}, {BOBSLUG, 150, 80}}, 3},
      {"the nearer of two", {{BIGANT, 160, 60}, {FATSO, 50, 50}}, -3},
      {"a tie goes to the first", {{BIGANT, 130, 50}, {CRAB, 70, 50}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    numobjs = 1;
    const s16 b = missile(SPINBLAD, 100, 50, 0);
    std::vector<s16> list{b};
    for (const Creature& cr : c.around) list.push_back(addobj(cr.kind, cr.x, cr.y));
    numscrnobjs = 0;
    scrnobjs[numscrnobjs++] = 0;
    for (s16 o : list) scrnobjs[numscrnobjs++] = o;
    objs[0].x = 100;  // the player is never a target, however near
    objs[0].y = 40;
    sendmsg(b, MSG_UPDATE, 0);
    EXPECT_EQ(objs[b].xd, c.steer);
  }
}

TEST_F(PlayerWeapons, BladeBreaksWallsAndEachCellCostsItTenTicks) {
  paint(7, 6, 7, 7, CRACKED);  // two cells at x 112, y 96 to 127
  const s16 b = missile(SPINBLAD, 100, 100, 6);
  active({b});
  sendmsg(b, MSG_UPDATE, 0);
  EXPECT_EQ(bd[7][6] & CELL_TILE, AIR);
  EXPECT_EQ(bd[7][7] & CELL_TILE, AIR);
  EXPECT_EQ(objs[b].substat, 1 + 20);
  EXPECT_EQ(objs[b].x, 106);  // and flies on through the gap
  objs[b].substat = 50;
  paint(8, 6, 8, 7, CRACKED);
  sendmsg(b, MSG_UPDATE, 0);
  EXPECT_EQ(objs[b].substat, 71);
  sendmsg(b, MSG_UPDATE, 0);  // past its lifetime
  EXPECT_EQ(objs[b].kind, KILLME);
}

TEST_F(PlayerWeapons, BladeEndsOffScreenAtSixtyFourTicksOrInsideAWall) {
  struct Case {
    const char* what;
    s16 x, y, age;
    u16 around;  // the tiles of the block at x 96 to 127, y 48 to 95
    bool ends;
  };
  const Case cases[] = {
      {"in view, young", 100, 50, 10, AIR, false},
      {"63 ticks old", 100, 50, 62, AIR, false},
      {"64 ticks old", 100, 50, 63, AIR, true},
      {"right of the view", 240, 50, 10, AIR, true},
      {"touching the view's edge", 232, 50, 10, AIR, false},
      {"inside a wall", 100, 60, 10, WALL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    numobjs = 1;
    paint(6, 3, 7, 5, c.around);
    const s16 b = missile(SPINBLAD, c.x, c.y, 0);
    objs[b].substat = c.age;
    active({b});
    sendmsg(b, MSG_UPDATE, 0);
    EXPECT_EQ(objs[b].kind, c.ends ? KILLME : SPINBLAD);
  }
}

TEST_F(PlayerWeapons, BladeIsCaughtAfterSevenTicksAndTheItemStays) {
  addinv(INV_BLADE);
  const s16 b = missile(SPINBLAD, 100, 50, 6);
  objs[b].substat = 7;
  sendmsg(b, MSG_TOUCH, 0);
  EXPECT_EQ(objs[b].kind, SPINBLAD);
  objs[b].substat = 8;
  sendmsg(b, MSG_TOUCH, 0);
  EXPECT_EQ(objs[b].kind, KILLME);
  EXPECT_EQ(invcount(INV_BLADE), 1);
}

// --- the bullets ---

TEST_F(PlayerWeapons, FireBulletWobblesAsItFlies) {
  const s16 b = missile(FIREBULLET, 100, 80, 8);
  fly(b,
      {
          {108, 82, 8, 0, 1},  {116, 83, 8, 0, 2},  {124, 84, 8, 0, 3},  {132, 84, 8, 0, 4},
          {140, 83, 8, 0, 5},  {148, 82, 8, 0, 6},  {156, 80, 8, 0, 7},  {164, 78, 8, 0, 8},
          {172, 75, 8, 0, 9},  {180, 72, 8, 0, 10},
      },
      &objtype::stat);
  EXPECT_EQ(objs[b].substat, 10);
  EXPECT_EQ(objs[b].cnt, 2);
}

TEST_F(PlayerWeapons, FireBulletEnds) {
  struct Case {
    const char* what;
    s16 x, stat, age;
    u16 ahead;  // the tiles ahead, at x 112
    bool ends;
    s16 y_after;
  };
  const Case cases[] = {
      {"open air", 92, 0, 0, AIR, false, 82},
      {"a wall ahead", 92, 0, 0, WALL, true, 82},
      {"a breakable wall ahead is broken", 92, 0, 0, CRACKED, false, 82},
      {"79 ticks of flight", 92, 0, 78, AIR, false, 82},
      {"80 ticks of flight", 92, 0, 79, AIR, true, 82},
      {"out of view", 300, 0, 0, AIR, true, 80},
      {"a phase from a board beyond the table starts again", 92, 25, 0, AIR, false, 83},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    numobjs = 1;
    paint(7, 4, 7, 6, c.ahead);
    const s16 b = missile(FIREBULLET, c.x, 80, 8);
    objs[b].stat = c.stat;
    objs[b].substat = c.age;
    test::sounds_played().clear();
    sendmsg(b, MSG_UPDATE, 0);
    using Sounds = std::vector<test::SoundCall>;
    EXPECT_EQ(test::sounds_played(), (c.ahead == CRACKED ? Sounds{{2, 49}} : Sounds{})) << "a wall breaks with sound 49";
    EXPECT_EQ(objs[b].kind, c.ends ? KILLME : FIREBULLET);
    EXPECT_EQ(objs[b].y, c.y_after);
    EXPECT_EQ(bd[7][5] & CELL_TILE, c.ahead == CRACKED ? u16(AIR) : c.ahead);
  }
}

TEST_F(PlayerWeapons, FishBulletFliesStraightUntilAWallOrTheViewsEdge) {
  paint(12, 0, 12, 9, WALL);  // a wall at x 192
  const s16 b = missile(FISHBULLET, 150, 100, 12);
  fly(b, {{162, 100, 12, 0, 0}, {174, 100, 12, 0, 0}}, &objtype::stat);
  sendmsg(b, MSG_UPDATE, 0);  // 186 would reach into the wall
  EXPECT_EQ(objs[b].kind, KILLME);

  // A bullet with no speed stands until the view leaves it.
  const s16 still = missile(FISHBULLET, 100, 100, 0);
  EXPECT_EQ(sendmsg(still, MSG_UPDATE, 0), 1);
  EXPECT_EQ(objs[still].x, 100);
  origin(300, 0);
  EXPECT_EQ(sendmsg(still, MSG_UPDATE, 0), 0);
  EXPECT_EQ(objs[still].kind, KILLME);
}

}  // namespace
}  // namespace rysa
