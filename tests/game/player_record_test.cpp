// The player record: inventory limits, the 32-bit score and its popups, damage and death,
// the hit cool-down through the update tick, checkpoints, level songs and re-entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/shm.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "tests/game/sound_log.h"
#include "world/rplayer.h"

namespace rysa {
namespace {

// Stands in for the player's own handler: it answers each message with 0 and changes nothing, so
// an update tick cannot move her or alter her state while a test measures something else.
s16 quiet(s16, s16, s16) { return 0; }
// A creature that hurts the player on touch, as the walkers do.
s16 biter(s16 o, s16 msg, s16 arg) {
  // The argument of a touch message is the other object's number, and 0 is the player's slot, so
  // contact between two creatures costs her no health.
  if (msg == MSG_TOUCH && arg == 0) hitplayer(o);
  return 0;
}

namespace fs = std::filesystem;

// The game keeps its state in globals, so the constructor sets back what these tests read or
// change, and each test gets its own temporary directory as the machine's drive. The machine is
// built before the first game call and outlives the last one.
struct PlayerRecord : ::testing::Test {
  fs::path drive;
  std::unique_ptr<pc::Machine> machine;
  bool shapes = false;
  vptype view{8, 8, 232, 160, 0, 0, 0, 0};

  PlayerRecord() {
    std::string pattern = (fs::temp_directory_path() / "player_record_XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer, and the path is taken only afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    drive = pattern;
    pc::MachineConfig cfg;
    cfg.drive = drive;
    machine = std::make_unique<pc::Machine>(cfg);
    gamevp = &view;
    scrnxs = 15;
    scrnys = 11;
    initinfo();
    initobjinfo();
    initobjs();
    // The handlers are replaced after initobjinfo has filled the tables. The destructor runs
    // initobjinfo again, so that these two do not carry over into later tests.
    kindmsg[PLAYER] = quiet;
    kindmsg[BIGANT] = biter;
    std::memset(newlevel, 0, sizeof newlevel);
    for (auto& column : bd)
      for (u16& cell : column) cell = 0;
    pl.score = 0;
    pl.entryscore = 0;
    pl.hurt = 0;
    statmodflg = 0;
  }
  ~PlayerRecord() override {
    zapobjs();
    initobjinfo();
    gamevp = nullptr;
    // Only tests that called start_shapes have shape tables to close. This happens while the
    // machine still exists, and the directory is removed last because it is the machine's drive.
    if (shapes) shm_exit();
    machine.reset();
    fs::remove_all(drive);
  }

  // Loading a board loads the shape tables it needs: the volume's shape file in VGA.
  void start_shapes() {
    // The file must be on the drive before shm_init, which gets a bare name, and the mode is set
    // before the graphics and shape code start.
    fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / "rysa1.sha", drive / "rysa1.sha");
    x_ourmode = kModeVga;
    gr_init();
    shm_init("rysa1.sha");
    shapes = true;
  }

  // Copies the occupied entries only. The length comes from invheld, which limits a bad count to
  // the table, so the copy stays inside it even when numinv is 400.
  static std::vector<s16> inventory() { return {pl.inv, pl.inv + invheld()}; }
  // Fills the inventory through addinv, so the 15-item limit applies here too. The repaint flag is
  // cleared last, which leaves any mark seen later to the call under test.
  static void hold(const std::vector<s16>& items) {
    pl.numinv = 0;
    for (s16 item : items) addinv(item);
    statmodflg = 0;
  }
  // A checkpoint keeps its number in cnt, and in stat whether a death there restarts the level
  // (1). The text is a separate copy for each object, from pc::dos_alloc, with one byte more than
  // its length for the terminator.
  static s16 add_checkpoint(s16 number, s16 x, s16 y, const char* text = nullptr, s16 stat = 0) {
    const s16 o = addobj(CHECKPT, x, y);
    objs[o].cnt = number;
    objs[o].stat = stat;
    if (text != nullptr) {
      objs[o].text = static_cast<char*>(pc::dos_alloc(u32(std::strlen(text) + 1)));
      std::strcpy(objs[o].text, text);
    }
    return o;
  }
};

TEST_F(PlayerRecord, InventoryHoldsFifteenItems) {
  hold({});
  // The remainder keeps each item number below NUM_ITEMS while all 15 entries are filled.
  for (s16 i = 0; i < MAX_INV; ++i) addinv(s16(i % NUM_ITEMS));
  EXPECT_EQ(pl.numinv, 15);
  EXPECT_EQ(statmodflg, CELL_MARKS);
  const auto full = inventory();
  // Cleared so that the refused sixteenth item can be seen to ask for no repaint.
  statmodflg = 0;
  addinv(INV_KEY);
  EXPECT_EQ(pl.numinv, 15);
  EXPECT_EQ(inventory(), full);
  EXPECT_EQ(statmodflg, 0);
}

struct TakeCase {
  std::vector<s16> held;
  s16 item;
  s16 result;
  std::vector<s16> after;
};

TEST_F(PlayerRecord, TakeinvRemovesTheFirstMatchAndKeepsTheOrder) {
  // Taking 2 from {2, 5, 2} removes the first 2 and moves the rest down, giving {5, 2}. An item
  // that is not held returns 0 and leaves both list and repaint flag alone.
  const TakeCase cases[] = {
      {{2, 5, 2}, 2, 1, {5, 2}},
      {{2, 5, 2}, 5, 1, {2, 2}},
      {{1, 3, 9}, 9, 1, {1, 3}},
      {{1, 3}, 7, 0, {1, 3}},
      {{}, 2, 0, {}},
  };
  for (const TakeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "take " << c.item << " of " << c.held.size());
    hold(c.held);
    EXPECT_EQ(takeinv(c.item), c.result);
    EXPECT_EQ(inventory(), c.after);
    EXPECT_EQ(statmodflg, c.result ? CELL_MARKS : 0);
  }
}

TEST_F(PlayerRecord, InitinvRestoresHealthAndDropsTheHumanFormItem) {
  // The three 0 entries are spread out, so removing them while walking the list must neither skip
  // one nor disturb the order of 1, 2 and 10.
  hold({0, 1, 0, 2, 0, 10});
  pl.health = 2;
  initinv();
  EXPECT_EQ(pl.health, 6);
  EXPECT_EQ(inventory(), (std::vector<s16>{1, 2, 10}));
  EXPECT_EQ(invcount(INV_SHIELD), 1);
  EXPECT_EQ(invcount(INV_HUMAN), 0);
}

// A count from a damaged board never lets the routines past the 15 entries.
TEST_F(PlayerRecord, DamagedInventoryCountIsKeptToTheTable) {
  for (s16 i = 0; i < MAX_INV; ++i) pl.inv[i] = INV_GEM;
  // With a count of 400, a plain append would write far outside the table. The routines work from
  // 15 instead: addinv refuses, and takeinv leaves 14, not 399.
  pl.numinv = 400;
  pl.unused = 0x5A5A;
  EXPECT_EQ(invheld(), 15);
  EXPECT_EQ(invcount(INV_GEM), 15);
  addinv(INV_KEY);
  EXPECT_EQ(pl.unused, 0x5A5A);  // the word after the table
  EXPECT_EQ(takeinv(INV_GEM), 1);
  EXPECT_EQ(pl.numinv, 14);
  // A negative count is treated as an empty inventory, so the next item goes to entry 0 and the
  // count becomes 1.
  pl.numinv = -3;
  EXPECT_EQ(invcount(INV_GEM), 0);
  addinv(INV_KEY);
  EXPECT_EQ(pl.numinv, 1);
  EXPECT_EQ(pl.inv[0], INV_KEY);
}

struct ScoreCase {
  s32 before;
  s16 points;
  s32 after;
};

// The cases cross the 16-bit limit in both ways that matter: 65535 + 1 must carry to 65536, and
// the lowest s16, -32768, must be sign-extended, so 100000 becomes 67232.
TEST_F(PlayerRecord, ScoreIsThirtyTwoBits) {
  const ScoreCase cases[] = {
      {65530, 10, 65540}, {65535, 1, 65536}, {0, -5, -5}, {100000, -32768, 67232}, {200000, 35, 200035},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.before);
    pl.score = c.before;
    addscore(c.points, 40, 40);
    EXPECT_EQ(pl.score, c.after);
  }
  pl.score = 0;
  // 2000 awards of 35 make 70000, more than 16 bits can hold, so this also catches a sum that is
  // cut short somewhere along the way.
  for (int i = 0; i < 2000; ++i) {
    addscore(35, 40, 40);
    if (numobjs > 200) purgeobjs();
  }
  EXPECT_EQ(pl.score, 70000);
}

// The sideways speed is away from the player: -2 left of her, 2 right of her, 0 at the same x. The
// widths fit 4 pixels per character plus 8, with the minus sign counted: 5 gives 12, -5 gives 16
// and 1000 gives 24.
struct PopupCase {
  s16 x;
  s16 points;
  s16 xd;
  s16 xl;
};

TEST_F(PlayerRecord, ScorePopupFloatsAwayFromThePlayer) {
  objs[0].x = 100;
  const PopupCase cases[] = {{60, 35, -2, 16}, {140, 12, 2, 16}, {100, 5, 0, 12}, {90, -5, -2, 16}, {150, 1000, 2, 24}};
  for (const PopupCase& c : cases) {
    SCOPED_TRACE(c.x);
    statmodflg = 0;
    const s16 before = numobjs;
    addscore(c.points, c.x, 70);
    ASSERT_EQ(numobjs, before + 1);
    // New objects are appended, so the popup's number is the object count from before the call.
    const s16 o = before;
    EXPECT_EQ(objs[o].kind, SCORE);
    EXPECT_EQ(objs[o].x, c.x);
    EXPECT_EQ(objs[o].y, 70);
    EXPECT_EQ(objs[o].stat, c.points);
    EXPECT_EQ(objs[o].cnt, 16);
    EXPECT_EQ(objs[o].xd, c.xd);
    EXPECT_EQ(objs[o].yd, 3);
    EXPECT_EQ(objs[o].xl, c.xl);
    EXPECT_EQ(statmodflg, CELL_MARKS);
  }
}

// A full table leaves no room for the popup, but the points must not depend on it: 10 + 35 is
// still 45, and the status display is still marked.
TEST_F(PlayerRecord, PointsCountWhenTheTableIsFull) {
  while (numobjs < MAX_OBJS) addobj(APPLE, 0, 0);
  pl.score = 10;
  addscore(35, 40, 40);
  EXPECT_EQ(numobjs, MAX_OBJS);
  EXPECT_EQ(pl.score, 45);
  EXPECT_EQ(statmodflg, CELL_MARKS);
}

TEST_F(PlayerRecord, PlayerkillScoresTheKindAndRepaintsWhereItWas) {
  objs[0].x = 300;
  const s16 ant = addobj(BIGANT, 36, 40);  // 24 x 16: cells 2-3 by 2-3
  pl.score = 100;
  playerkill(ant);
  EXPECT_EQ(objs[ant].kind, KILLME);
  EXPECT_EQ(pl.score, 108);
  // The dead ant keeps its slot as KILLME until a purge, so the player, the ant and the popup make
  // three, and the popup is number 2.
  ASSERT_EQ(numobjs, 3);
  EXPECT_EQ(objs[2].kind, SCORE);
  EXPECT_EQ(objs[2].stat, 8);
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 6; ++y) {
      const bool covered = x >= 2 && x <= 3 && y >= 2 && y <= 3;
      EXPECT_EQ(bd[x][y] & CELL_MARKS, covered ? CELL_MARKS : 0) << x << "," << y;
    }
}

// Shields are used before health, one point each: 3 points against one shield cost 2, so 6 becomes
// 4. A case with dies set also has hurt set, since the fatal hit takes health too.
struct OuchCase {
  const char* name;
  s8 kind;
  s16 stat;
  int shields;
  s16 health;
  s16 y;
  s16 amount, type;
  // after
  s16 want_health;
  bool hurt;
  bool dies;
  // Only a death of type 1 moves her, to the next cell boundary above: 100 goes to 96, and 96,
  // already on a boundary, goes to 80. A survived type 1 hit leaves y at 100.
  s16 want_y;
};

TEST_F(PlayerRecord, OuchHurtsKillsOrSparesThePlayer) {
  const OuchCase cases[] = {
      {"a shield takes the whole hit", PLAYER, 0, 1, 6, 100, 1, 0, 6, false, false, 100},
      {"two shields", PLAYER, 0, 2, 6, 100, 2, 0, 6, false, false, 100},
      {"a shield takes one point", PLAYER, 0, 1, 6, 100, 3, 0, 4, true, false, 100},
      {"a plain hit", PLAYER, 0, 0, 6, 100, 1, 0, 5, true, false, 100},
      {"down to the last point", PLAYER, 0, 0, 2, 100, 1, 0, 1, true, false, 100},
      {"death by a zapper", PLAYER, 0, 0, 6, 100, 16, 2, 0, true, true, 100},
      {"deadly tile, up to the cell above", PLAYER, 2, 0, 6, 100, 16, 1, 0, true, true, 96},
      {"deadly tile on a cell boundary", PLAYER, 0, 0, 6, 96, 16, 1, 0, true, true, 80},
      {"the last point", PLAYER, 3, 0, 3, 100, 3, 0, 0, true, true, 100},
      {"more than the health", PLAYER, 0, 0, 2, 100, 5, 0, 0, true, true, 100},
      {"the map walker", TINY, 0, 0, 6, 100, 16, 0, 6, false, false, 100},
      {"rising at a checkpoint", PLAYER, 4, 0, 6, 100, 16, 0, 6, false, false, 100},
      {"already dying", PLAYER, 5, 0, 1, 100, 16, 0, 1, false, false, 100},
      {"a frog is not safe while rising", RYSAFROG, 4, 0, 1, 100, 1, 0, 0, true, true, 100},
      {"a bird hurt in water", RYSABIRD, 0, 0, 6, 100, 2, 1, 4, true, false, 100},
  };
  for (const OuchCase& c : cases) {
    SCOPED_TRACE(c.name);
    initobjs();
    objtype& p = objs[0];
    p.kind = c.kind;
    // The size has to follow the kind by hand here. A death must then turn any form back into
    // PLAYER at 16 by 32.
    p.xl = kindxl[c.kind];
    p.yl = kindyl[c.kind];
    p.x = 200;
    p.y = c.y;
    p.stat = c.stat;
    // The 7 and the 3 below differ from what a death writes (the type, and -12), so a field
    // changed by mistake on a survived hit shows up.
    p.substat = 7;
    p.yd = 3;
    hold(std::vector<s16>(size_t(c.shields), INV_SHIELD));
    pl.health = c.health;
    pl.hurt = 0;
    const objtype before = p;

    test::sounds_played().clear();
    p_ouch(c.amount, c.type);
    EXPECT_EQ(pl.health, c.want_health);
    // A hurt she lives through cries out (19); a death plays 39 plus its type.
    using Sounds = std::vector<test::SoundCall>;
    EXPECT_EQ(test::sounds_played(), (!c.hurt ? Sounds{} : c.dies ? Sounds{{4, s16(39 + c.type)}} : Sounds{{4, 19}}));
    EXPECT_EQ(pl.hurt, c.hurt ? 1 : 0);
    EXPECT_EQ(statmodflg, c.hurt ? CELL_MARKS : 0);
    EXPECT_EQ(p.y, c.want_y);
    EXPECT_EQ(countobj(EXPL1), c.dies ? 10 : 0) << "pieces of debris";
    if (c.dies) {
      EXPECT_EQ(p.kind, PLAYER);
      EXPECT_EQ(p.xl, 16);
      EXPECT_EQ(p.yl, 32);
      EXPECT_EQ(p.stat, 5);
      EXPECT_EQ(p.statcount, 0);
      EXPECT_EQ(p.substat, c.type);
      EXPECT_EQ(p.yd, -12);
    } else {
      EXPECT_EQ(p.kind, before.kind);
      EXPECT_EQ(p.stat, before.stat);
      EXPECT_EQ(p.substat, before.substat);
      EXPECT_EQ(p.yd, before.yd);
    }
  }
}

// One tick per character: 'x' the creature touches the player, '.' it is away.
struct ContactCase {
  const char* contacts;
  s16 player_stat;
  int hits;
  s16 player_kind = PLAYER;
};

// Contact keeps the cool-down alive and a single tick apart is not enough to end it. In "x.x..x"
// the first touch hits, the touch on tick 3 does not, and the one on tick 6 does after two ticks
// away: two hits.
TEST_F(PlayerRecord, HitplayerCoolDownSpansTwoTicksWithoutContact) {
  const ContactCase cases[] = {
      {"xxxxxxxx", 0, 1}, {"x..x", 0, 2},   {"x.x", 0, 1},  {"x.x..x", 0, 2},
      {"x...x", 0, 2},    {"....", 0, 0},   {"xx..xx", 0, 2}, {"xxxx", 4, 0},
      {"xxxx", 5, 0},
      // A form that a checkpoint left in the rising state is not protected by it.
      {"xxxx", 4, 1, RYSAFROG},
  };
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(c.contacts);
    initobjs();
    // The frog case needs its own handler silenced too, or its update could move it or change the
    // stat set below.
    kindmsg[c.player_kind] = quiet;
    objs[0].kind = s8(c.player_kind);
    objs[0].x = 64;
    objs[0].y = 64;
    objs[0].stat = c.player_stat;
    const s16 ant = addobj(BIGANT, 200, 80);
    pl.health = 6;
    for (const char* t = c.contacts; *t; ++t) {
      // At 70 the 24-pixel-wide ant overlaps the player, who starts at 64; at 200 it is clear of
      // her. Its handler ignores updates, so it stays where it is put.
      objs[ant].x = *t == 'x' ? 70 : 200;
      updobjs(1);
    }
    EXPECT_EQ(6 - pl.health, c.hits);
  }
}

TEST_F(PlayerRecord, FindcheckptTakesTheFirstCheckpointWithTheNumber) {
  addobj(APPLE, 0, 0);
  // The apple comes first and has the same number, so the search must compare the kind as well as
  // cnt.
  objs[1].cnt = 5;
  add_checkpoint(4, 10, 10);
  const s16 first = add_checkpoint(5, 20, 20);
  add_checkpoint(5, 30, 30);
  EXPECT_EQ(findcheckpt(5), first);
  EXPECT_EQ(findcheckpt(4), 2);
  // 0 can mean "none found" because slot 0 belongs to the player.
  EXPECT_EQ(findcheckpt(6), 0);
  objs[0].cnt = 9;  // the player is never a checkpoint
  EXPECT_EQ(findcheckpt(9), 0);
}

// A text counts as a song only with a leading '*', '#' or '&'; a board name such as "3.ry1" or an
// empty text passes the search on to checkpoint 0. If that yields nothing either, newlevel keeps
// its old value.
struct SongCase {
  const char* level_text;  // nullptr: no checkpoint for the level
  const char* zero_text;   // nullptr: no checkpoint 0
  const char* want;
};

TEST_F(PlayerRecord, LevelSongComesFromTheLevelsCheckpointOrCheckpointZero) {
  const std::string longest = "*" + std::string(30, 'a');  // 31 characters: fits
  const std::string too_long = "&" + std::string(40, 'b');
  const SongCase cases[] = {
      {"*song1.cmf", "#intro", "*song1.cmf"},
      {"3.ry1", "#intro", "#intro"},
      {"3.ry1", "map.ry1", "old"},
      {nullptr, "&demo.mac", "&demo.mac"},
      {nullptr, nullptr, "old"},
      {"", "*zero", "*zero"},
      {longest.c_str(), "#x", longest.c_str()},
      {too_long.c_str(), "#fallback", "#fallback"},
      {too_long.c_str(), nullptr, "old"},
  };
  for (const SongCase& c : cases) {
    SCOPED_TRACE(c.want);
    zapobjs();
    pl.level = 2;
    // A valid song under another level's number, placed first, must be passed over. Checkpoint 0
    // also precedes the level's own, so preference cannot come from table order.
    add_checkpoint(7, 0, 0, "*other");
    if (c.zero_text) add_checkpoint(0, 0, 0, c.zero_text);
    if (c.level_text) add_checkpoint(2, 0, 0, c.level_text);
    std::strcpy(newlevel, "old");
    dolevelsong();
    EXPECT_STREQ(newlevel, c.want);
  }
}

// Her x drops to a multiple of 8 (300 to 296, 53 to 48) and y rises by 16 (200 to 184, 70 to 54),
// except for the map walker, who keeps the checkpoint's y.
TEST_F(PlayerRecord, ReenterPutsThePlayerOnItsCheckpointRising) {
  struct Case {
    const char* name;
    s8 kind;
    bool checkpoint;
    s16 want_x, want_y;
    s16 want_originx;  // the view, 15 cells wide, centred on her: 120 pixels to her left
  };
  const Case cases[] = {
      {"at the checkpoint", PLAYER, true, 296, 184, 176},
      {"the map walker stands on it", TINY, true, 296, 200, 176},
      {"no checkpoint: where it is, a cell higher", PLAYER, false, 48, 54, 0},  // the board's edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zapobjs();
    for (auto& column : bd)
      for (u16& cell : column) cell = 7;
    objs[0].kind = c.kind;
    objs[0].x = 53;
    objs[0].y = 70;
    objs[0].statcount = 9;
    pl.level = 3;
    // In the last case the only checkpoint has number 4 while the level is 3, so its song must not
    // be taken.
    add_checkpoint(c.checkpoint ? 3 : 4, 300, 200, "*tune");
    pl.score = 1234;
    pl.entryscore = 10;
    pl.health = 2;
    std::strcpy(newlevel, "");
    gamevp->originx = 1000;
    oldscrollxd = 8;

    p_reenter(0);
    EXPECT_EQ(objs[0].x, c.want_x);
    EXPECT_EQ(objs[0].y, c.want_y);
    EXPECT_EQ(objs[0].stat, 4);
    EXPECT_EQ(objs[0].statcount, 0);
    EXPECT_EQ(pl.entryscore, 1234);
    EXPECT_EQ(pl.score, 1234);
    EXPECT_EQ(pl.health, 2);
    EXPECT_EQ(statmodflg, CELL_MARKS);
    EXPECT_STREQ(newlevel, c.checkpoint ? "*tune" : "");
    // The view centres on the player and every cell is marked.
    EXPECT_EQ(gamevp->originx, c.want_originx);
    EXPECT_EQ(oldscrollxd, 0);
    for (auto& column : bd)
      for (u16 cell : column) ASSERT_EQ(cell, 7 | CELL_MARKS);
  }
}

// Only a death (reload 1) at a checkpoint that restarts its level (stat 1) goes back to the
// file; otherwise board, score and health stay as they are.
TEST_F(PlayerRecord, ReenterKeepsBoardAndScoreUnlessDeathAtARestartingCheckpoint) {
  struct Case {
    s16 stat, reload;
  };
  // The pair stat 1, reload 1 is left out because it reads the board file; the reload test further
  // down covers it.
  for (Case c : {Case{0, 1}, Case{1, 0}, Case{0, 0}, Case{2, 1}}) {
    SCOPED_TRACE(testing::Message() << "stat " << c.stat << " reload " << c.reload);
    zapobjs();
    pl.level = 3;
    add_checkpoint(3, 300, 200, nullptr, c.stat);
    const s16 apple = addobj(APPLE, 500, 100);
    bd[10][10] = 9;
    pl.score = 5000;
    pl.entryscore = 1200;
    pl.health = 0;
    p_reenter(c.reload);
    EXPECT_EQ(pl.level, 3);
    EXPECT_EQ(pl.score, 5000);
    // Without a reload the entry score is taken from the current score. With one it goes the other
    // way, and the score falls back to the entry score.
    EXPECT_EQ(pl.entryscore, 5000);
    EXPECT_EQ(pl.health, 0);
    EXPECT_EQ(bd[10][10], 9 | CELL_MARKS);
    EXPECT_EQ(objs[apple].kind, APPLE);
    EXPECT_EQ(objs[0].x, 296);
    EXPECT_EQ(objs[0].y, 184);
  }
}

}  // namespace
}  // namespace rysa

namespace rysa {
namespace {

// A death at a checkpoint that restarts its level reads the level's board again: cells,
// objects and inventory as the file has them, the level number and entry score as kept.
TEST_F(PlayerRecord, DeathAtARestartingCheckpointReloadsTheBoardFromItsFile) {
  start_shapes();
  zapobjs();
  for (auto& column : bd)
    for (u16& cell : column) cell = 5;
  add_checkpoint(3, 300, 200, nullptr, 1);
  addobj(APPLE, 500, 100);
  hold({INV_KEY});
  // Level, score, entry score and health are saved with values that differ from those set after
  // play, so the checks can tell what was kept from what was read.
  pl.level = 8;
  pl.score = 777;
  pl.entryscore = 1;
  pl.health = 4;
  saveboard("level.ry1");
  // The reload finds its file through curlevel, so this has to name the board just saved.
  std::strcpy(curlevel, "level.ry1");

  // What play changed since the level was entered.
  bd[10][10] = 9;
  // Number 2 is the apple, after the player and the checkpoint. It is killed and purged, so
  // finding it again proves that the objects came from the file.
  killobj(2);
  purgeobjs();
  hold({INV_GEM, INV_GEM});
  pl.level = 3;
  pl.entryscore = 1200;
  pl.score = 5000;
  pl.health = 0;

  p_reenter(1);
  EXPECT_EQ(bd[10][10], 5 | CELL_MARKS);
  ASSERT_EQ(numobjs, 3);
  EXPECT_EQ(objs[2].kind, APPLE);
  EXPECT_EQ(inventory(), std::vector<s16>{INV_KEY});
  EXPECT_EQ(pl.level, 3);
  EXPECT_EQ(pl.score, 1200);
  EXPECT_EQ(pl.entryscore, 1200);
  // Neither the 4 in the file nor the 0 of the death remains: the reload path gives full health.
  EXPECT_EQ(pl.health, 6);
  EXPECT_EQ(objs[0].x, 296);
  EXPECT_EQ(objs[0].y, 184);
  EXPECT_EQ(objs[0].stat, 4);
}

}  // namespace
}  // namespace rysa
