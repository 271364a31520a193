// Texts on the board, score popups, message spots and the demo banner, tick by tick.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/gr.h"
#include "pc/dos.h"
#include "tests/game/creature_fixture.h"
#include "tests/game/draw_log.h"
#include "world/refresh.h"

namespace rysa::critters {
namespace {

class Texts : public Creatures {
 protected:
  Texts() {
    botmsg[0] = 0;
    designflag = 0;
    scrollxd = scrollyd = 0;
  }
  ~Texts() override { x_ourmode = saved_mode_; }
  // Gives object o its own copy of a text, as a board load does.
  static void give_text(s16 o, const char* text) {
    objs[o].text = static_cast<char*>(pc::dos_alloc(u32(std::strlen(text) + 1)));
    std::strcpy(objs[o].text, text);
  }
  static std::string bottom() { return botmsg; }

  u8 saved_mode_ = x_ourmode;
};

// --- texts on the board ---

struct Life {
  s16 cnt;
  std::vector<s16> results;  // of the updates while it lives
  bool stays;
};

TEST_F(Texts, BoardTextsLiveTheirCountOfTicksOrForever) {
  const Life cases[] = {
      {1, {1}, false},
      {3, {0, 0, 1}, false},
      {0, {0, 0, 0, 0, 0, 0}, true},
      {-5, {0, 0, 0, 0, 0, 0}, true},
  };
  for (s8 kind : {TEXT6, TEXT8}) {
    for (const Life& c : cases) {
      SCOPED_TRACE(::testing::Message() << kindname[kind] << " cnt " << c.cnt);
      initobjs();
      const s16 t = place(kind, 40, 40);
      give_text(t, "HELLO");
      objs[t].cnt = c.cnt;
      std::vector<s16> results;
      for (size_t i = 0; i < c.results.size(); ++i) results.push_back(update(t));
      EXPECT_EQ(results, c.results);
      EXPECT_EQ(objs[t].kind == kind, c.stays);
      if (c.stays) {
        EXPECT_EQ(objs[t].cnt, c.cnt);
      }
    }
  }
}

// A board text prints in its colour xd on the background yd (0 in CGA): the 6-pixel font a
// pixel lower than its place, the 8-pixel font at it. A text lost from a damaged board file
// prints nothing.
TEST_F(Texts, BoardTextColoursFontsAndAMissingText) {
  using test::colour;
  using test::print;
  struct Row {
    s8 kind;
    u8 mode;
    const char* text;
    std::vector<test::Drawn> want;
  };
  const Row rows[] = {
      {TEXT6, kModeVga, "HELLO", {colour(14, 3), print(2, 40, 41, "HELLO")}},
      {TEXT8, kModeVga, "HELLO", {colour(14, 3), print(1, 40, 40, "HELLO")}},
      {TEXT6, kModeEga, "HELLO", {colour(14, 3), print(2, 40, 41, "HELLO")}},
      {TEXT6, kModeCga, "HELLO", {colour(14, 0), print(2, 40, 41, "HELLO")}},
      {TEXT8, kModeCga, "HELLO", {colour(14, 0), print(1, 40, 40, "HELLO")}},
      {TEXT8, kModeVga, nullptr, {colour(14, 3), print(1, 40, 40, "")}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << kindname[r.kind] << " mode " << int(r.mode));
    initobjs();
    x_ourmode = r.mode;
    const s16 t = place(r.kind, 40, 40, 14, 3);
    if (r.text != nullptr) give_text(t, r.text);
    test::DrawLog log;
    sendmsg(t, MSG_DRAW, 0);
    EXPECT_EQ(log.take(), r.want);
  }
}

// --- score popups ---

TEST_F(Texts, ScorePopupMovesSixteenTimesInAnArcAndGoesAtItsSeventeenthUpdate) {
  addscore(35, 200, 100);  // left of the player
  ASSERT_EQ(numobjs, 2);
  const s16 s = 1;
  EXPECT_EQ(objs[s].kind, SCORE);
  EXPECT_EQ(objs[s].xl, 16);
  std::vector<std::pair<s16, s16>> path;
  for (int t = 0; t < 16; ++t) {
    EXPECT_EQ(update(s), 1);
    path.push_back({objs[s].x, objs[s].y});
  }
  const std::vector<std::pair<s16, s16>> want = {
      {198, 103}, {196, 105}, {194, 106}, {192, 106}, {190, 105}, {188, 103}, {186, 100}, {184, 96},
      {182, 91},  {180, 85},  {178, 78},  {176, 70},  {174, 61},  {172, 51},  {170, 40},  {168, 28},
  };
  EXPECT_EQ(path, want);
  EXPECT_EQ(objs[s].kind, SCORE);
  update(s);
  EXPECT_EQ(objs[s].kind, KILLME);
}

TEST_F(Texts, ScorePopupAtThePlayersOwnXRisesStraight) {
  objs[0].x = 200;
  addscore(5, 200, 100);
  for (int t = 0; t < 10; ++t) update(1);
  EXPECT_EQ(objs[1].xd, 0);
  EXPECT_EQ(objs[1].x, 200);
}

TEST_F(Texts, ScorePopupOffScreenGoesAtOnce) {
  addscore(5, 1000, 900);
  update(1);
  EXPECT_EQ(objs[1].kind, KILLME);
  EXPECT_EQ(pl.score, 5);
}

TEST_F(Texts, ScorePopupDrawsItsDigitsFourPixelsApart) {
  struct Row {
    s16 points;
    std::vector<Drawn> shapes;
  };
  const Row rows[] = {
      {35, {{0x0403, 100, 50}, {0x0405, 104, 50}}},
      {0, {{0x0400, 100, 50}}},
      {1207, {{0x0401, 100, 50}, {0x0402, 104, 50}, {0x0400, 108, 50}, {0x0407, 112, 50}}},
      {-5, {{0x0405, 104, 50}}},  // the minus sign has no picture; its place stays empty
      {-32768, {{0x0403, 104, 50}, {0x0402, 108, 50}, {0x0407, 112, 50}, {0x0406, 116, 50}, {0x0408, 120, 50}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.points);
    initobjs();
    const s16 s = place(SCORE, 100, 50);
    objs[s].stat = r.points;
    EXPECT_EQ(look(s), r.shapes);
  }
}

TEST_F(Texts, ScorePopupDigitsCycleThroughFourColoursOnNoBackground) {
  x_ourmode = kModeVga;
  const s16 s = place(SCORE, 100, 50);
  objs[s].stat = 7;
  std::vector<s16> colours;
  for (s16 cnt : {16, 15, 14, 13, 12, -1}) {
    objs[s].cnt = cnt;
    look(s);
    colours.push_back(s16(vp_.textcolor - 8));  // VGA text colours are the bright ones
    EXPECT_EQ(vp_.backcolor, -1);
  }
  EXPECT_EQ(colours, (std::vector<s16>{1, 4, 3, 2, 1, 4}));
}

// --- message spots ---

class Spots : public Texts {
 protected:
  Spots() {
    spot = place(TXTMSG, 100, 100);
    give_text(spot, "PRESS UP TO ENTER A DOOR");
  }
  // One tick of the update loop: with contact, the player's touch comes in her turn, before
  // the spot's update, and the spot's own touch after it. True when the text was put up.
  bool tick(bool contact) {
    botmsg[0] = 0;
    if (contact) sendmsg(spot, MSG_TOUCH, 0);
    update(spot);
    if (contact) sendmsg(spot, MSG_TOUCH, 0);
    return bottom() == "PRESS UP TO ENTER A DOOR";
  }
  std::vector<int> shown(const std::vector<bool>& contacts) {
    std::vector<int> ticks;
    for (size_t t = 0; t < contacts.size(); ++t)
      if (tick(contacts[t])) ticks.push_back(int(t));
    return ticks;
  }
  s16 spot = 0;
};

TEST_F(Spots, StandingOnASpotShowsItsTextOnceAndEightTicksAwayRearmIt) {
  std::vector<bool> contacts(10, true);  // ticks 0-9 on it
  contacts.insert(contacts.end(), 7, false);  // seven ticks away
  contacts.insert(contacts.end(), 3, true);   // ticks 17-19
  contacts.insert(contacts.end(), 8, false);  // eight ticks away
  contacts.insert(contacts.end(), 2, true);   // ticks 28-29
  test::sounds_played().clear();
  EXPECT_EQ(shown(contacts), (std::vector<int>{0, 28}));
  EXPECT_EQ(test::sounds_played(), (Sounds{{3, 20}, {3, 20}})) << "a sound each time the text goes up";
}

TEST_F(Spots, AnythingThatTouchesASpotShowsItsText) {
  sendmsg(spot, MSG_TOUCH, place(KNIFE, 100, 100));
  EXPECT_EQ(bottom(), "PRESS UP TO ENTER A DOOR");
  EXPECT_EQ(look(spot), std::vector<Drawn>{});  // invisible
}

// A spot's text of any length puts up only what the bottom line holds, from its start.
TEST_F(Spots, ALongTextPutsUpItsStart) {
  std::string text(65535, 'B');
  text[0] = 'A';
  text[8192] = text[32768] = 'Z';
  pc::dos_free(objs[spot].text);
  give_text(spot, text.c_str());
  sendmsg(spot, MSG_TOUCH, 0);
  EXPECT_EQ(bottom(), "A" + std::string(58, 'B'));
}

// The whole update tick: an ant walks across a spot, far from the player.
TEST_F(Spots, ACreatureWalkingOverASpotPutsUpItsText) {
  paint(0, 10, 30, 10, WALL);
  objs[spot].y = 144;
  place(ANT, 40, 144, 4);
  int first = -1;
  for (int t = 0; t < 20 && first < 0; ++t) {
    updobjs(1);
    if (bottom() == "PRESS UP TO ENTER A DOOR") first = t;
  }
  // The spot meets the ant where it stood when the tick began: at x 72, after eight steps,
  // its front has passed the spot's left edge.
  EXPECT_EQ(first, 8);
  EXPECT_EQ(pl.health, 6);
}

// --- the demo banner ---

TEST_F(Texts, DemoBannerIsDrawnOpaqueInThreeOrFourPiecesExceptInCga) {
  const s16 d = place(MAPDEMO, 100, 20);
  x_ourmode = kModeVga;
  EXPECT_EQ(look(d), (std::vector<Drawn>{{0x4310, 100, 20}, {0x4311, 116, 20}, {0x4312, 132, 20},
                                         {0x4313, 148, 20}}));
  objs[d].xd = 1;
  x_ourmode = kModeEga;
  EXPECT_EQ(look(d), (std::vector<Drawn>{{0x4314, 100, 20}, {0x4315, 116, 20}, {0x4316, 132, 20}}));
  x_ourmode = kModeCga;
  EXPECT_EQ(look(d), std::vector<Drawn>{});
}

TEST_F(Texts, DemoBannerFollowsTheViewButNotInTheEditor) {
  x_ourmode = kModeCga;  // invisible, and still following
  const s16 d = place(MAPDEMO, 0, 0);
  vp_.originx = 240;
  vp_.originy = 96;
  scrollxd = 8;
  scrollyd = -3;
  EXPECT_EQ(update(d), 1);
  EXPECT_EQ(objs[d].x, 240 + 8 + 16);
  EXPECT_EQ(objs[d].y, 96 - 3 + 4);
  designflag = 1;
  vp_.originx = 0;
  update(d);
  EXPECT_EQ(objs[d].x, 264);
}

}  // namespace
}  // namespace rysa::critters
