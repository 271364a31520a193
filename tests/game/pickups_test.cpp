// Apples, keys, gems, tokens, the bonus saucer and flags: points, texts, inventory and health.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handler_fixture.h"
#include "shell/rvol.h"
#include "shell/verdan_panels.h"
#include "tests/game/draw_log.h"
#include "tests/game/sound_log.h"

namespace rysa {
namespace {

using test::HandlerTest;
using test::Drawn;
using test::shape;
using Sounds = std::vector<test::SoundCall>;

// A touch is sent to the thing touched, with the toucher's slot as the last argument. The player
// sits in slot 0, so a 0 there means the player touched it; a knife or a creature passes the index
// that add returned.
struct Pickups : HandlerTest {
  Pickups() { place_player(100, 100); }
  // The points of the score popups added since the start.
  static std::vector<s16> popups() {
    std::vector<s16> points;
    // Slot 0 is the player's, so the search starts at 1. Points come back in slot order, which
    // lets a case compare the whole list at once.
    for (s16 o = 1; o < numobjs; ++o)
      if (objs[o].kind == SCORE) points.push_back(objs[o].stat);
    return points;
  }
};

TEST_F(Pickups, EachPickUpsPointsTextAndInventory) {
  struct Case {
    const char* what;
    s16 kind;
    s16 health_before, health_after;
    s32 score;
    std::vector<s16> inventory;
    const char* text;
    s16 colour;
  };
  const Case cases[] = {
      {"apple", APPLE, 6, 7, 12, {}, "APPLES GIVE YOU HEALTH", 2},
      {"apple at full health", APPLE, 8, 8, 12, {}, "APPLES GIVE YOU HEALTH", 2},
      {"key", KEY, 6, 6, 0, {INV_KEY}, "YOU FOUND A KEY!", 2},
      {"gem", GEM, 6, 6, 23, {INV_GEM}, "USE GEMS TO OPEN DOORS ON THE MAP", 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The hints show once a run, so their flags are set again for every case; otherwise the second
    // apple case would find its hint already spent by the first.
    first_apple = first_key = first_touchgem = 1;
    pl.numinv = 0;
    pl.score = 0;
    pl.health = k.health_before;
    botmsg[0] = 0;
    statmodflg = 0;
    const s16 o = add(k.kind, 104, 110);
    sendmsg(o, MSG_TOUCH, 0);
    EXPECT_EQ(objs[o].kind, KILLME);
    EXPECT_EQ(pl.health, k.health_after);
    EXPECT_EQ(pl.score, k.score);
    EXPECT_EQ(inventory(), k.inventory);
    EXPECT_STREQ(botmsg, k.text);
    EXPECT_EQ(botcol, k.colour);
    // The flag was zeroed above, so the touch itself must have asked for the panel to be redrawn.
    EXPECT_EQ(statmodflg, CELL_MARKS) << "the status panel shows it";
    // The hint shows once per run.
    botmsg[0] = 0;
    // A second object of the same kind is touched with the line emptied first, so any text found
    // must come from this touch. Its points and health no longer matter, as they were checked
    // before.
    sendmsg(add(k.kind, 104, 110), MSG_TOUCH, 0);
    EXPECT_STREQ(botmsg, "");
    purgeobjs();
  }
}

TEST_F(Pickups, ScorePopupsCarryThePoints) {
  sendmsg(add(APPLE, 104, 110), MSG_TOUCH, 0);
  sendmsg(add(GEM, 120, 110), MSG_TOUCH, 0);
  sendmsg(add(KEY, 120, 110), MSG_TOUCH, 0);
  // The key is worth 0 points and adds no popup at all, not one that reads 0; hence two entries
  // for three pick-ups.
  EXPECT_EQ(popups(), (std::vector<s16>{12, 23}));
}

TEST_F(Pickups, OnlyThePlayerCollectsButAnyToucherSetsOffATextApple) {
  const s16 knife = add(KNIFE, 104, 110);
  for (s16 kind : {APPLE, KEY, GEM}) {
    const s16 o = add(kind, 104, 110);
    sendmsg(o, MSG_TOUCH, knife);
    // The kind must be unchanged, since a collected object turns into KILLME in its slot.
    EXPECT_EQ(objs[o].kind, kind) << kindname[kind];
  }
  const s16 text_apple = add(APPLE, 104, 110);
  // A nonzero stat turns an apple into a text apple. It goes at any touch, even a knife's, and
  // gives neither health nor the usual 12 points.
  objs[text_apple].stat = 3;
  sendmsg(text_apple, MSG_TOUCH, knife);
  EXPECT_EQ(objs[text_apple].kind, KILLME);
  EXPECT_EQ(pl.health, 6) << "a text apple gives no health";
  EXPECT_EQ(pl.score, 0);
}

TEST_F(Pickups, WithFifteenItemsTheThingIsTakenButNothingAdded) {
  for (int i = 0; i < MAX_INV; ++i) addinv(INV_KNIFE);
  for (s16 kind : {KEY, GEM}) {
    const s16 o = add(kind, 104, 110);
    sendmsg(o, MSG_TOUCH, 0);
    EXPECT_EQ(objs[o].kind, KILLME);
  }
  const s16 t = add(TOKEN, 104, 110);
  // A token carries its item number in cnt.
  objs[t].cnt = INV_SHIELD;
  sendmsg(t, MSG_TOUCH, 0);
  EXPECT_EQ(objs[t].kind, KILLME);
  EXPECT_EQ(invheld(), MAX_INV);
  // The total alone would not notice a knife replaced by the new item, so the knives are counted
  // too.
  EXPECT_EQ(invcount(INV_KNIFE), MAX_INV);
}

TEST_F(Pickups, TokenOfEachItem) {
  struct Case {
    s16 item;
    bool taken;      // killed and added to the inventory
    const char* text;  // nullptr: the forms show it
  };
  const Case cases[] = {
      {INV_HUMAN, false, nullptr},  // transformation items work through the forms and stay
      {INV_KEY, true, "USE KEYS TO OPEN DOORS"},
      {INV_KNIFE, true, "YOU FOUND A KNIFE"},
      {INV_GEM, true, "YOU FOUND A GEM"},
      {INV_FROG, false, nullptr},
      {INV_BIRD, false, nullptr},
      {INV_COINS, true, "A BAG OF COINS!"},
      {INV_FISH, false, nullptr},
      {INV_BLADE, true, xblademsg},
      {INV_JUMP, true, "EXTRA JUMPING POWER"},
      {INV_SHIELD, true, "SHIELD OF INVINCIBILITY"},
  };
  // Each item comes up once here, so the texts that show once a run need no reset between cases.
  for (const Case& k : cases) {
    SCOPED_TRACE("item " + std::to_string(k.item));
    pl.numinv = 0;
    botmsg[0] = 0;
    statmodflg = 0;
    const s16 t = add(TOKEN, 104, 110);
    objs[t].cnt = k.item;
    sendmsg(t, MSG_TOUCH, 0);
    EXPECT_EQ(objs[t].kind, k.taken ? KILLME : TOKEN);
    EXPECT_EQ(inventory(), k.taken ? std::vector<s16>{k.item} : std::vector<s16>{});
    if (k.text != nullptr) {
      EXPECT_STREQ(botmsg, k.text);
      EXPECT_EQ(botcol, 7);
    }
    // The panel is marked for redrawing even when the token stays in place, as with the frog, bird
    // and fish items.
    EXPECT_EQ(statmodflg, CELL_MARKS);
  }
}

// Items 8 to 10 tell what they are once a run, like the key, knife and gem; the bag every time.
TEST_F(Pickups, TokenTextsOncePerRunExceptTheBag) {
  for (s16 item : {INV_KEY, INV_KNIFE, INV_GEM, INV_COINS, INV_BLADE, INV_JUMP, INV_SHIELD}) {
    std::string shown;
    for (int i = 0; i < 3; ++i) {
      botmsg[0] = 0;
      // With an empty inventory every round is a fresh pick-up. A bag already held would leave the
      // next bag token lying there.
      pl.numinv = 0;
      const s16 t = add(TOKEN, 104, 110);
      objs[t].cnt = item;
      sendmsg(t, MSG_TOUCH, 0);
      // One character a touch: "T.." means a text on the first touch and silence on the next two.
      shown += botmsg[0] != 0 ? 'T' : '.';
    }
    EXPECT_EQ(shown, item == INV_COINS ? "TTT" : "T..") << "item " << item;
  }
}

TEST_F(Pickups, ASecondBagStaysButSpeaksOnEveryTouch) {
  // The bag already held keeps the token from being taken, so the loop can touch the same token
  // three times.
  addinv(INV_COINS);
  const s16 t = add(TOKEN, 104, 110);
  objs[t].cnt = INV_COINS;
  for (int i = 0; i < 3; ++i) {
    botmsg[0] = 0;
    sendmsg(t, MSG_TOUCH, 0);
    EXPECT_STREQ(botmsg, "A BAG OF COINS!");
  }
  EXPECT_EQ(objs[t].kind, TOKEN);
  EXPECT_EQ(invcount(INV_COINS), 1);
}

TEST_F(Pickups, BribeTakenByRomanAndDemonOnly) {
  for (s16 item : {INV_COINS, INV_FROG}) {
    for (s16 kind : {ROMAN, DEMON, FATSO}) {
      const s16 t = add(TOKEN, 104, 110);
      objs[t].cnt = item;
      const s16 c = add(kind, 104, 100);
      sendmsg(t, MSG_TOUCH, c);
      // A Roman or demon that takes the bribe removes the token and gets extra set to 1; the third
      // kind changes nothing. The player's inventory stays out of it, as the last check shows.
      const bool bribed = kind != FATSO;
      EXPECT_EQ(objs[t].kind, bribed ? KILLME : TOKEN) << kindname[kind];
      EXPECT_EQ(objs[c].extra, bribed ? 1 : 0) << kindname[kind];
    }
  }
  EXPECT_EQ(invheld(), 0);
}

TEST_F(Pickups, TokensOutsideTheItemTablesAreInert) {
  // Valid items run from 0 to 10, so -1 and 11 are the nearest values outside, and the s16 limits
  // are the farthest. The draw must cope with them too, though only the update and touch have
  // results to check.
  for (s16 item : {s16(-1), s16(11), s16(255), s16(-32768), s16(32767)}) {
    const s16 t = add(TOKEN, 104, 110);
    objs[t].cnt = item;
    sendmsg(t, MSG_DRAW, 0);
    EXPECT_EQ(sendmsg(t, MSG_UPDATE, 0), 0);
    sendmsg(t, MSG_TOUCH, 0);
    EXPECT_EQ(objs[t].kind, TOKEN) << item;
    EXPECT_EQ(objs[t].y, 110);
  }
  EXPECT_EQ(invheld(), 0);
  EXPECT_STREQ(botmsg, "");
}

TEST_F(Pickups, BagFallsAPixelATickUntilItRests) {
  // With rows 16 pixels high, row 10 begins at y 160. The bag starts at 140 and stops at 144,
  // where its 16 pixels end exactly on that row.
  fill_row(10, 0, 20, 32);
  const s16 t = add(TOKEN, 96, 140);
  objs[t].cnt = INV_COINS;
  std::string ys;
  for (int i = 0; i < 5; ++i) {
    const s16 r = sendmsg(t, MSG_UPDATE, 0);
    // A star marks a nonzero return. The bag still returns one while it rests, whereas the key
    // token below returns 0 and hangs where it was put.
    ys += std::to_string(objs[t].y) + (r ? "* " : " ");
  }
  EXPECT_EQ(ys, "141* 142* 143* 144* 144* ");
  const s16 key_token = add(TOKEN, 96, 100);
  objs[key_token].cnt = INV_KEY;
  EXPECT_EQ(sendmsg(key_token, MSG_UPDATE, 0), 0);
  EXPECT_EQ(objs[key_token].y, 100);
}

TEST_F(Pickups, BonusSaucerGives275PointsOver11Touches) {
  const s16 k = add(KOVA, 104, 110);
  int touches = 0;
  // The limit of 20 ends the loop if the saucer never bursts, so the count fails instead of the
  // test hanging. The expected 11 touches at 25 points each make 275.
  while (objs[k].kind == KOVA && touches < 20) {
    EXPECT_EQ(sendmsg(k, MSG_UPDATE, 0), 1);
    sendmsg(k, MSG_TOUCH, 0);
    ++touches;
  }
  EXPECT_EQ(touches, 11);
  EXPECT_EQ(pl.score, 275);
  // The two add calls may run in either order, which does no harm because each passes on its own
  // index.
  sendmsg(add(KOVA, 104, 110), MSG_TOUCH, add(KNIFE, 104, 110));
  EXPECT_EQ(pl.score, 275) << "only the player scores";
}

TEST_F(Pickups, FlagGivesSixPointsOnceAndWavesOn) {
  const s16 f = add(FLAG, 104, 110);
  sendmsg(f, MSG_TOUCH, 0);
  sendmsg(f, MSG_TOUCH, 0);  // delivered twice a tick: a flag tests touches itself
  EXPECT_EQ(pl.score, 6);
  // stat records that the flag was taken, so the second touch adds nothing and the score stays at
  // 6.
  EXPECT_EQ(objs[f].stat, 1);
  EXPECT_EQ(objs[f].kind, FLAG);
  std::string waves;
  for (int i = 0; i < 8; ++i) {
    const s16 r = sendmsg(f, MSG_UPDATE, 0);
    waves += std::to_string(objs[f].cnt) + (r ? "*" : "");
  }
  // The digits have no separators: 1, 2*, 3, 4*, 5, 0*, 1, 2*. So cnt runs through 0 to 5, and
  // only updates that land on an even phase return nonzero.
  EXPECT_EQ(waves, "12*34*50*12*");
  objs[f].cnt = 300;  // from a damaged board
  sendmsg(f, MSG_UPDATE, 0);
  EXPECT_EQ(objs[f].cnt, 0);
}

// Apples spin both ways, keys and gems one way; every second tick shows a new frame.
TEST_F(Pickups, SpinningAnimations) {
  struct Case {
    s16 kind, xd;
    const char* cnts;
  };
  // The phase starts at 0 and wraps at 8. An apple counts up when xd is positive and otherwise
  // down, so its first step from 0 gives 7; keys and gems count up whatever xd is.
  const Case cases[] = {
      {APPLE, 1, "1 2* 3 4* 5 6* 7 0* 1 "},
      {APPLE, 0, "7 6* 5 4* 3 2* 1 0* 7 "},
      {APPLE, -1, "7 6* 5 4* 3 2* 1 0* 7 "},
      {KEY, 0, "1 2* 3 4* 5 6* 7 0* 1 "},
      {GEM, -1, "1 2* 3 4* 5 6* 7 0* 1 "},
  };
  for (const Case& k : cases) {
    const s16 o = add(k.kind, 0, 0);
    objs[o].xd = k.xd;
    std::string got;
    for (int i = 0; i < 9; ++i) {
      const s16 r = sendmsg(o, MSG_UPDATE, 0);
      got += std::to_string(objs[o].cnt) + (r ? "* " : " ");
    }
    EXPECT_EQ(got, k.cnts) << kindname[k.kind] << " xd " << k.xd;
  }
}

TEST_F(Pickups, EachEventPlaysItsSound) {
  struct Case {
    const char* event;
    s16 kind, stat, cnt;
    bool by_knife;
    int touches;
    Sounds want;
  };
  const Case cases[] = {
      {"text apple touched", APPLE, 3, 0, false, 1, {{6, 25}}},
      {"text apple hit by a knife", APPLE, 3, 0, true, 1, {{6, 25}}},
      {"apple eaten", APPLE, 0, 0, false, 1, {{2, 11}}},
      {"apple hit by a knife", APPLE, 0, 0, true, 1, {}},
      {"key taken", KEY, 0, 0, false, 1, {{3, 6}}},
      {"gem taken", GEM, 0, 0, false, 1, {{3, 16}}},
      {"knife token touched", TOKEN, 0, INV_KNIFE, false, 1, {{3, 25}}},
      {"bag token touched twice", TOKEN, 0, INV_COINS, false, 2, {{3, 25}}},
      {"transformation token touched", TOKEN, 0, INV_FROG, false, 1, {}},
      {"bonus object touched until it bursts", KOVA, 0, 0, false, 12,
       {{2, 32}, {2, 32}, {2, 32}, {2, 32}, {2, 32}, {2, 32}, {2, 32}, {2, 32}, {2, 32}, {2, 32}, {3, 48}}},
      {"flag taken, and touched again", FLAG, 0, 0, false, 2, {{2, 32}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.event);
    // All objects go, the player included, so the player must be placed again before anything is
    // added.
    zapobjs();
    place_player(100, 100);
    pl.numinv = 0;
    const s16 o = add(k.kind, 104, 110);
    objs[o].stat = k.stat;
    objs[o].cnt = k.cnt;
    const s16 toucher = k.by_knife ? add(KNIFE, 104, 110) : 0;
    // Cleared only after the setup, so the log holds nothing but the sounds of the touches below.
    test::sounds_played().clear();
    // Touching stops once the object changes kind. The bag allows two touches but is gone after
    // one, and the saucer uses 11 of its 12: ten alike and a different sound for the burst. The
    // flag survives both touches and sounds once.
    for (int i = 0; i < k.touches && objs[o].kind == k.kind; ++i) sendmsg(o, MSG_TOUCH, toucher);
    EXPECT_EQ(test::sounds_played(), k.want);
  }
}

TEST_F(Pickups, EachDrawsItsFrame) {
  struct Case {
    const char* what;
    s16 kind, cnt;
    s16 count;  // the frame counter
    std::vector<Drawn> want;
  };
  // The apple's phase 5 gives frame 2, half the phase rounded down, as a frame lasts two ticks.
  // The flag is drawn 2 pixels to the right of its own x, at 42 for 40.
  const Case cases[] = {
      {"apple, phase 5", APPLE, 5, 0, {shape(9, 2, 40, 50)}},
      {"key, phase 7", KEY, 7, 0, {shape(14, 9, 40, 50)}},
      {"gem, phase 3", GEM, 3, 0, {shape(9, 5, 40, 50)}},
      {"key token", TOKEN, INV_KEY, 0, {shape(14, 12, 40, 50)}},
      {"bag token", TOKEN, INV_COINS, 0, {shape(14, 18, 40, 50)}},
      {"shield token", TOKEN, INV_SHIELD, 0, {shape(14, 37, 40, 50)}},
      {"bonus object by the frame count", KOVA, 0, 13, {shape(40, 5, 40, 50)}},
      {"flag, phase 5", FLAG, 5, 0, {shape(5, 3, 42, 50)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const s16 o = add(k.kind, 40, 50);
    objs[o].cnt = k.cnt;
    // The counter is global, so every case sets it; the saucer's 13 would otherwise carry over
    // into the flag case.
    gamecount = k.count;
    test::DrawLog log;
    sendmsg(o, MSG_DRAW, 0);
    EXPECT_EQ(log.take(), k.want);
  }
}

// In a tick the touch reaches a token from both sides; it is collected only once.
TEST_F(Pickups, CollectedOnceInATick) {
  const s16 t = add(TOKEN, 104, 110);
  objs[t].cnt = INV_KNIFE;
  add(FLAG, 104, 100);
  tick();
  // A second collection in the same tick would show here as 2 knives, and a flag counted twice
  // would make the score 12.
  EXPECT_EQ(invcount(INV_KNIFE), 1);
  EXPECT_EQ(pl.score, 6);
  EXPECT_EQ(live(TOKEN), 0);
}

}  // namespace
}  // namespace rysa
