// Flying creatures, tick by tick: flight paths, bumps, random take-offs and turns, throws,
// blade hits, nests and swarms.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/game/creature_fixture.h"

namespace rysa::critters {
namespace {

using Flyers = Creatures;

// The frame and place each flyer shows in each of its states.
TEST_F(Flyers, Frames) {
  expect_looks({
      {"left, phase 5", FLY, 0, 0, 0, 5, -8, 0, {shown(60, 1, 100, 50)}},
      {"right, phase 6", FLY, 0, 0, 0, 6, 8, 0, {shown(60, 6, 100, 50)}},
      {"still, phase 3", FLY, 0, 0, 0, 3, 0, 0, {shown(60, 1, 100, 50)}},
      {"right", PHOENIX, 0, 0, 0, 3, 8, 0, {shown(11, 3, 100, 50)}},
      {"left", PHOENIX, 0, 0, 0, 3, -8, 0, {shown(11, 7, 100, 50)}},
      {"braking right", PHOENIX, 0, 0, 0, 6, 8, 0, {shown(11, 9, 100, 50)}},
      {"braking left", PHOENIX, 0, 0, 0, 7, -8, 0, {shown(11, 8, 100, 50)}},
      {"still", PHOENIX, 0, 0, 0, 4, 0, 0, {shown(11, 2, 100, 50)}},
      {"hanging", BAT, 0, 0, 0, 5, 4, 0, {shown(35, 0, 106, 52)}},
      {"flying right, wings down", BAT, 1, 0, 0, 2, 4, 2, {shown(35, 2, 100, 58)}},
      {"flying left", BAT, 1, 0, 0, 5, -4, 2, {shown(35, 6, 100, 50)}},
      {"flying, still", BAT, 1, 0, 0, 7, 0, 2, {shown(35, 2, 100, 58)}},
      {"right", DEMON, 0, 0, 0, 7, 2, 0, {shown(43, 3, 100, 50)}},
      {"left", DEMON, 0, 0, 0, 9, -2, 0, {shown(43, 6, 100, 50)}},
      {"still", DEMON, 0, 0, 0, 11, 0, 0, {shown(43, 1, 100, 50)}},
      {"phase 7", FIREBALL, 0, 0, 0, 7, 4, 4, {shown(26, 3, 100, 50)}},
      {"closed", BEENEST, 0, 0, 0, 0, 1, 0, {shown(37, 0, 100, 50)}},
      {"opening", BEENEST, 0, 0, 0, 1, 1, 0, {shown(37, 1, 100, 50)}},
      {"open to the left", BEENEST, 0, 0, 0, 2, -1, 0, {shown(37, 2, 100, 50)}},
      {"open, player above", BEENEST, 0, 0, 0, 2, 0, 0, {shown(37, 2, 100, 50)}},
      {"open to the right", BEENEST, 0, 0, 0, 2, 1, 0, {shown(37, 3, 100, 50)}},
      {"still", BEESWARM, 0, 0, 0, 2, 0, 0, {shown(37, 6, 100, 50)}},
      {"right", BEESWARM, 0, 0, 0, 1, 1, 0, {shown(37, 8, 100, 50)}},
      {"any phase", CLOUD, 0, 0, 0, 5, 2, 0, {shown(14, 10, 100, 50)}},
      {"looking down left", EYE, 0, 0, 0, 0, -2, 1, {shown(62, 0, 100, 50), shown(62, 1, 103, 55)}},
      {"looking up right", EYE, 0, 0, 0, 0, 3, -1, {shown(62, 0, 100, 50), shown(62, 1, 108, 53)}},
  });
}

// A wall in column 8 (x 128 to 143).
TEST_F(Flyers, Sounds) {
  paint(8, 0, 8, 20, WALL);
  expect_sounds({
      {"fly turns at a wall", [] { update(place(FLY, 112, 100, 8)); }, {{1, 15}}},
      {"fly in the open", [] { update(place(FLY, 60, 100, 8)); }, {}},
      {"fire bird turns at a wall", [] { update(place(PHOENIX, 112, 100, 8)); }, {{1, 15}}},
      {"fire bird in the open", [] { update(place(PHOENIX, 60, 100, 8)); }, {}},
      {"nest hit by a knife", [] { const s16 n = place(BEENEST, 60, 100); sendmsg(n, MSG_TOUCH, place(KNIFE, 60, 100)); },
       {{3, 32}}},
      {"nest touched by the player", [] { sendmsg(place(BEENEST, 60, 100), MSG_TOUCH, 0); }, {}},
  });
}

TEST_F(Flyers, FlyWobblesAsItFlies) {
  const s16 f = place(FLY, 100, 100, 3);
  const std::vector<Tick> want = {
      {103, 101, 3, 0, 0, 1, 5, 1}, {106, 103, 3, 0, 0, 2, 6, 1}, {109, 104, 3, 0, 0, 3, 5, 1},
      {112, 104, 3, 0, 0, 4, 4, 1}, {115, 103, 3, 0, 0, 5, 5, 1}, {118, 101, 3, 0, 0, 6, 6, 1},
      {121, 100, 3, 0, 0, 7, 5, 1}, {124, 100, 3, 0, 0, 0, 4, 1},
  };
  EXPECT_EQ(ticks(f, 8), want);
  objs[f].xd = -3;
  EXPECT_EQ(frame(f), 0);
}

// Walls at x 80 and x 112 leave it a gap of its own width: it turns on every tick.
TEST_F(Flyers, FlyBoxedInTurnsEveryTickWithoutMoving) {
  paint(5, 0, 5, 20, WALL);
  paint(7, 0, 7, 20, WALL);
  const s16 f = place(FLY, 96, 100, 2);
  for (int t = 1; t <= 6; ++t) {
    tick(f);
    EXPECT_EQ(objs[f].x, 96);
    EXPECT_EQ(objs[f].y, 100);
    EXPECT_EQ(objs[f].xd, t % 2 ? -2 : 2);
  }
}

// The fly and the fire bird burst on the player, hurting her whatever their cool-down.
TEST_F(Flyers, FlyAndFireBirdBurstOnThePlayer) {
  struct Case {
    s8 kind;
    s16 shields;
    s16 health;  // afterwards
    s16 flashes;
  };
  const Case cases[] = {{FLY, 0, 5, 0}, {FLY, 1, 6, 0}, {PHOENIX, 0, 5, 1}, {PHOENIX, 1, 6, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindname[c.kind]) + (c.shields ? " with a shield" : ""));
    initobjs();
    pl.health = 6;
    for (s16 i = 0; i < c.shields; ++i) addinv(INV_SHIELD);
    const s16 o = place(c.kind, 200, 100, 2);
    objs[o].hitdelay = 3;
    sendmsg(o, MSG_TOUCH, 0);
    EXPECT_EQ(objs[o].kind, KILLME);
    EXPECT_EQ(pl.health, c.health);
    EXPECT_EQ(count(EXPL1), 4);
    EXPECT_EQ(count(EXPL2), c.flashes);
  }
}

// A wall at x 160: the bird brakes on the tick it arrives at the last place before it.
TEST_F(Flyers, FireBirdBrakesBeforeAWallAndTurns) {
  paint(10, 0, 10, 20, WALL);
  const s16 p = place(PHOENIX, 100, 100, 4);
  const std::vector<Tick> want = {
      {104, 100, 4, 0, 0, 1, 1, 1},  {108, 100, 4, 0, 0, 2, 2, 1},  {112, 100, 4, 0, 0, 3, 3, 1},
      {116, 100, 4, 0, 0, 4, 2, 1},  {120, 100, 4, 0, 0, 5, 1, 1},  {124, 100, 4, 0, 0, 0, 0, 1},
      {128, 100, 4, 0, 0, 1, 1, 1},  {132, 100, 4, 0, 0, 2, 2, 1},  {136, 100, 4, 0, 0, 3, 3, 1},
      {140, 100, 4, 0, 0, 4, 2, 1},  {144, 100, 4, 0, 0, 6, 9, 1},  {144, 100, -4, 0, 0, 7, 8, 1},
      {140, 100, -4, 0, 0, 0, 4, 1}, {136, 100, -4, 0, 0, 1, 5, 1},
  };
  EXPECT_EQ(ticks(p, 14), want);
}

TEST_F(Flyers, FireBirdInsideAWallNeverMoves) {
  paint(10, 5, 10, 7, WALL);
  const s16 p = place(PHOENIX, 160, 96, 4);
  for (int t = 0; t < 5; ++t) EXPECT_EQ(tick(p), (Tick{160, 96, 4, 0, 0, 0, 0, 0}));
}

// From state 20 the R(40) draws are 6, 1, 0: it takes off on the third tick, rightward (R(2) 1).
TEST_F(Flyers, BatHangsUntilARandomTakeOff) {
  const s16 b = place(BAT, 160, 80);
  EXPECT_EQ(look(b), (std::vector<Drawn>{{s16(35 * 256), 166, 82}}));
  rnd_set(20);
  const std::vector<Tick> want = {
      {160, 80, 0, 0, 0, 1, 0, 0}, {160, 80, 0, 0, 0, 2, 0, 0}, {160, 80, 4, 2, 1, 3, 2, 1}};
  EXPECT_EQ(ticks(b, 3), want);
  EXPECT_EQ(look(b), (std::vector<Drawn>{{s16(35 * 256 + 2), 160, 88}}));
  objs[b].xd = -4;
  EXPECT_EQ(frame(b), 5);
  EXPECT_EQ(rnd_state, rnd_after(20, 4));
}

// A ceiling along row 4 (y 64 to 79). From state 2 the draws are R(35) 27, R(20) 2 on the free
// tick, then R(3) 0 on the bump: rising, it hangs from the ceiling.
TEST_F(Flyers, BatBumpingTheCeilingHangsFromIt) {
  paint(0, 4, 40, 4, WALL);
  const s16 b = place(BAT, 160, 82, 4, -2);
  objs[b].stat = 1;
  rnd_set(2);
  const std::vector<Tick> want = {{164, 80, 4, -2, 1, 1, 1, 1}, {168, 80, -4, -2, 0, 2, 0, 1}};
  EXPECT_EQ(ticks(b, 2), want);
  EXPECT_EQ(rnd_state, rnd_after(2, 3));
}

TEST_F(Flyers, BatMeetingAWallSidewaysTurns) {
  paint(12, 0, 12, 20, WALL);
  const s16 b = place(BAT, 164, 100, 4, 2);
  objs[b].stat = 1;
  rnd_set(2);
  EXPECT_EQ(tick(b), (Tick{164, 102, -4, 2, 1, 1, 4, 1}));
  EXPECT_EQ(rnd_state, 2u) << "a vertical move alone draws nothing";
}

// From state 123: R(36) 11 after the first move, 0 after the second: it throws a fireball
// at the player on her left, then (R(2) 1) follows its throw at half speed.
TEST_F(Flyers, DemonThrowsFireballsAtThePlayer) {
  objs[0].x = 100;
  objs[0].y = 100;
  const s16 d = place(DEMON, 300, 100, 1, 0);
  rnd_set(123);
  const std::vector<Tick> want = {{301, 100, 1, 0, 0, 1, 0, 1}, {302, 100, -2, 0, 0, 2, 5, 1}};
  EXPECT_EQ(ticks(d, 2), want);
  ASSERT_EQ(count(FIREBALL), 1);
  const objtype& ball = objs[numobjs - 1];
  EXPECT_EQ(ball.kind, FIREBALL);
  EXPECT_EQ(std::make_pair(ball.x, ball.y), std::make_pair(s16(302), s16(100)));
  EXPECT_EQ(std::make_pair(ball.xd, ball.yd), std::make_pair(s16(-4), s16(0)));
  EXPECT_EQ(rnd_state, rnd_after(123, 3));
}

// When every move fails it throws on every tick.
TEST_F(Flyers, DemonBlockedOnEveryMoveThrowsEveryTick) {
  paint(9, 9, 12, 12, WALL);  // it stands inside the wall: not even a standstill is a move
  objs[0].x = 240;
  objs[0].y = 200;
  const s16 d = place(DEMON, 160, 160, 2, 0);
  for (int t = 1; t <= 5; ++t) {
    tick(d);
    EXPECT_EQ(count(FIREBALL), t);
    EXPECT_EQ(objs[numobjs - 1].xd, 4);
    EXPECT_EQ(objs[numobjs - 1].yd, 2);  // 40 * 4 / 80
  }
  EXPECT_EQ(objs[d].x, 160);
  // Twelve wing phases.
  for (int t = 6; t <= 12; ++t) {
    tick(d);
    EXPECT_EQ(objs[d].cnt, t % 12) << "tick " << t;
  }
}

// On the player's exact spot the throw has no direction: no still fireball is left behind,
// and the draws after the throw are taken as ever.
TEST_F(Flyers, DemonOnThePlayersSpotThrowsNothing) {
  paint(9, 9, 12, 12, WALL);  // every move fails: it throws on every tick
  objs[0].x = 160;
  objs[0].y = 160;
  const s16 d = place(DEMON, 160, 160, 2, 0);
  rnd_set(5);
  ticks(d, 3);
  EXPECT_EQ(count(FIREBALL), 0);
  EXPECT_EQ(rnd_state, rnd_after(5, 5)) << "R(2), then R(5) twice or nothing, each tick";
}

TEST_F(Flyers, BribedDemonNeitherHurtsNorThrows) {
  paint(9, 9, 12, 12, WALL);
  paint(10, 10, 11, 11, AIR);
  const s16 d = place(DEMON, 160, 160, 2, 0);
  objs[d].extra = 1;
  sendmsg(d, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 6);
  ticks(d, 5);
  EXPECT_EQ(count(FIREBALL), 0);
  objs[d].extra = 0;
  sendmsg(d, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 5);
}

// A blade hit counts only after four ticks without a blade touch; the sixth counted hit
// destroys the demon with a flash and no points. Knives do nothing to it.
TEST_F(Flyers, SixCountedBladeHitsDestroyADemon) {
  const s16 d = place(DEMON, 160, 160);
  objs[d].extra = 1;  // bribed: it throws nothing while the test ticks it
  const s16 blade = place(SPINBLAD, 160, 160);
  const s16 knife = place(KNIFE, 160, 160);
  sendmsg(d, MSG_TOUCH, knife);
  EXPECT_EQ(objs[d].stat, 0);
  // A blade staying inside it: one hit only.
  for (int t = 0; t < 8; ++t) {
    sendmsg(d, MSG_TOUCH, blade);
    tick(d);
  }
  EXPECT_EQ(objs[d].statcount, 1);
  EXPECT_EQ(count(EXPL1), 4);
  // Three ticks away are not enough; four are.
  ticks(d, 2);
  EXPECT_EQ(objs[d].stat, 1);
  sendmsg(d, MSG_TOUCH, blade);
  EXPECT_EQ(objs[d].statcount, 1);
  for (int hit = 2; hit <= 5; ++hit) {
    ticks(d, 4);
    sendmsg(d, MSG_TOUCH, blade);
    EXPECT_EQ(objs[d].statcount, hit);
  }
  EXPECT_EQ(count(EXPL1), 20);
  ticks(d, 4);
  sendmsg(d, MSG_TOUCH, blade);
  EXPECT_EQ(objs[d].kind, KILLME);
  EXPECT_EQ(count(EXPL1), 20);
  EXPECT_EQ(count(EXPL2), 1);
  EXPECT_EQ(pl.score, 0);
}

TEST_F(Flyers, FireballFliesUntilAWallOrTheScreenEdge) {
  paint(12, 0, 12, 20, WALL);
  const s16 f = place(FIREBALL, 160, 100, 4, 1);
  const std::vector<Tick> want = {
      {164, 101, 4, 1, 0, 1, 0, 1}, {168, 102, 4, 1, 0, 2, 1, 1}, {172, 103, 4, 1, 0, 3, 1, 1},
      {176, 104, 4, 1, 0, 4, 2, 1}};
  EXPECT_EQ(ticks(f, 4), want);
  tick(f);  // 180 reaches the wall
  EXPECT_EQ(objs[f].kind, KILLME);
  const s16 g = place(FIREBALL, VIEW_W + 1, 100, -4, 0);
  tick(g);
  EXPECT_EQ(objs[g].kind, KILLME) << "off screen";
}

// Each touching tick puts a flash on the player; the cool-down spares her the second hit.
TEST_F(Flyers, FireballBurnsThePlayerWithAFlashOnEveryTouch) {
  objs[0].x = 100;
  objs[0].y = 100;
  const s16 f = place(FIREBALL, 100, 110, 4, 0);
  sendmsg(f, MSG_TOUCH, 0);
  sendmsg(f, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 5);
  EXPECT_EQ(count(EXPL2), 2);
  EXPECT_EQ(objs[numobjs - 1].x, 100);
  EXPECT_EQ(objs[numobjs - 1].y, 100);
  EXPECT_EQ(objs[f].kind, FIREBALL);
}

// The nest acts on ticks where gamecount is 2 modulo 4. From state 28 R(32) is 0: it opens
// toward the player (on its left), shows itself open, then lets a swarm out on her side.
TEST_F(Flyers, BeeNestOpensAndReleasesASwarmOnThePlayersSide) {
  objs[0].x = 100;
  objs[0].y = 300;
  const s16 n = place(BEENEST, 200, 100);
  rnd_set(28);
  for (s16 gc : {0, 1, 3, 4, 5}) {
    gamecount = gc;
    EXPECT_EQ(tick(n), (Tick{200, 100, 0, 0, 0, 0, 0, 1}));
  }
  EXPECT_EQ(rnd_state, 28u);
  gamecount = 2;
  EXPECT_EQ(tick(n), (Tick{200, 100, -1, 1, 0, 1, 1, 1}));
  gamecount = 6;
  EXPECT_EQ(tick(n), (Tick{200, 100, -1, 1, 0, 2, 2, 1}));
  objs[n].xd = 1;
  EXPECT_EQ(frame(n), 3);
  objs[n].xd = -1;
  gamecount = -2;  // 2 modulo 4 after the counter wrapped
  EXPECT_EQ(tick(n), (Tick{200, 100, -1, 1, 0, 0, 0, 1}));
  ASSERT_EQ(count(BEESWARM), 1);
  EXPECT_EQ(objs[numobjs - 1].x, 192);
  EXPECT_EQ(objs[numobjs - 1].y, 100);
  EXPECT_EQ(rnd_state, rnd_after(28, 1));
  gamecount = 10;
  rnd_set(1);
  EXPECT_EQ(update(n), 0) << "closed, and R(32) is not 0";
}

TEST_F(Flyers, AMissileDestroysABeeNestForElevenPoints) {
  const s16 n = place(BEENEST, 200, 100);
  sendmsg(n, MSG_TOUCH, 0);
  EXPECT_EQ(objs[n].kind, BEENEST) << "the player does nothing to it";
  EXPECT_EQ(pl.health, 6);
  const s16 k = place(KNIFE, 200, 100);
  sendmsg(n, MSG_TOUCH, k);
  EXPECT_EQ(objs[n].kind, KILLME);
  EXPECT_EQ(pl.score, 11);
  EXPECT_EQ(count(SCORE), 1);
  EXPECT_EQ(count(EXPL1), 10);
}

// The wave of a swarm at age 8 is 2 both ways; at the player's own place it moves only by its
// random terms (state 4: R(2) gives 1 and 1): one pixel right and down.
TEST_F(Flyers, SwarmAtThePlayersPlaceMovesOnlyByChance) {
  objs[0].x = 200;
  objs[0].y = 100;
  const s16 s = place(BEESWARM, 200, 100);
  objs[s].stat = 7;
  rnd_set(4);
  EXPECT_EQ(tick(s), (Tick{201, 101, 1, 1, 8, 1, 8, 1}));
  objs[s].x = 200;
  objs[s].y = 100;
  objs[s].stat = 0;  // the wave is 0 sideways at age 1, 3 downward
  rnd_set(4);
  EXPECT_EQ(tick(s), (Tick{200, 101, 0, 1, 1, 2, 6, 1}));
}

// Toward a player below and to the right: speeds swell and fade with the wave.
TEST_F(Flyers, SwarmFollowsThePlayerAndLivesOneHundredAndSixtyTicks) {
  objs[0].x = 600;
  objs[0].y = 600;
  vp_.width = 2048;
  vp_.height = 1024;
  const s16 s = place(BEESWARM, 100, 100);
  rnd_set(1);
  // R(2) from state 1: 0, 0, 0, 0, 0, 1, 1, 1
  const std::vector<Tick> want = {
      {100, 103, 0, 3, 1, 1, 5, 1}, {100, 106, 0, 3, 2, 2, 6, 1},
      {100, 110, 0, 4, 3, 0, 4, 1}, {101, 114, 1, 4, 4, 1, 8, 1},
  };
  EXPECT_EQ(ticks(s, 4), want);
  ticks(s, 156);
  EXPECT_EQ(objs[s].kind, BEESWARM);
  EXPECT_EQ(objs[s].stat, 160);
  update(s);
  EXPECT_EQ(objs[s].kind, KILLME);
}

TEST_F(Flyers, CloudDriftsEveryOtherTickAndTurnsAtWalls) {
  paint(8, 0, 8, 20, WALL);
  const s16 c = place(CLOUD, 108, 50, 2);
  EXPECT_EQ(look(c), (std::vector<Drawn>{{0x0E0A, 108, 50}}));
  std::vector<std::pair<s16, s16>> path;  // x, result
  for (int t = 0; t < 6; ++t) {
    const s16 r = update(c);
    path.push_back({objs[c].x, r});
  }
  const std::vector<std::pair<s16, s16>> want = {{110, 1}, {110, 0}, {112, 1}, {112, 0}, {112, 1}, {112, 0}};
  EXPECT_EQ(path, want);
  EXPECT_EQ(objs[c].xd, -2);
}

TEST_F(Flyers, EyesWatchThePlayer) {
  struct Case {
    const char* where;
    s16 px, py;
    s16 xd, yd;
  };
  const Case cases[] = {
      {"far right", 400, 100, 3, -1},   {"far left", 0, 100, -2, -1},
      {"below", 200, 300, 0, 1},        {"at its own place", 200, 100, 0, -1},
      {"up and left", 190, 70, -1, -1}, {"down and right", 260, 120, 3, 1},
  };
  const s16 e = place(EYE, 200, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    objs[0].x = c.px;
    objs[0].y = c.py;
    update(e);
    EXPECT_EQ(objs[e].xd, c.xd);
    EXPECT_EQ(objs[e].yd, c.yd);
    EXPECT_EQ(update(e), 0) << "unchanged: no redraw";
  }
  EXPECT_EQ(look(e), (std::vector<Drawn>{{s16(62 * 256), 200, 100}, {s16(62 * 256 + 1), 208, 105}}));
}

}  // namespace
}  // namespace rysa::critters
