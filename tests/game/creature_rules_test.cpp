// What every creature of the first three groups, and the boll, does when the player or one of
// her missiles touches it, and that counters and states from a board file never draw outside
// the kind's frames, for every creature, hazard and text kind.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "game/gr.h"
#include "tests/game/creature_fixture.h"

namespace rysa::critters {
namespace {

using CreatureRules = Creatures;

struct Meeting {
  s8 kind;
  // Touched by the player:
  s16 damage;
  bool bursts;  // the creature is gone
  s16 debris, flashes;
  // Touched by a missile (its own handler's reaction):
  bool dies;
  s16 points, missile_debris;
  // Killed by the missile itself through its kind flags:
  bool knife, blade;
  s16 extra = 0;  // 1: bribed
};

const Meeting kMeetings[] = {
    {BIGANT, 1, false, 0, 0, false, 0, 0, true, true},
    {ANT, 1, false, 0, 0, false, 0, 0, true, true},
    {INCHWORM, 1, false, 0, 0, false, 0, 0, true, true},
    {BOBSLUG, 1, false, 0, 0, false, 0, 0, false, true},
    {FATSO, 1, false, 0, 0, false, 0, 0, true, true},
    {ROMAN, 1, false, 0, 0, false, 0, 0, true, true},
    {ROMAN, 0, false, 0, 0, false, 0, 0, true, true, 1},  // bribed: harmless from then on
    {CRAB, 1, false, 0, 0, false, 0, 0, true, true},
    {BUNNY, 1, false, 0, 0, false, 0, 0, true, true},
    {FROG, 1, false, 0, 0, false, 0, 0, true, true},
    {EXPL1, 0, false, 0, 0, false, 0, 0, false, false},
    {EXPL2, 0, false, 0, 0, false, 0, 0, false, false},
    {FLY, 1, true, 4, 0, false, 0, 0, true, false},
    {PHOENIX, 1, true, 4, 1, false, 0, 0, true, true},
    {BAT, 1, false, 0, 0, false, 0, 0, true, true},
    {DEMON, 1, false, 0, 0, false, 0, 0, false, false},
    {FIREBALL, 1, false, 0, 1, false, 0, 0, false, false},
    {BEENEST, 0, false, 0, 0, true, 11, 10, false, false},
    {BEESWARM, 1, false, 0, 0, false, 0, 0, false, false},
    {CLOUD, 0, false, 0, 0, false, 0, 0, false, false},
    {EYE, 0, false, 0, 0, false, 0, 0, true, false},
    {JELLYFISH, 1, false, 0, 0, true, 0, 20, false, false},
    {BADFISH, 1, false, 0, 0, true, 7, 0, false, false},
    {BUBBLE, 0, false, 0, 0, false, 0, 0, false, false},
    {SEAROCK, 0, false, 0, 0, false, 0, 0, false, false},
    {BOLL, 1, false, 0, 0, false, 0, 0, false, false},
};

s16 others(s8 kind, s16 o) { return s16(countobj(kind) - (objs[o].kind == kind ? 1 : 0)); }

TEST_F(CreatureRules, TouchedByThePlayer) {
  for (const Meeting& m : kMeetings) {
    SCOPED_TRACE(testing::Message() << kindname[m.kind] << (m.extra ? ", bribed" : ""));
    initobjs();
    pl.health = 6;
    const s16 o = addobj(m.kind, 200, 100);
    objs[o].extra = m.extra;
    sendmsg(o, MSG_TOUCH, 0);
    EXPECT_EQ(pl.health, 6 - m.damage);
    EXPECT_EQ(objs[o].kind == KILLME, m.bursts);
    EXPECT_EQ(others(EXPL1, o), m.debris);
    EXPECT_EQ(others(EXPL2, o), m.flashes);
    // A second touch at once: only the bursting kinds ignore the cool-down, and they are gone.
    sendmsg(o, MSG_TOUCH, 0);
    EXPECT_EQ(pl.health, 6 - m.damage);
  }
}

// Every missile kind draws the same reaction; the demon's reaction to the blade is its own
// (a test of its own covers it). Any other toucher, such as a token, gets none.
TEST_F(CreatureRules, TouchedByAMissile) {
  for (const Meeting& m : kMeetings) {
    SCOPED_TRACE(kindname[m.kind]);
    for (s8 missile : {KNIFE, SPINBLAD, FIREBULLET, FISHBULLET, TOKEN}) {
      if (m.kind == DEMON && missile == SPINBLAD) continue;
      SCOPED_TRACE(kindname[missile]);
      initobjs();
      pl.score = 0;
      const s16 o = addobj(m.kind, 200, 100);
      objs[o].extra = m.extra;
      const s16 t = addobj(missile, 200, 100);
      sendmsg(o, MSG_TOUCH, t);
      const bool reacts = missile != TOKEN;
      EXPECT_EQ(objs[o].kind == KILLME, reacts && m.dies);
      EXPECT_EQ(pl.score, reacts ? m.points : 0);
      EXPECT_EQ(countobj(SCORE), reacts && m.points ? 1 : 0);
      EXPECT_EQ(others(EXPL1, o), reacts ? m.missile_debris : 0);
      EXPECT_EQ(pl.health, 6);
    }
    EXPECT_EQ((kindflags[m.kind] & KF_KNIFE) != 0, m.knife);
    EXPECT_EQ((kindflags[m.kind] & KF_BLADE) != 0, m.blade);
    EXPECT_EQ(kindflags[m.kind] & KF_TOUCHER, 0);
  }
}

struct Frames {
  s8 kind;
  s16 table, lo, hi;
};
const Frames kFrames[] = {
    {BIGANT, 59, 0, 14},  {ANT, 10, 0, 9},      {INCHWORM, 22, 0, 4},  {BOBSLUG, 52, 0, 6},
    {FATSO, 44, 0, 5},    {ROMAN, 44, 0, 15},   {CRAB, 38, 0, 3},      {BUNNY, 58, 0, 5},
    {FROG, 63, 0, 5},     {EXPL1, 46, 0, 14},   {EXPL2, 14, 28, 32},   {FLY, 60, 0, 6},
    {PHOENIX, 11, 0, 9},  {BAT, 35, 0, 6},      {DEMON, 43, 0, 7},     {FIREBALL, 26, 0, 3},
    {BEENEST, 37, 0, 3},  {BEESWARM, 37, 4, 9}, {CLOUD, 14, 10, 10},   {EYE, 62, 0, 1},
    {JELLYFISH, 51, 9, 14}, {BADFISH, 51, 15, 20}, {BUBBLE, 51, 6, 8}, {SEAROCK, 14, 34, 34},
    {ZAPPER, 28, 0, 4},   {FIRE, 12, 0, 11},    {BOULDER, 14, 24, 27}, {BOLL, 31, 0, 5},
    {LUMA, 33, 0, 3},     {KNIGHT, 36, 0, 4},   {SKULL, 47, 0, 7},     {VINECLIMB, 61, 0, 3},
    {SNAKE, 15, 0, 13},   {CROC, 39, 0, 15},    {PAC, 50, 0, 3},       {SCORE, 4, 0, 9},
    {TXTMSG, 14, 0, 0},   {MAPDEMO, 3, 16, 22},
};

// Counters and states come from board files and can hold anything; a frame is still one of
// the kind's own, before and after a few ticks.
TEST_F(CreatureRules, AnyCounterOrStateDrawsOneOfTheKindsFrames) {
  paint(0, 12, 127, 12, WALL);
  paint(20, 6, 30, 11, WATER);
  objs[0].x = 250;
  objs[0].y = 150;
  const u8 mode = x_ourmode;
  x_ourmode = kModeVga;  // the demo banner draws nothing in CGA
  const s16 values[] = {-32768, -9, -1, 7, 41, 100, 32767};
  for (const Frames& f : kFrames) {
    SCOPED_TRACE(kindname[f.kind]);
    for (int n = 0; n < 2 * int(std::size(values)); ++n) {
      const s16 v = values[n / 2];
      const bool with_stat = n % 2 != 0;  // a state of 0 or the same wild value
      SCOPED_TRACE(::testing::Message() << v << (with_stat ? " in every field" : " with stat 0"));
      initobjs();
      const s16 o = addobj(f.kind, 352, 160);
      objs[o].cnt = objs[o].statcount = objs[o].substat = v;
      objs[o].stat = with_stat ? v : 0;
      objs[o].xd = s16(v % 7);
      objs[o].yd = s16(v % 5);
      for (int t = 0; t < 4 && objs[o].kind == f.kind; ++t) {
        for (const Drawn& d : look(o)) {
          EXPECT_EQ((d.code & 0x3FFF) >> 8, f.table);  // opaque or not
          EXPECT_GE(d.code & 0xFF, f.lo);
          EXPECT_LE(d.code & 0xFF, f.hi);
        }
        update(o);
      }
      EXPECT_LE(numobjs, MAX_OBJS);
    }
  }
  x_ourmode = mode;
}

}  // namespace
}  // namespace rysa::critters
