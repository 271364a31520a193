// The object table, the kind tables and the message dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"
#include "world/rman.h"

namespace rysa {
namespace {

// Checks the object table, the per-kind tables and the delivery of messages. For delivery tests,
// entries of kindmsg are replaced by handlers that log each message in a shared list, which is
// then compared with the expected calls. Object 0 is the player and added objects follow it up to
// numobjs, so the tests can predict the index each new object receives. The tables and the list
// are globals, which the fixture resets before each test; it restores the kind tables afterwards
// as well, so replaced handlers do not reach later tests.
struct Call {
  s16 obj, kind, msg, arg;
  bool operator==(const Call&) const = default;
};
// Global because handlers are plain function pointers and cannot carry a list of their own.
std::vector<Call> calls;

// The kind is read at the moment of delivery, so later changes to the object do not alter the log.
s16 record(s16 o, s16 msg, s16 arg) {
  calls.push_back({o, objs[o].kind, msg, arg});
  return 0;
}

// Adds a receiver from inside a trigger delivery.
s16 record_and_add(s16 o, s16 msg, s16 arg) {
  // Logged before the add, so the entries stay in delivery order. The limit of five objects ends
  // the growth: with four in the table the first delivery adds one door, and that door's own
  // delivery adds none.
  record(o, msg, arg);
  if (numobjs < 5) {
    const s16 n = addobj(DOOR, 0, 0);
    objs[n].cnt = 7;
  }
  return 0;
}

// Takes the block from the DOS allocator, because purging and zapping give object texts back to it
// and the tests measure its free memory. The extra byte holds the terminator.
char* text_of(const char* s) {
  auto* t = static_cast<char*>(pc::dos_alloc(static_cast<u32>(std::strlen(s) + 1)));
  std::strcpy(t, s);
  return t;
}

// The machine is a member, so it exists before the constructor body runs and outlasts the
// destructor body.
class WorldObjects : public ::testing::Test {
 protected:
  WorldObjects() {
    initobjinfo();
    initobjs();
    calls.clear();
  }
  ~WorldObjects() override { initobjinfo(); }

  pc::Machine machine_;
};

// Every kind's row of the seven tables: name, handler, size, flags, shape table, score.
TEST_F(WorldObjects, KindTablesHoldEveryKindsValues) {
  struct Row {
    s16 kind;
    const char* name;
    s16 (*handler)(s16, s16, s16);
    s16 xl, yl;
    u16 flags;
    s16 table, score;
  };
  const Row rows[] = {
      {0, "PLAYER", msg_player, 16, 32, 0x0008, 8, 0},
      {1, "APPLE", msg_apple, 12, 12, 0, 9, 12},
      {2, "KNIFE", msg_knife, 10, 10, 0x4008, 13, 0},
      {3, "KILLME", msg_null, 0, 0, 0, 0, 0},
      {4, "BIGANT", msg_bigant, 24, 16, 0x0480, 59, 8},
      {5, "FLY", msg_fly, 16, 14, 0x0080, 60, 3},
      {6, "MACROTRIG", msg_macrotrig, 0, 0, 0x0008, 0, 0},
      {7, "DEMON", msg_demon, 32, 32, 0, 43, 20},
      {8, "BUNNY", msg_frog, 8, 8, 0x0480, 58, 2},
      {9, "INCHWORM", msg_inchworm, 16, 8, 0x0480, 22, 3},
      {10, "ZAPPER", msg_zapper, 32, 16, 0, 28, 0},
      {11, "BOBSLUG", msg_bobslug, 24, 24, 0x0400, 52, 5},
      {12, "CHECKPT", msg_checkpt, 16, 16, 0x0040, 0, 0},
      {13, "GORP", msg_gorp, 24, 32, 0, 57, 0},
      {14, "KEY", msg_key, 16, 8, 0, 14, 0},
      {15, "PAD", msg_pad, 16, 16, 0, 0, 0},
      {16, "WISEMAN", msg_wiseman, 16, 24, 0x0040, 11, 0},
      {17, "FATSO", msg_fatso, 20, 28, 0x0480, 44, 12},
      {18, "FIREBALL", msg_fireball, 16, 16, 0, 26, 0},
      {19, "CLOUD", msg_cloud, 16, 16, 0, 10, 0},
      {20, "TEXT6", msg_text6, 6, 7, 0x0040, 0, 0},
      {21, "TEXT8", msg_text8, 8, 8, 0x0040, 0, 0},
      {22, "FROG", msg_frog, 14, 10, 0x0480, 63, 15},
      {23, "TINY", msg_tiny, 4, 10, 0x0008, 16, 0},
      {24, "DOOR", msg_door, 16, 24, 0x0100, 0, 0},
      {25, "FALLDOOR", msg_falldoor, 16, 16, 0x0100, 14, 0},
      {26, "BRIDGER", msg_bridger, 0, 0, 0x0100, 0, 0},
      {27, "SCORE", msg_score, 4, 5, 0, 0, 0},
      {28, "TOKEN", msg_token, 16, 16, 0x0008, 0, 0},
      {29, "ANT", msg_ant, 32, 16, 0x0480, 10, 6},
      {30, "PHOENIX", msg_phoenix, 16, 16, 0x0480, 11, 4},
      {31, "FIRE", msg_fire, 16, 32, 0, 12, 0},
      {32, "SWITCH", msg_switch, 16, 16, 0x0008, 60, 0},
      {33, "GEM", msg_gem, 16, 16, 0, 9, 23},
      {34, "TXTMSG", msg_txtmsg, 16, 16, 0x0008, 14, 0},
      {35, "BOULDER", msg_boulder, 16, 16, 0, 0, 0},
      {36, "EXPL1", msg_expl1, 16, 32, 0, 46, 0},
      {37, "EXPL2", msg_expl2, 16, 32, 0, 14, 0},
      {38, "STALAG", msg_stalag, 16, 16, 0x0100, 0, 0},
      {39, "SNAKE", msg_snake, 56, 16, 0x0400, 15, 35},
      {40, "SEAROCK", msg_searock, 16, 16, 0, 14, 0},
      {41, "BOLL", msg_boll, 14, 14, 0, 31, 0},
      {42, "LUMA", msg_luma, 20, 24, 0x0100, 33, 0},
      {43, "BAT", msg_bat, 26, 32, 0x0480, 35, 4},
      {44, "KNIGHT", msg_knight, 32, 32, 0x0100, 36, 0},
      {45, "BEENEST", msg_beenest, 16, 16, 0, 37, 11},
      {46, "BEESWARM", msg_beeswarm, 16, 16, 0, 37, 0},
      {47, "CRAB", msg_crab, 16, 16, 0x0480, 38, 2},
      {48, "CROC", msg_croc, 64, 8, 0x0480, 39, 3},
      {49, "KOVA", msg_kova, 32, 16, 0, 40, 35},
      {50, "SPINBLAD", msg_spinblad, 16, 16, 0x4008, 45, 0},
      {51, "SKULL", msg_skull, 22, 26, 0x0100, 47, 0},
      {52, "BUTTON", msg_button, 16, 16, 0x0008, 49, 0},
      {53, "PAC", msg_pac, 16, 16, 0x0400, 50, 0},
      {54, "RYSAFISH", msg_rysafish, 24, 16, 0x0008, 51, 0},
      {55, "RYSASPIDER", msg_rysaspider, 16, 16, 0x0008, 0, 0},
      {56, "RYSABIRD", msg_rysabird, 16, 16, 0x0008, 11, 0},
      {57, "RYSAFROG", msg_rysafrog, 14, 10, 0x0008, 63, 0},
      {58, "BUBBLE", msg_bubble, 8, 8, 0, 51, 0},
      {59, "JELLYFISH", msg_jellyfish, 16, 24, 0, 51, 0},
      {60, "BADFISH", msg_badfish, 28, 16, 0, 51, 7},
      {61, "ELEV", msg_elev, 16, 16, 0x0100, 0, 0},
      {62, "FIREBULLET", msg_firebullet, 16, 16, 0x4008, 26, 0},
      {63, "FISHBULLET", msg_fishbullet, 12, 5, 0x4008, 51, 0},
      {64, "EYE", msg_eyes, 16, 12, 0x0180, 62, 3},
      {65, "VINECLIMB", msg_vineclimb, 16, 8, 0, 61, 0},
      {66, "FLAG", msg_flag, 36, 16, 0x0008, 5, 0},
      {67, "MAPDEMO", msg_mapdemo, 64, 16, 0, 3, 0},
      {68, "ROMAN", msg_roman, 16, 32, 0x0480, 44, 12},
  };
  // Stops here if the counts differ, since the loop below relies on one row for each kind.
  ASSERT_EQ(std::size(rows), std::size_t(NUM_KINDS));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A row's position must equal its kind number, which together with the size check rules out
    // skipped and repeated kinds.
    ASSERT_EQ(r.kind, &r - rows);
    EXPECT_STREQ(kindname[r.kind], r.name);
    EXPECT_EQ(kindmsg[r.kind], r.handler);
    EXPECT_EQ(kindxl[r.kind], r.xl);
    EXPECT_EQ(kindyl[r.kind], r.yl);
    EXPECT_EQ(kindflags[r.kind], r.flags);
    EXPECT_EQ(kindtable[r.kind], r.table);
    EXPECT_EQ(kindscore[r.kind], r.score);
  }
  std::set<std::string> names;
  int touchers = 0, triggers = 0, missiles = 0;
  for (s16 k = 0; k < NUM_KINDS; ++k) {
    ASSERT_NE(kindmsg[k], nullptr) << k;
    // The set drops duplicates, so a size of 69 means that no two kinds share a name.
    names.insert(kindname[k]);
    // A kind can count for more than one flag or for none: EYE, with 0x0180, adds to the triggers
    // but not to the touchers.
    touchers += (kindflags[k] & KF_TOUCHER) != 0;
    triggers += (kindflags[k] & KF_TRIGGER) != 0;
    missiles += (kindflags[k] & KF_MISSILE) != 0;
  }
  EXPECT_EQ(names.size(), 69u);
  EXPECT_EQ(touchers, 16);
  EXPECT_EQ(triggers, 9);
  EXPECT_EQ(missiles, 4);
  EXPECT_EQ(kindmsg[BUNNY], kindmsg[FROG]);
  EXPECT_EQ(kindmsg[KILLME], &msg_null);
}

TEST_F(WorldObjects, AddobjTakesTheNextRecordWithTheKindsSize) {
  // Record 1 is the next to be handed out, since only the player is in the table. The pointer is
  // no real block; it only has to differ from null.
  objs[1].text = reinterpret_cast<char*>(1);  // stale record: every field is overwritten
  objs[1].hitdelay = 9;
  EXPECT_EQ(addobj(SNAKE, 100, 200), 1);
  const objtype& o = objs[1];
  EXPECT_EQ(o.kind, SNAKE);
  EXPECT_EQ(o.x, 100);
  EXPECT_EQ(o.y, 200);
  EXPECT_EQ(o.xl, 56);
  EXPECT_EQ(o.yl, 16);
  EXPECT_EQ(o.text, nullptr);
  EXPECT_EQ(o.hitdelay, 0);
  EXPECT_EQ(o.modflg, 0);
  EXPECT_EQ(numobjs, 2);
}

TEST_F(WorldObjects, AFullTableRefusesNewObjects) {
  while (numobjs < MAX_OBJS) ASSERT_NE(addobj(APPLE, numobjs, 0), 0);
  // Record 256 exists but lies past the last one addobj may hand out. The marker values show
  // whether the refused call wrote there.
  objs[256].kind = GEM;
  objs[256].x = 1234;
  // The refusal value 0 is also the player's index, so this copy checks that the failed call left
  // the player's record alone.
  const objtype player = objs[0];
  EXPECT_EQ(addobj(FLY, 5, 5), 0);
  EXPECT_EQ(numobjs, 256);
  EXPECT_EQ(objs[256].kind, GEM);
  EXPECT_EQ(objs[256].x, 1234);
  EXPECT_EQ(std::memcmp(&objs[0], &player, sizeof player), 0);
}

TEST_F(WorldObjects, PurgeKeepsTheOrderOfTheSurvivorsAndFreesTheTextsOfTheKilled) {
  // The objects land in records 1 to 5, and cnt carries the original index so that survivors can
  // be recognised after they move.
  for (s16 i = 1; i < 6; ++i) objs[addobj(TEXT8, static_cast<s16>(i * 10), 0)].cnt = i;
  const u32 before_texts = pc::dos_free_memory();
  objs[2].text = text_of("two");
  objs[4].text = text_of("four");
  objs[5].text = text_of("five");
  const u32 kept_text_cost = before_texts - pc::dos_free_memory();
  // The third block stays allocated but belongs to no object, so the purge cannot return it. The
  // cost of all three texts is then an upper bound that freeing two of them must stay below.
  objs[5].text = nullptr;
  const u32 with_texts = pc::dos_free_memory();
  // killobj only marks the record: the kind becomes KILLME and both redraw marks are set, but the
  // object still counts until purgeobjs closes the gaps.
  killobj(2);
  killobj(4);
  EXPECT_EQ(objs[2].kind, KILLME);
  EXPECT_EQ(objs[2].modflg, 0xC000);
  EXPECT_EQ(countobj(KILLME), 2);
  purgeobjs();
  EXPECT_EQ(numobjs, 4);
  // Records 2 and 4 are gone, so the old records 0, 1, 3 and 5 now sit at 0 to 3.
  const s16 want_cnt[] = {0, 1, 3, 5};
  for (s16 i = 0; i < 4; ++i) EXPECT_EQ(objs[i].cnt, want_cnt[i]) << i;
  EXPECT_EQ(objs[0].kind, PLAYER);
  EXPECT_EQ(countobj(KILLME), 0);
  EXPECT_GT(pc::dos_free_memory(), with_texts);
  EXPECT_LT(pc::dos_free_memory() - with_texts, kept_text_cost);
}

TEST_F(WorldObjects, ZapobjsFreesEveryTextAndResetsTheTable) {
  const u32 empty = pc::dos_free_memory();
  for (s16 i = 0; i < 3; ++i) objs[addobj(TEXT6, 0, 0)].text = text_of("hello");
  // Two fields of the player with different fates: zapobjs resets the position to (32, 32) but
  // leaves modflg as it was.
  objs[0].modflg = 0x4000;
  objs[0].x = 999;
  const u16 generation = objgeneration;
  zapobjs();
  // Free memory is back at its starting value, so each of the three texts was returned.
  EXPECT_EQ(pc::dos_free_memory(), empty);
  EXPECT_EQ(numobjs, 1);
  EXPECT_EQ(objs[0].x, 32);
  EXPECT_EQ(objs[0].y, 32);
  EXPECT_EQ(objs[0].modflg, 0x4000);  // kept
  EXPECT_NE(objgeneration, generation);
}

TEST_F(WorldObjects, SetobjsizeOfTextsAndScores) {
  struct Case {
    s8 kind;
    const char* text;
    s16 stat;
    s16 xl, yl;
  };
  // A score is 4 pixels wide for each character, sign included, plus 8: 12 gives 2 * 4 + 8 = 16,
  // and -32768 gives 6 * 4 + 8 = 32. Texts take 6 or 8 pixels for each character, and a null text
  // has width 0. Other kinds keep their table size whatever text they hold.
  const Case cases[] = {
      {SCORE, nullptr, 12, 16, 5},     {SCORE, nullptr, -5, 16, 5},
      {SCORE, nullptr, 0, 12, 5},      {SCORE, nullptr, 32767, 28, 5},
      {SCORE, nullptr, -32768, 32, 5}, {TEXT6, "hello", 0, 30, 7},
      {TEXT8, "hello", 0, 40, 8},      {TEXT8, nullptr, 0, 0, 8},
      {GEM, "ignored", 0, 16, 16},
  };
  const s16 o = addobj(SCORE, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.stat);
    objs[o].kind = c.kind;
    objs[o].text = c.text ? const_cast<char*>(c.text) : nullptr;
    objs[o].stat = c.stat;
    setobjsize(o);
    EXPECT_EQ(objs[o].xl, c.xl);
    EXPECT_EQ(objs[o].yl, c.yl);
  }
  // The text may be a string literal rather than an allocated block, so the object must not keep
  // it for code that frees texts.
  objs[o].text = nullptr;
}

TEST_F(WorldObjects, SendtrigReachesTheLinkedReceiversAnywhere) {
  // Each of the three kinds gets a logging handler, so a message to a wrong receiver would show up
  // in the list too.
  kindmsg[DOOR] = record_and_add;
  kindmsg[SWITCH] = record;
  kindmsg[ELEV] = record;
  const s16 door = addobj(DOOR, 2000, 1000);  // far from any view
  objs[door].cnt = 7;
  objs[addobj(SWITCH, 0, 0)].cnt = 7;  // a sender, not a receiver
  objs[addobj(ELEV, 0, 0)].cnt = 8;
  // No object has link 9, so nothing is delivered.
  sendtrig(9, MSG_TRIGGER, 2);
  EXPECT_TRUE(calls.empty());
  // The door in record 1 matches. The switch shares link 7 but is no receiver, and the elevator
  // has link 8. The door added during delivery becomes record 4, so the walk has to read the count
  // afresh at each step to reach it.
  sendtrig(7, MSG_TRIGON, 2);
  // The door adds a second door during the walk; it is visited too.
  const std::vector<Call> want = {{1, DOOR, MSG_TRIGON, 2}, {4, DOOR, MSG_TRIGON, 2}};
  EXPECT_EQ(calls, want);
}

TEST_F(WorldObjects, MessagesGoOnlyToKindsOfTheTable) {
  // With every handler logging, a message that slips through to some kind cannot go unnoticed.
  for (s16 k = 0; k < NUM_KINDS; ++k) kindmsg[k] = record;
  const s16 o = addobj(APPLE, 0, 0);
  // Valid kinds are 0 to 68. The values are the nearest ones outside that range and the two ends
  // of a signed byte.
  for (s8 bad : {s8{-1}, s8{69}, s8{127}, s8{-128}}) {
    objs[o].kind = bad;
    EXPECT_EQ(sendmsg(o, MSG_UPDATE, 0), 0);
    EXPECT_EQ(kindflagsof(bad), 0);
  }
  // Object indexes are bounded as well: -1 and OBJ_TABLE lie just outside the table on either
  // side.
  EXPECT_EQ(sendmsg(-1, MSG_DRAW, 0), 0);
  EXPECT_EQ(sendmsg(OBJ_TABLE, MSG_DRAW, 0), 0);
  EXPECT_TRUE(calls.empty());
  // With a valid kind the same object receives its message, which shows that the empty list above
  // was not due to the setup.
  objs[o].kind = APPLE;
  sendmsg(o, MSG_TOUCH, 0);
  EXPECT_EQ(calls.size(), 1u);
}

// A damaged count never walks past the table.
TEST_F(WorldObjects, TableWalksStayInsideTheTableWhateverTheCount) {
  kindmsg[DOOR] = record;
  for (s16 bad : {s16{0}, s16{-3}, s16{300}, s16{32767}}) {
    SCOPED_TRACE(bad);
    // Every record is refilled in each pass, because the calls below change them. The texts are
    // null, so there is nothing to free.
    for (auto& obj : objs) obj = objtype{.kind = DOOR};  // every record a trigger receiver of link 0
    numobjs = bad;
    EXPECT_LE(countobj(DOOR), MAX_OBJS);
    calls.clear();
    sendtrig(0, MSG_TRIGGER, 0);
    // A count above the limit is cut to MAX_OBJS, while zero or less visits no record.
    EXPECT_EQ(calls.size(), bad > 0 ? std::size_t(MAX_OBJS) : 0u);
    EXPECT_EQ(addobj(APPLE, 0, 0), 0);
    purgeobjs();
    // The purge also brings the count itself back into range, with at least the player's record
    // left.
    EXPECT_GE(numobjs, 1);
    EXPECT_LE(numobjs, MAX_OBJS);
    // The purge has repaired the count, so the bad value is put back to try zapobjs on it as well.
    numobjs = bad;
    zapobjs();
    EXPECT_EQ(numobjs, 1);
  }
}

}  // namespace
}  // namespace rysa
