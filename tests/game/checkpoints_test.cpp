// Checkpoints: re-entry points, level entrances and exits, the end of a volume; the texts they
// may hand to the play loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/sound.h"
#include "handler_fixture.h"
#include "tests/game/sound_log.h"

namespace rysa {
namespace {

using test::HandlerTest;

// Level 2 is current and she stands at (40, 40), clear of the checkpoint at (96, 160), so nothing
// happens until a test sends a message or moves her. The index that add returns is kept in c, and
// the tests reach the checkpoint's fields through it.
struct Checkpoints : HandlerTest {
  static constexpr s16 CX = 96, CY = 160;
  s16 c = 0;
  Checkpoints() {
    place_player(40, 40);
    pl.level = 2;
    c = add(CHECKPT, CX, CY);
  }
};

TEST_F(Checkpoints, TouchByThePlayer) {
  struct Case {
    const char* what;
    // The checkpoint's own state and number: stat 3 marks the end of the volume, and cnt is
    // compared with pl.level.
    s16 stat, cnt;
    const char* text;  // nullptr: none
    s16 kind;          // of object 0
    s16 level;         // after the touch
    const char* newlevel;
    bool placed;       // at the checkpoint, rising (or the walker at xd, yd)
    s16 gameover;
    bool sounds = true;  // a new checkpoint: sample 5, or speaker sequence 50 + its number
  };
  const Case cases[] = {
      {"a level entrance", 0, 3, "3.ry1", PLAYER, 3, "3.ry1", true, 0},
      {"a re-entry point", 0, 5, nullptr, PLAYER, 5, "", true, 0},
      {"number 77: the last speaker sequence, 127", 0, 77, nullptr, PLAYER, 77, "", true, 0},
      {"the current level's", 0, 2, "3.ry1", PLAYER, 2, "", false, 0, false},
      {"number 0 keeps the level", 0, 0, "*tune.ddt", PLAYER, 2, "*tune.ddt", true, 0},
      {"a level's exit", 0, 0, "!", PLAYER, 2, "!", true, 0},
      {"the end of the volume", 3, 7, "x.ry1", PLAYER, 2, "", false, 2, false},
      {"the map walker", 0, 4, "4.ry1", TINY, 4, "4.ry1", true, 0},
      {"an animal form", 0, 4, nullptr, RYSABIRD, 4, "", true, 0},
      // Refused texts: the rest of the touch still happens.
      {"a name longer than newlevel", 0, 3, "abcdefghijklmnopqrstuvwxyz12.ry1", PLAYER, 3, "",
       true, 0},
      {"a name of 31 characters fits", 0, 3, "abcdefghijklmnopqrstuvwxyz1.ry1", PLAYER, 3,
       "abcdefghijklmnopqrstuvwxyz1.ry1", true, 0},
      {"a parent folder", 0, 3, "..\\3.ry1", PLAYER, 3, "", true, 0},
      {"a folder", 0, 3, "levels\\3.ry1", PLAYER, 3, "", true, 0},
      {"a slash", 0, 3, "levels/3.ry1", PLAYER, 3, "", true, 0},
      {"a drive", 0, 3, "A:3.ry1", PLAYER, 3, "", true, 0},
      {"the root", 0, 3, "\\3.ry1", PLAYER, 3, "", true, 0},
      {"a song from a folder", 0, 3, "*..\\tune.ddt", PLAYER, 3, "", true, 0},
      {"a macro from a folder", 0, 3, "&C:\\demo.mac", PLAYER, 3, "", true, 0},
  };
  // The sound flag is a global that outlives this test, so it is put back after the loop.
  const s16 saved_vocflag = vocflag;
  for (const Case& k : cases)
   for (s16 digital : {0, 1}) {
    SCOPED_TRACE(testing::Message() << k.what << (digital ? ", digital sound" : ", speaker"));
    vocflag = digital;
    // A touch changes the level, and a checkpoint whose number equals it does nothing. Without
    // this reset the second pass of "a level entrance" would start at level 3, match cnt 3 and
    // leave newlevel empty.
    pl.level = 2;
    newlevel[0] = 0;
    gameover = 0;
    place_player(40, 40);
    objs[0].kind = k.kind;
    objs[c].stat = k.stat;
    objs[c].cnt = k.cnt;
    // A target distinct from both her start and the checkpoint, so the checks below can tell which
    // of the three places she ended up at.
    objs[c].xd = 200;
    objs[c].yd = 120;
    // The checkpoint holds its text as a DOS memory block, so the previous row's block is freed
    // before the pointer is replaced.
    if (objs[c].text != nullptr) pc::dos_free(objs[c].text);
    objs[c].text = k.text != nullptr ? text_of(k.text) : nullptr;

    test::sounds_played().clear();
    sendmsg(c, MSG_TOUCH, 0);

    using Sounds = std::vector<test::SoundCall>;
    // The speaker number follows cnt, not the level: cnt 3 gives 53, and cnt 0 gives 50 although
    // the level stays 2.
    EXPECT_EQ(test::sounds_played(), (!k.sounds ? Sounds{} : digital ? Sounds{{4, 5}} : Sounds{{4, s16(50 + k.cnt)}}));
    EXPECT_EQ(pl.level, k.level);
    EXPECT_STREQ(newlevel, k.newlevel);
    EXPECT_EQ(gameover, k.gameover);
    if (!k.placed) {
      EXPECT_EQ(objs[0].x, 40);
      EXPECT_EQ(objs[0].y, 40);
    } else if (k.kind == TINY) {
      EXPECT_EQ(objs[0].x, 200);
      EXPECT_EQ(objs[0].y, 120);
      EXPECT_EQ(objs[0].stat, 0);
    } else {
      // An animal form is set down just as PLAYER is, 16 pixels above the checkpoint at y = 144.
      EXPECT_EQ(objs[0].x, CX);
      EXPECT_EQ(objs[0].y, CY - 16);
      EXPECT_EQ(objs[0].stat, 4);
      EXPECT_EQ(objs[0].statcount, 0);
    }
  }
  vocflag = saved_vocflag;
}

// The number and text would take effect for object 0, since 3 differs from the current level 2;
// only the toucher is different here.
TEST_F(Checkpoints, OtherTouchersDoNothing) {
  objs[c].cnt = 3;
  objs[c].text = text_of("3.ry1");
  const s16 knife = add(KNIFE, CX, CY);
  sendmsg(c, MSG_TOUCH, knife);
  EXPECT_EQ(pl.level, 2);
  EXPECT_STREQ(newlevel, "");
}

TEST_F(Checkpoints, RecordsThePlayersPositionWhileSheOverlapsIt) {
  // -1 is a marker that neither of her positions in this test can produce, so any write to the
  // fields shows.
  objs[c].xd = -1;
  objs[c].yd = -1;
  sendmsg(c, MSG_UPDATE, 0);
  EXPECT_EQ(objs[c].xd, -1) << "apart: nothing recorded";
  place_player(CX + 8, CY - 20);
  EXPECT_EQ(sendmsg(c, MSG_UPDATE, 0), 0);
  EXPECT_EQ(objs[c].xd, CX + 8);
  EXPECT_EQ(objs[c].yd, CY - 20);
}

// Walking into an entrance during a tick leaves the board's name for the play loop, once.
TEST_F(Checkpoints, ReachedInATickOnlyOnce) {
  objs[c].cnt = 3;
  objs[c].text = text_of("3.ry1");
  place_player(CX, CY - 16);
  tick();
  EXPECT_STREQ(newlevel, "3.ry1");
  EXPECT_EQ(pl.level, 3);
  // Emptying the name plays the part of the loop that consumes it; a second hand-over would fill
  // it again.
  newlevel[0] = 0;
  tick();
  EXPECT_STREQ(newlevel, "") << "the level number now matches";
}

TEST_F(Checkpoints, EndOfTheVolumeStopsARecording) {
  objs[c].stat = 3;
  recordmac("end.mac");
  ASSERT_EQ(macrecord, 1);
  sendmsg(c, MSG_TOUCH, 0);
  EXPECT_EQ(macrecord, 0);
  EXPECT_EQ(gameover, 2);
}

// The play loop's song directive of a checkpoint obeys the same rule.
TEST_F(Checkpoints, SongOfTheCurrentCheckpointMustBeAPlainName) {
  // The fixture's level is 2, so this number makes the checkpoint the current one, whose text
  // dolevelsong looks at.
  objs[c].cnt = 2;
  objs[c].text = text_of("*..\\x.ddt");
  dolevelsong();
  EXPECT_STREQ(newlevel, "");
  pc::dos_free(objs[c].text);
  objs[c].text = text_of("*x.ddt");
  dolevelsong();
  EXPECT_STREQ(newlevel, "*x.ddt");
}

TEST(LevelText, PlainNamesOnly) {
  struct Case {
    const char* text;
    bool ok;
  };
  // A leading '*', '#' or '&' needs a name after it, while "!" and the empty text pass alone. Two
  // dots together are refused even inside a name, as in "a..b".
  const Case cases[] = {
      {"", true},          {"!", true},          {"3.ry1", true},    {"*song.ddt", true},
      {"#song.ddt", true}, {"&demo.mac", true},  {"*", false},       {"a..b", false},
      {"..", false},       {"a/b", false},       {"a\\b", false},    {"c:x", false},
      {"#\\x", false},     {"&/x", false},
  };
  for (const Case& k : cases) EXPECT_EQ(leveltextok(k.text), k.ok) << k.text;
  EXPECT_FALSE(leveltextok(nullptr));
  // 31 characters and the terminating zero take 32 bytes; one more character is refused.
  EXPECT_TRUE(leveltextok(std::string(31, 'a').c_str()));
  EXPECT_FALSE(leveltextok(std::string(32, 'a').c_str()));
}

}  // namespace
}  // namespace rysa
