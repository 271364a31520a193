// Pads, switches and buttons and what they set off; stalactites, lifts, the wise man and the
// inert kinds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "handler_fixture.h"
#include "shell/verdan_panels.h"
#include "tests/game/draw_log.h"
#include "tests/game/sound_log.h"

namespace rysa {
namespace {

using test::HandlerTest;

constexpr u16 STONE = 32;

// Triggers as a receiver sees them: (receiver, message, sender).
struct Trig {
  s16 obj, msg, arg;
  bool operator==(const Trig&) const = default;
};
std::vector<Trig> trigs;
s16 record_trigger(s16 o, s16 msg, s16 arg) {
  if (msg >= MSG_TRIGGER) trigs.push_back({o, msg, arg});
  return 0;
}

struct Senders : HandlerTest {
  s16 rx = 0, other = 0;
  Senders() {
    trigs.clear();
    kindmsg[ELEV] = record_trigger;  // a trigger receiver that only listens
    rx = add(ELEV, 400, 400);
    objs[rx].cnt = 6;
    other = add(ELEV, 400, 400);
    objs[other].cnt = 7;
    place_player(100, 100);
  }
};

TEST_F(Senders, PadSendsByItsStateOnEveryTouch) {
  const s16 pad = add(PAD, 100, 120);
  objs[pad].cnt = 6;
  const s16 msgs[][2] = {{-1, MSG_TRIGOFF}, {1, MSG_TRIGON}, {0, MSG_TRIGGER}, {2, MSG_TRIGGER}};
  for (const auto& k : msgs) {
    trigs.clear();
    objs[pad].stat = k[0];
    sendmsg(pad, MSG_TOUCH, 0);
    sendmsg(pad, MSG_TOUCH, 0);
    EXPECT_EQ(trigs, (std::vector<Trig>{{rx, k[1], pad}, {rx, k[1], pad}})) << "stat " << k[0];
  }
  trigs.clear();
  sendmsg(pad, MSG_TOUCH, other);
  EXPECT_TRUE(trigs.empty()) << "only the player steps on a pad";
  EXPECT_EQ(sendmsg(pad, MSG_UPDATE, 0), 0);
}

TEST_F(Senders, SwitchIsPulledUpAndDownByThePlayer) {
  struct Case {
    s16 stat, xd, dy;
    s16 stat_after;
    std::vector<s16> sent;
  };
  const Case cases[] = {
      {1, 0, -1, 0, {MSG_TRIGON}},   {0, 0, 1, 1, {MSG_TRIGOFF}}, {1, 1, -1, 0, {MSG_TRIGGER}},
      {0, 1, 1, 1, {MSG_TRIGGER}},   {0, 0, -1, 0, {}},           {1, 0, 1, 1, {}},
      {0, 0, 0, 0, {}},              {1, 0, 0, 1, {}},
  };
  const s16 sw = add(SWITCH, 100, 112);
  objs[sw].cnt = 6;
  for (const Case& k : cases) {
    SCOPED_TRACE("stat " + std::to_string(k.stat) + " xd " + std::to_string(k.xd) + " dy " +
                 std::to_string(k.dy));
    trigs.clear();
    objs[sw].stat = k.stat;
    objs[sw].xd = k.xd;
    objs[0].yd = 2;
    dy1 = k.dy;
    sendmsg(sw, MSG_TOUCH, 0);
    EXPECT_EQ(objs[sw].stat, k.stat_after);
    std::vector<s16> sent;
    for (const Trig& t : trigs) {
      EXPECT_EQ(t.obj, rx);
      EXPECT_EQ(t.arg, sw);
      sent.push_back(t.msg);
    }
    EXPECT_EQ(sent, k.sent);
    EXPECT_EQ(objs[0].yd, k.dy != 0 ? 0 : 2) << "she does not look up or down at a switch";
  }
}

TEST_F(Senders, SwitchHintOnceAndOnlyThePlayerPullsIt) {
  const s16 sw = add(SWITCH, 100, 112);
  objs[sw].cnt = 6;
  dy1 = 1;
  sendmsg(sw, MSG_TOUCH, other);
  EXPECT_EQ(objs[sw].stat, 0);
  EXPECT_STREQ(botmsg, "");
  sendmsg(sw, MSG_TOUCH, 0);
  EXPECT_STREQ(botmsg, "Press UP/DOWN to toggle switch");
  EXPECT_EQ(botcol, 2);
  botmsg[0] = 0;
  dy1 = -1;
  sendmsg(sw, MSG_TOUCH, 0);
  EXPECT_STREQ(botmsg, "");
}

// A button toggles once per contact; a new contact counts once the three ticks of its
// cool-down have run out (the tick updates it before its touches).
TEST_F(Senders, ButtonTogglesOncePerContact) {
  const s16 b = add(BUTTON, 100, 112);
  objs[b].cnt = 6;
  // One letter a tick: T touched (by anything), - no contact.
  const std::string ticks = "TTT---T--T-T";
  std::string got;
  for (char c : ticks) {
    trigs.clear();
    EXPECT_EQ(sendmsg(b, MSG_UPDATE, 0), 0);
    if (c == 'T') sendmsg(b, MSG_TOUCH, other);
    got += trigs.empty() ? '.' : trigs[0].msg == MSG_TRIGOFF ? '4' : '5';
  }
  EXPECT_EQ(got, "4.....5..4..");
  EXPECT_EQ(objs[b].stat, 1);
}

TEST_F(Senders, StalactiteFallsWhenTriggeredAndRemovesTheSender) {
  kindmsg[ELEV] = msg_elev;
  fill_row(12, 0, 30, STONE);
  const s16 s = add(STALAG, 160, 64);
  objs[s].cnt = 8;
  const s16 pad = add(PAD, 0, 0), sw = add(SWITCH, 0, 0);
  EXPECT_EQ(sendmsg(s, MSG_UPDATE, 0), 0);
  sendtrig(8, MSG_TRIGOFF, pad);
  EXPECT_EQ(objs[s].yd, 0);
  EXPECT_EQ(objs[pad].kind, PAD);
  sendtrig(8, MSG_TRIGGER, pad);
  EXPECT_EQ(objs[s].yd, 2);
  EXPECT_EQ(objs[pad].kind, KILLME);
  sendtrig(8, MSG_TRIGON, sw);
  EXPECT_EQ(objs[sw].kind, KILLME) << "removed also when it already falls";
  EXPECT_EQ(objs[s].yd, 2);
  sendtrig(8, MSG_TRIGGER, 0);
  EXPECT_EQ(objs[0].kind, PLAYER) << "the player is never removed as a sender";

  std::vector<s16> ys;
  while (objs[s].kind == STALAG && ys.size() < 50) {
    EXPECT_EQ(sendmsg(s, MSG_UPDATE, 0), 1);
    ys.push_back(objs[s].y);
  }
  // Speeding up by 2 a tick up to 16; it shatters where the next step would reach the ground.
  EXPECT_EQ(ys, (std::vector<s16>{66, 70, 76, 84, 94, 106, 120, 136, 152, 168, 168}));
  EXPECT_EQ(objs[s].kind, KILLME);
}

TEST_F(Senders, StalactiteHurtsThePlayerOnly) {
  const s16 s = add(STALAG, 100, 100);
  sendmsg(s, MSG_TOUCH, other);
  EXPECT_EQ(pl.health, 6);
  sendmsg(s, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 4);
  addinv(INV_SHIELD);
  sendmsg(s, MSG_TOUCH, 0);
  EXPECT_EQ(pl.health, 3);
}

// Switches, pads and buttons work the receivers they share a number with, and no others.
TEST_F(Senders, TriggerLinks) {
  kindmsg[ELEV] = msg_elev;
  fill_row(20, 0, 40, STONE);
  fill_row(20, 10, 15, 0);  // a chasm
  const s16 sw = add(SWITCH, 32, 304);
  objs[sw].cnt = 1;
  objs[sw].xd = 1;  // toggles
  const s16 bridge = add(BRIDGER, 160, 320);
  objs[bridge].cnt = 1;
  objs[bridge].xd = 1;
  const s16 b = add(BUTTON, 48, 304);
  objs[b].cnt = 2;
  const s16 gate = add(FALLDOOR, 320, 240);
  objs[gate].cnt = 2;
  const s16 pad = add(PAD, 64, 304);
  objs[pad].cnt = 3;
  const s16 s = add(STALAG, 400, 200);
  objs[s].cnt = 3;
  const s16 far = add(STALAG, 420, 200);
  objs[far].cnt = 4;

  dy1 = 1;
  sendmsg(sw, MSG_TOUCH, 0);
  EXPECT_EQ(tile(10, 20), TILE_BRIDGE) << "switch down builds";
  EXPECT_EQ(tile(15, 20), TILE_BRIDGE);
  EXPECT_EQ(tile(16, 20), STONE);
  dy1 = -1;
  sendmsg(sw, MSG_TOUCH, 0);
  EXPECT_EQ(tile(10, 20), 0) << "switch up removes";
  EXPECT_EQ(tile(15, 20), 0);
  sendmsg(b, MSG_TOUCH, 0);
  EXPECT_EQ(objs[gate].stat, 0) << "a button sends 4 and 5, never the toggle";
  sendmsg(pad, MSG_TOUCH, 0);
  EXPECT_EQ(objs[s].yd, 2);
  EXPECT_EQ(objs[pad].kind, KILLME);
  EXPECT_EQ(objs[far].yd, 0);
}

struct Lift : HandlerTest {
  // A lift in cell (10, 20) on the ground of row 21, a ceiling over row 15; the player stands
  // in the lift's cell with her feet on the ground.
  s16 e = 0;
  Lift() {
    fill_row(21, 0, 30, STONE);
    fill_row(15, 0, 30, STONE);
    e = add(ELEV, 160, 320);
    place_player(160, 304);
  }
  // One tick of contact with a direction held, then the update as the tick sends it.
  void ride(s16 dy) {
    dy1 = dy;
    sendmsg(e, MSG_TOUCH, 0);
    sendmsg(e, MSG_UPDATE, 0);
  }
  std::string column() const {
    std::string s;
    for (int y = 16; y <= 21; ++y) s += tile(10, y) == TILE_SHAFT ? '|' : tile(10, y) == 0 ? '.' : '#';
    return s;
  }
};

TEST_F(Lift, RisesWhileUpIsHeldAndSheStillFits) {
  ride(-1);
  EXPECT_EQ(objs[e].y, 304);
  EXPECT_EQ(objs[0].y, 288);
  EXPECT_EQ(column(), "....|#");
  EXPECT_STREQ(botmsg, "Press UP/DOWN to use elevator");
  ride(-1);
  ride(-1);
  EXPECT_EQ(column(), "..|||#");
  EXPECT_EQ(objs[e].y, 272);
  ride(-1);  // two cells above the lift's cell: row 15 is the ceiling
  EXPECT_EQ(objs[e].y, 272);
  EXPECT_EQ(objs[0].y, 256);
  EXPECT_EQ(column(), "..|||#");
  EXPECT_EQ(bd[10][18] & CELL_MARKS, CELL_MARKS);
}

TEST_F(Lift, GoesDownOnDownAndSinksBackWhenLeft) {
  ride(-1);
  ride(-1);
  ride(-1);
  ASSERT_EQ(column(), "..|||#");
  ride(1);
  EXPECT_EQ(objs[e].y, 288);
  EXPECT_EQ(objs[0].y, 272) << "carried down with it";
  EXPECT_EQ(column(), "...||#");
  // Left alone: it waits six ticks from the last touch, then sinks a cell a tick.
  std::string ys;
  for (int t = 0; t < 9; ++t) {
    const s16 r = sendmsg(e, MSG_UPDATE, 0);
    ys += std::to_string(objs[e].y) + (r ? "* " : " ");
  }
  EXPECT_EQ(ys, "288 288 288 288 304* 320* 320 320 320 ");
  EXPECT_EQ(column(), ".....#");
}

TEST_F(Lift, WithCountMinusOneStaysWhereItWasLeft) {
  objs[e].cnt = -1;
  ride(-1);
  for (int t = 0; t < 20; ++t) sendmsg(e, MSG_UPDATE, 0);
  EXPECT_EQ(objs[e].y, 304);
}

TEST_F(Lift, OnlyHerOwnFormRidesIt) {
  for (s16 kind : {TINY, RYSABIRD, RYSAFROG, RYSAFISH}) {
    objs[0].kind = kind;
    dy1 = -1;
    EXPECT_EQ(sendmsg(e, MSG_TOUCH, 0), 0);
    EXPECT_EQ(objs[e].y, 320) << kindname[kind];
  }
  objs[0].kind = PLAYER;
  const s16 knife = add(KNIFE, 160, 320);
  EXPECT_EQ(sendmsg(e, MSG_TOUCH, knife), 0);
  EXPECT_EQ(objs[e].y, 320);
}

TEST_F(Lift, AtTheBoardsEdges) {
  // On the bottom row nothing lies below it; on the top row she cannot rise above it.
  objs[e].y = 63 * 16;
  for (int t = 0; t < 8; ++t) sendmsg(e, MSG_UPDATE, 0);
  ride(1);
  EXPECT_EQ(objs[e].y, 63 * 16);
  objs[e].y = 0;
  place_player(160, 0);
  ride(-1);
  EXPECT_EQ(objs[e].y, 0);
}

// What each device draws; the invisible ones show a marker in the level editor only.
TEST_F(HandlerTest, DevicesDrawTheirFrames) {
  using test::shape;
  struct Case {
    const char* what;
    s16 kind, stat, xd, cnt;
    bool editor;
    std::vector<test::Drawn> want;
  };
  const Case cases[] = {
      {"checkpoint in play", CHECKPT, 0, 0, 7, false, {}},
      {"checkpoint in the editor", CHECKPT, 0, 0, 17, true, {test::colour(5, -1), test::print(2, 164, 100, "17")}},
      {"door in play", DOOR, 0, 0, 0, false, {}},
      {"door in the editor", DOOR, 0, 0, 0, true, {shape(14, 5, 164, 108)}},
      {"falling gate", FALLDOOR, 0, 0, 0, false, {shape(14, 16, 160, 96)}},
      {"bridge builder in play", BRIDGER, 0, 1, 0, false, {}},
      {"bridge builder in the editor", BRIDGER, 0, 1, 0, true, {shape(1, 35, 164, 100)}},
      {"pad in play", PAD, 0, 0, 0, false, {}},
      {"pad in the editor", PAD, 0, 0, 0, true, {shape(1, 64, 164, 100)}},
      {"switch up", SWITCH, 0, 0, 0, false, {shape(60, 0, 160, 96)}},
      {"switch down", SWITCH, 1, 0, 0, false, {shape(60, 1, 160, 96)}},
      {"button up", BUTTON, 0, 0, 0, false, {shape(49, 1, 160, 96)}},
      {"button down", BUTTON, 1, 0, 0, false, {shape(49, 0, 160, 96)}},
      {"button up, facing right", BUTTON, 0, 1, 0, false, {shape(49, 3, 160, 96)}},
      {"button down, facing right", BUTTON, 1, 1, 0, false, {shape(49, 2, 160, 96)}},
      {"stalactite", STALAG, 0, 0, 0, false, {shape(14, 33, 160, 96)}},
      {"lift", ELEV, 0, 0, 0, false, {shape(14, 44, 160, 96)}},
      {"wise man, step 2, going left", WISEMAN, 2, -1, 0, false, {shape(11, 2, 160, 96)}},
      {"wise man, step 3, going right", WISEMAN, 3, 1, 0, false, {shape(11, 8, 160, 96)}},
      {"wise man standing", WISEMAN, 1, 0, 0, false, {shape(11, 1, 160, 96)}},
      {"figure", GORP, 2, 0, 0, false, {shape(57, 2, 160, 96)}},
      {"placeholder", MACROTRIG, 0, 0, 0, true, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const s16 o = add(k.kind, 160, 96);
    objs[o].stat = k.stat;
    objs[o].xd = k.xd;
    objs[o].cnt = k.cnt;
    designflag = k.editor ? 1 : 0;
    test::DrawLog log;
    sendmsg(o, MSG_DRAW, 0);
    EXPECT_EQ(log.take(), k.want);
  }
  designflag = 0;
}

// The sounds of the doors, gates and devices, each with the condition under which it plays.
TEST_F(HandlerTest, DeviceSounds) {
  using Sounds = std::vector<test::SoundCall>;
  struct Case {
    const char* event;
    std::function<void()> act;
    Sounds want;
  };
  // A device at (160, 160) listening on trigger 1; the ground in row 12.
  auto device = [](s16 kind) {
    const s16 o = add(kind, 160, 160);
    objs[o].cnt = 1;
    return o;
  };
  auto door = [&](u16 tile, s16 item) {
    bd[10][10] = tile;
    bd[11][10] = 0;
    const s16 d = device(DOOR);
    objs[d].xd = 1;
    if (item >= 0) addinv(item);
    sendtrig(1, MSG_TRIGGER, 0);
  };
  // A device under way with stone right below it: one update.
  auto onto_stone = [&](s16 kind, s16 objtype::*moving, s16 value) {
    const s16 o = device(kind);
    bd[10][11] = STONE;
    objs[o].*moving = value;
    sendmsg(o, MSG_UPDATE, 0);
  };
  auto touch = [](s16 o, s16 dy) {
    dy1 = dy;
    sendmsg(o, MSG_TOUCH, 0);
  };
  const Case cases[] = {
      {"door opens with a key", [&] { door(TILE_DOORTOP, INV_KEY); }, {{3, 12}}},
      {"locked door", [&] { door(TILE_DOORTOP, -1); }, {}},
      {"map gate opens with a gem", [&] { door(TILE_MAPGATE, INV_GEM); }, {{3, 36}}},
      {"map gate without a gem", [&] { door(TILE_MAPGATE, INV_KEY); }, {}},
      {"falling gate starts", [&] { device(FALLDOOR); sendtrig(1, MSG_TRIGGER, 0); }, {{3, 13}}},
      {"falling gate lands", [&] { onto_stone(FALLDOOR, &objtype::stat, 1); }, {{3, 14}}},
      {"switch pulled down", [&] { touch(device(SWITCH), 1); }, {{2, 24}}},
      {"switch pushed up", [&] { const s16 w = device(SWITCH); objs[w].stat = 1; touch(w, -1); }, {{2, 23}}},
      {"switch already down", [&] { const s16 w = device(SWITCH); objs[w].stat = 1; touch(w, 1); }, {}},
      {"button pressed, and held", [&] { const s16 b = device(BUTTON); touch(b, 0); touch(b, 0); }, {{3, 44}}},
      {"stalactite set off, and again", [&] { device(STALAG); sendtrig(1, MSG_TRIGGER, 0); sendtrig(1, MSG_TRIGON, 0); },
       {{3, 47}}},
      {"stalactite shatters", [&] { onto_stone(STALAG, &objtype::yd, 2); }, {{2, 27}}},
      {"lift up, held", [&] { const s16 e = device(ELEV); touch(e, -1); touch(e, -1); }, {{2, 29}}},
      {"lift up, then down, then down", [&] { const s16 e = device(ELEV); bd[10][11] = TILE_SHAFT; touch(e, -1); touch(e, 1); touch(e, 1); },
       {{2, 29}, {2, 30}}},
      {"lift touched without a direction", [&] { touch(device(ELEV), 0); }, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.event);
    for (auto& column : bd)
      for (u16& cell : column) cell = 0;
    fill_row(12, 0, 30, STONE);
    zapobjs();
    pl.numinv = 0;
    inithints();
    place_player(160, 144);
    test::sounds_played().clear();
    k.act();
    EXPECT_EQ(test::sounds_played(), k.want);
  }
}

// Objects keep out of the last column and row; a lift placed there, or moving there, stays
// where it is, on its shaft, instead of being shifted away from the cells it changes.
TEST_F(Lift, StaysOnItsShaftWhereTheBoardsLimitsWouldShiftIt) {
  struct Case {
    const char* what;
    int col, row;
    s16 dy;         // held during one touch; 0: left alone to sink
    int shaft_row;  // a shaft cell in its column, -1: none
  };
  const Case cases[] = {
      {"up in the last column", 127, 20, -1, -1},
      {"down in the last column", 127, 20, 1, 21},
      {"sinking in the last column", 127, 20, 0, 21},
      {"down into the last row", 10, 62, 1, 63},
      {"sinking into the last row", 10, 62, 0, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& column : bd)
      for (u16& cell : column) cell = 0;
    objs[e].x = s16(16 * c.col);
    objs[e].y = s16(16 * c.row);
    objs[e].stat = 0;
    if (c.shaft_row >= 0) bd[c.col][c.shaft_row] = TILE_SHAFT;
    place_player(s16(std::min(16 * c.col, 2016)), s16(16 * c.row - 16));
    const s16 her_y = objs[0].y;
    if (c.dy != 0) ride(c.dy);
    for (int t = 0; t < 8; ++t) sendmsg(e, MSG_UPDATE, 0);
    EXPECT_EQ(objs[e].x, 16 * c.col);
    EXPECT_EQ(objs[e].y, 16 * c.row);
    EXPECT_EQ(objs[0].y, her_y);
    EXPECT_EQ(tile(c.col, c.row), 0);
    if (c.shaft_row >= 0) {
      EXPECT_EQ(tile(c.col, c.shaft_row), TILE_SHAFT);
    }
  }
}

TEST_F(HandlerTest, WiseManWalksEveryOtherTickTurnsAtWallsAndSpeaks) {
  fill_row(11, 0, 30, STONE);
  bd[12][10] = STONE;
  const s16 w = add(WISEMAN, 160, 152);
  objs[w].xd = 4;
  objs[w].text = text_of("THE BRIDGE NEEDS A LEVER");
  std::string path;
  for (int t = 0; t < 12; ++t) {
    const s16 r = sendmsg(w, MSG_UPDATE, 0);
    path += std::to_string(objs[w].x) + (r ? "* " : " ");
  }
  // Walking right from 160 by 4; from 176 the next step would reach the wall in column 12.
  EXPECT_EQ(path, "164* 164 168* 168 172* 172 176* 176 176* 176 172* 172 ");
  EXPECT_LT(objs[w].xd, 0);

  place_player(objs[w].x, 144);
  std::string said;
  for (int t = 0; t < 7; ++t) {
    botmsg[0] = 0;
    if (objs[w].hitdelay > 0) --objs[w].hitdelay;  // the tick counts it down
    sendmsg(w, MSG_TOUCH, 0);
    said += botmsg[0] != 0 ? 'S' : '.';
  }
  EXPECT_EQ(said, "S..S..S");
  EXPECT_EQ(botcol, 7);
  sendmsg(w, MSG_TOUCH, 0);
  objs[w].hitdelay = 0;
  pc::dos_free(objs[w].text);
  objs[w].text = nullptr;
  botmsg[0] = 0;
  sendmsg(w, MSG_TOUCH, 0);
  EXPECT_STREQ(botmsg, "") << "without a text he says nothing";
}

TEST_F(HandlerTest, InertKindsAnswerAsTheyShould) {
  const s16 g = add(GORP, 10, 10), mt = add(MACROTRIG, 10, 10), k = add(KILLME, 10, 10);
  for (s16 msg : {MSG_TOUCH, MSG_TRIGGER, MSG_TRIGOFF, MSG_TRIGON}) {
    EXPECT_EQ(sendmsg(g, msg, 0), 0);
    EXPECT_EQ(sendmsg(mt, msg, 0), 0);
    EXPECT_EQ(sendmsg(k, msg, 0), 0);
  }
  EXPECT_EQ(sendmsg(g, MSG_UPDATE, 0), 0);
  EXPECT_NE(sendmsg(mt, MSG_UPDATE, 0), 0) << "marked for redraw every tick";
  EXPECT_EQ(sendmsg(k, MSG_UPDATE, 0), 0);
}

}  // namespace
}  // namespace rysa
