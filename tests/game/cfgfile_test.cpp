/*
 * Checks how the configuration file is saved and loaded, and how the high-score table built on it
 * takes, draws and saves entries. The tables under test are globals, so a test fills them, starts
 * a machine on a folder of its own, calls savecfg or loadcfg, and then looks at the file's bytes
 * or at the tables. The file is 254 bytes: names at 0, scores at 120, save-slot names at 160 and
 * the settings record at 232. The high-score tests also load shapes, type keys ahead and run
 * printhi_score as a program on the machine, then read pixels back from video memory.
 */
#include <gtest/gtest.h>

#include "tests/game/test_dirs.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/config.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/shm.h"
#include "game/win.h"
#include "host/png_file.h"
#include "pc/api.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/program.h"
#include "pc/video.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_cfg.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<u8>;

// A folder of the running test's own (ctest runs the tests side by side).
fs::path fresh_dir(const std::string& name) {
  fs::path dir = own_test_dir("cfgfile_test_out") / name;
  // What an earlier run left must go: some tests check that no file exists, and one counts the
  // folder's entries.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Low byte first, so 100000 (0x000186A0) is stored as A0 86 01 00. The four bytes must already
// exist in b; nothing is appended.
void put32(Bytes& b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = u8(v >> (8 * i));
}

// A table with known contents in every part.
void fill_tables() {
  // Clears the bytes behind each name's NUL too, since the file holds whole ten-byte rows and
  // tests compare them byte for byte.
  std::memset(hiname, 0, sizeof hiname);
  for (int i = 0; i < kHiCount; ++i) {
    std::snprintf(hiname[i], kHiNameBytes, "NAME%d", i);
    // Descending from 100000 to 91000, each needing more than two bytes, so a score cut in the
    // middle can be told from a whole one.
    hiscore[i] = 100000 - 1000 * i;
  }
  std::memset(savename, 0, sizeof savename);
  std::strcpy(savename[0], "FIRST SLOT");
  std::strcpy(savename[5], "LAST");
  // In file order, two bytes each: the ask flag comes first, the video mode (2) ninth, at offset
  // 232 + 16 = 248. The negative values test the sign.
  cf = {0, 1, -3, 50, 4, -6, 51, 7, 2, 1, 0};
}

// Owns the drive folder and the machine. The tables are not reset here; a test sets those it
// depends on.
struct CfgFile : ::testing::Test {
  fs::path drive;
  pc::MachineConfig config;
  std::unique_ptr<pc::Machine> m;

  void start(const std::string& name) {
    drive = fresh_dir(name);
    config.drive = drive;
    m = std::make_unique<pc::Machine>(config);
    std::strcpy(path, "");
  }
  fs::path cfg_path() const { return drive / cfgfname; }
};

TEST_F(CfgFile, SaveWritesTheFourTablesField_ByField) {
  start("save");
  fill_tables();
  hiname[11][9] = 'Z';  // beyond the ten names: written as it stands
  savecfg();
  const Bytes b = read_file(cfg_path());
  // 120 bytes of names, 40 of scores, 72 of slot names (6 x 12) and 22 of record (11 x 2).
  ASSERT_EQ(b.size(), 254u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[10])), "NAME1");
  EXPECT_EQ(b[119], 'Z');
  // Scores at 120: 100000 = 0x000186A0.
  EXPECT_EQ(Bytes(b.begin() + 120, b.begin() + 124), (Bytes{0xA0, 0x86, 0x01, 0x00}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[160])), "FIRST SLOT");
  // Slot 5 lies 5 x 12 = 60 bytes into the slot names.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[160 + 60])), "LAST");
  // The record at 232: ask flag 0, joystick 1, joyxl -3 ... video mode 2, music 1, digital 0.
  EXPECT_EQ(Bytes(b.begin() + 232, b.end()),
            (Bytes{0, 0, 1, 0, 0xFD, 0xFF, 50, 0, 4, 0, 0xFA, 0xFF, 51, 0, 7, 0, 2, 0, 1, 0, 0, 0}));
  hiname[11][9] = 0;
}

TEST_F(CfgFile, LoadReadsBackWhatWasSaved) {
  start("roundtrip");
  fill_tables();
  savecfg();
  // Fills the tables with ones, which leaves no NUL in any name, so a field that loadcfg skips
  // cannot pass for a loaded one.
  std::memset(hiname, 1, sizeof hiname);
  std::memset(hiscore, 1, sizeof hiscore);
  std::memset(savename, 1, sizeof savename);
  cf = {};
  loadcfg();
  EXPECT_STREQ(hiname[3], "NAME3");
  // Row 10 lies beyond the ten names; its zero shows that the spare rows are loaded as well.
  EXPECT_EQ(hiname[10][0], 0);
  EXPECT_EQ(hiscore[9], 91000);
  EXPECT_STREQ(savename[0], "FIRST SLOT");
  EXPECT_STREQ(savename[1], "");
  EXPECT_EQ(cf.askall, 0);
  // Stored as FD FF; read back without its sign it would be 65533.
  EXPECT_EQ(cf.joyxl, -3);
  EXPECT_EQ(cf.videomode, 2);
  EXPECT_EQ(cf.music, 1);
}

TEST_F(CfgFile, FileGoesIntoTheDataDirectory) {
  start("datadir");
  fs::create_directories(drive / "data");
  fill_tables();
  // The upper-case DOS name has to reach the host folder created as "data".
  std::strcpy(path, "DATA\\");
  savecfg();
  EXPECT_TRUE(fs::exists(drive / "data" / cfgfname));
  EXPECT_FALSE(fs::exists(cfg_path()));
  // A directory that does not exist: nothing written, nothing reported.
  std::strcpy(path, "NOWHERE\\");
  savecfg();
  EXPECT_FALSE(fs::exists(drive / "nowhere"));
  // path is global and would carry over into later code.
  std::strcpy(path, "");
}

// On a full disk the file is not written, and the one written before stays whole.
TEST_F(CfgFile, FullDiskKeepsTheEarlierFile) {
  start("fulldisk");
  fill_tables();
  savecfg();
  const Bytes earlier = read_file(cfg_path());
  // One byte less than the 254 the file needs.
  config.drive_free = 253;
  // The old machine goes first, so two never work on the same folder here.
  m.reset();
  m = std::make_unique<pc::Machine>(config);
  // Makes the tables differ from the file, so an overwrite would show in the comparison.
  std::strcpy(savename[1], "NEW");
  savecfg();
  EXPECT_EQ(read_file(cfg_path()), earlier);
  // A single entry means that no partial or temporary file is left beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(drive), fs::directory_iterator()), 1);
  config.drive_free = UINT64_MAX;
}

// A missing or empty file clears the tables and asks for the whole set-up.
TEST_F(CfgFile, MissingOrEmptyFileClearsTheTables) {
  for (bool empty : {false, true}) {
    start(empty ? "empty" : "missing");
    if (empty) write_file(cfg_path(), {});
    // Filled after the start and before the load, so the blanks checked below must come from
    // loadcfg. The ask flag likewise goes from 0 to 1.
    fill_tables();
    loadcfg();
    for (int i = 0; i < kHiCount; ++i) {
      EXPECT_STREQ(hiname[i], "") << i;
      EXPECT_EQ(hiscore[i], 0) << i;
    }
    for (const auto& s : savename) EXPECT_STREQ(s, "");
    // Whole names are blanked, so the next save writes zeros there, not old letters.
    const std::array<char, 100> zeros{};
    EXPECT_EQ(std::memcmp(hiname, zeros.data(), zeros.size()), 0);
    EXPECT_EQ(cf.askall, 1);
    EXPECT_EQ(cf.videomode, 2) << "the other fields keep their values";
  }
}

// Damaged or cut files: what is read stays, what cannot be trusted is made safe.
struct DamageCase {
  const char* name;
  size_t length;         // bytes of the full image kept
  int poke_at;           // -1: none
  std::vector<u8> poke;  // bytes written there
  s16 askall_after;
};

class CfgDamage : public CfgFile, public ::testing::WithParamInterface<DamageCase> {};

// The image of fill_tables with the record's ask flag clear.
Bytes good_image() {
  // Overwrites the global tables as a side effect, so callers set their own starting values after
  // this call. Building the image without savecfg keeps the load tests from depending on the save
  // code, apart from the record's encoding.
  fill_tables();
  Bytes b(254, 0);
  for (int i = 0; i < kHiCount; ++i) {
    std::memcpy(&b[size_t(10 * i)], hiname[i], kHiNameBytes);
    put32(b, size_t(120 + 4 * i), u32(hiscore[i]));
  }
  std::memcpy(&b[160], savename, sizeof savename);
  std::array<u8, kCfgRecordBytes> r;
  cfg_to_bytes(cf, r);
  std::copy(r.begin(), r.end(), b.begin() + 232);
  return b;
}

TEST_P(CfgDamage, LoadsWithoutFault) {
  const DamageCase& c = GetParam();
  start(std::string("damage_") + c.name);
  Bytes b = good_image();
  if (c.poke_at >= 0) std::copy(c.poke.begin(), c.poke.end(), b.begin() + c.poke_at);
  b.resize(c.length);
  write_file(cfg_path(), b);
  // Start from other tables, so that what is kept from before shows.
  std::memset(hiname, 0, sizeof hiname);
  std::memset(hiscore, 0, sizeof hiscore);
  std::memset(savename, 0, sizeof savename);
  // Sets the ask flag to 0, so a 1 after the load was put there by loadcfg.
  cf = {};
  loadcfg();
  for (int i = 0; i < kHiCount; ++i) {
    // A length below the row size proves that a NUL lies inside the row.
    EXPECT_LT(std::strlen(hiname[i]), size_t(kHiNameBytes)) << i;
    EXPECT_GE(hiscore[i], 0) << i;
  }
  for (const auto& s : savename) EXPECT_LT(std::strlen(s), size_t(kSaveNameBytes));
  EXPECT_EQ(cf.askall, c.askall_after);
}

// Leaves the terminating NUL out, so that the poked text runs on across row ends.
std::vector<u8> text(const char* s) { return std::vector<u8>(s, s + std::strlen(s)); }

// The 26 letters at 20 fill names 2 and 3 and run into name 4; at 160 they fill slots 0 and 1 and
// run into slot 2. Offset 124 is the second score, 248 the video mode. The bytes {4, 1} make 260,
// which a test of the low byte alone would take for 4. A cut at 240 keeps the ask flag, stored as
// 0, yet the load must ask because the record is incomplete.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfgDamage,
    ::testing::Values(
        DamageCase{"Whole", 254, -1, {}, 0},
        DamageCase{"NameWithoutNul", 254, 20, text("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0},
        DamageCase{"SlotNameWithoutNul", 254, 160, text("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0},
        DamageCase{"NegativeScore", 254, 124, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        DamageCase{"VideoModeThree", 254, 248, {3, 0}, 1},
        DamageCase{"VideoModeHighByte", 254, 248, {4, 1}, 1},
        DamageCase{"CutInTheRecord", 240, -1, {}, 1},
        DamageCase{"CutInTheScores", 130, -1, {}, 1},
        DamageCase{"OnlyOneByte", 1, -1, {}, 1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(CfgFile, CutFileFillsWhatItHolds) {
  start("cut");
  Bytes b = good_image();
  b.resize(130);  // names, then 10 bytes of scores: two whole and half of the third
  write_file(cfg_path(), b);
  std::memset(hiname, 0, sizeof hiname);
  // A pattern with four different bytes shows exactly which bytes of a score the file replaced.
  for (int i = 0; i < kHiCount; ++i) hiscore[i] = 0x11223344;
  std::strcpy(savename[2], "KEPT");
  loadcfg();
  EXPECT_STREQ(hiname[9], "NAME9");
  EXPECT_EQ(hiscore[0], 100000);
  EXPECT_EQ(hiscore[1], 99000);
  // 98000 is 0x00017ED0. Its low half, D0 7E, is in the file and the upper half keeps the pattern,
  // giving 0x11227ED0.
  EXPECT_EQ(hiscore[2], 0x11220000 | (98000 & 0xFFFF));
  EXPECT_EQ(hiscore[3], 0x11223344);
  EXPECT_STREQ(savename[2], "KEPT");
  // A damaged name is cut to nine characters.
  b = good_image();
  std::memset(&b[0], 'X', 20);
  write_file(cfg_path(), b);
  loadcfg();
  EXPECT_STREQ(hiname[0], "XXXXXXXXX");
  EXPECT_STREQ(hiname[1], "XXXXXXXXX");
}

// --- the high-score table ---

fs::path built_shape_file() { return fs::path(TEST_BINARY_DIR) / "drive" / "rysa1.sha"; }

// A program's entry takes just argc and argv, so the score and mode reach run_printhi through
// these globals. Set them before run_program.
s32 g_score;
s16 g_mode;
int run_printhi(int, char**) {
  printhi_score(g_mode, g_score);
  return 0;
}

// The control panel of the game window in VGA, with the shapes of the built volume 1.
struct HiScores : CfgFile {
  void SetUp() override {
    // Skipping before start leaves m null, and TearDown still runs after a skip, hence its check
    // of m.
    if (!fs::exists(built_shape_file())) GTEST_SKIP() << "no shape file at " << built_shape_file();
    start("hiscores");
    fs::copy_file(built_shape_file(), drive / xshafile);
    x_ourmode = kModeVga;
    default_vgapal(vgapal);
    gr_init();
    // The wanted flags are global and may be left from an earlier test. They are cleared before
    // shm_init, then the needed tables are marked and shm_do loads them.
    for (int t = 0; t < kShapeTables; ++t) shm_want[t] = 0;
    shm_init(xshafile);
    for (int t : {1, 2, 3, 4, 7}) shm_want[t] = 1;
    shm_do();
    defwin(&ourwin, 0, 0, 19, 10, 4, 5, 1);
    // Points into the global ourwin, so the window must be defined first; the tests measure pixels
    // from this viewport's corner.
    cmdvp = &ourwin.upper;
    std::memset(hiname, 0, sizeof hiname);
    for (int i = 0; i < kHiCount; ++i) {
      std::snprintf(hiname[i], kHiNameBytes, "P%d", i);
      // Steps of 100 leave room for a new score between any two neighbours.
      hiscore[i] = 1000 - 100 * i;  // 1000 down to 100
    }
    std::memset(savename, 0, sizeof savename);
    std::strcpy(savename[1], "MY SLOT");
    cf = {};
  }
  void TearDown() override {
    if (m) shm_exit();
  }

  // printhi with the keys already typed; the name input reads them.
  int enter(s32 score, const std::string& keys) {
    // Queues a press and a release for each character, with 5 ms of machine time after each event,
    // before the program starts to read them.
    for (char c : keys)
      for (auto [k, down] : pc::keys_for_char(c)) {
        m->keyboard().host_key(k, down);
        m->idle(pc::ticks_from_ms(5));
      }
    g_mode = 1;
    g_score = score;
    // A limit in machine time: if the program still waits for input after 3000 ms it ends with 99,
    // so callers that expect 0 fail instead of hanging.
    m->scheduler().at(m->now() + pc::ticks_from_ms(3000), [] { pc::program_exit(99); });
    return pc::run_program(*m, run_printhi, {"RYSA1"});
  }

  // Four pixels share an address, one in each plane, and a row takes 80 addresses. Pixel (38, 15)
  // is in plane 2 at 15 x 80 + 9 = 1209, plus drawofs.
  u8 pixel(int x, int y) { return m->video().plane_byte(x & 3, u16(y * 80 + x / 4 + drawofs)); }
  // True if the area has one colour throughout, whichever it is; the background need not be known.
  bool blank(int x0, int y0, int w, int h) {
    const u8 first = pixel(x0, y0);
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        if (pixel(x, y) != first) return false;
    return true;
  }
};

struct PlaceCase {
  const char* name;
  s32 score;
  int place;  // 10: does not enter
};

class HiPlace : public HiScores, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(HiPlace, NewScoreRanksBelowEqualOnes) {
  const PlaceCase& c = GetParam();
  ASSERT_EQ(enter(c.score, "NEW\r"), 0) << "the table waited for a name";
  // A score that stays out leaves the table on background 4; after a name it is redrawn on 8.
  EXPECT_EQ(pixel(cmdvp->x + 30, cmdvp->y + 84), c.place == kHiCount ? 4 : 8);
  if (c.place == kHiCount) {
    for (int i = 0; i < kHiCount; ++i) EXPECT_EQ(hiscore[i], 1000 - 100 * i) << i;
    EXPECT_FALSE(fs::exists(cfg_path())) << "nothing to save";
    return;
  }
  EXPECT_EQ(hiscore[c.place], c.score);
  EXPECT_STREQ(hiname[c.place], "NEW");
  for (int i = 0; i < c.place; ++i) EXPECT_EQ(hiscore[i], 1000 - 100 * i) << i;
  // Rows below the new entry hold what stood one row higher. With 500 at place 6, the old 400
  // moves from 6 to 7 and the old 100 drops out.
  for (int i = c.place + 1; i < kHiCount; ++i) {
    EXPECT_EQ(hiscore[i], 1000 - 100 * (i - 1)) << i;
    // The digit of "P0" to "P9" shows that a name moved together with its score.
    EXPECT_EQ(hiname[i][1], char('0' + i - 1)) << i;
  }
  ASSERT_TRUE(fs::exists(cfg_path())) << "a named score is saved";
  EXPECT_EQ(read_file(cfg_path()).size(), 254u);
}

// The table holds 1000 down to 100. 500 equals row 5 and so goes to row 6; 100 equals the last
// row, and the place below it is off the table.
INSTANTIATE_TEST_SUITE_P(Cases, HiPlace,
                         ::testing::Values(PlaceCase{"EqualToLowestStaysOut", 100, 10},
                                           PlaceCase{"OneHigherReplacesLast", 101, 9},
                                           PlaceCase{"EqualGoesBelow", 500, 6},
                                           PlaceCase{"HighestOnTop", 5000, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

struct RoomCase {
  s32 score;
  const char* typed;
  const char* kept;
};

class HiNameRoom : public HiScores, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(HiNameRoom, NameFitsLeftOfTheScore) {
  const RoomCase& c = GetParam();
  ASSERT_EQ(enter(c.score, std::string(c.typed) + "\r"), 0);
  EXPECT_STREQ(hiname[0], c.kept);
}

// Scores end at a fixed column with four pixels a digit, so a longer score leaves less room for
// the name. Each score beats 1000, which puts the entry in row 0.
INSTANTIATE_TEST_SUITE_P(Cases, HiNameRoom,
                         ::testing::Values(RoomCase{12345, "ABCDEFGHIJ", "ABCDE"},
                                           RoomCase{123456, "ABCDEFGHIJ", "ABCDE"},
                                           RoomCase{1234, "ABCDEFGHIJ", "ABCDEF"},
                                           RoomCase{100000000, "ABCDEFGHIJ", "ABC"}),
                         [](const auto& i) { return "Score" + std::to_string(i.param.score); });

TEST_F(HiScores, OneDigitScoreAllowsEightCharacters) {
  // With the old scores a 7 would not enter the table, and no name would be asked for.
  for (int i = 0; i < kHiCount; ++i) hiscore[i] = 0;
  ASSERT_EQ(enter(7, "ABCDEFGHIJ\r"), 0);
  EXPECT_STREQ(hiname[0], "ABCDEFGH");
}

// Enter on an empty name takes the entry back out; nothing held is lost, even with no file to
// read back from.
TEST_F(HiScores, UnnamedScoreLeavesTablesAsTheyWereWithoutAFile) {
  // 950 ranks second, so the nine rows from there down have to be restored, including the 100
  // pushed off the end.
  ASSERT_EQ(enter(950, "\r"), 0);
  for (int i = 0; i < kHiCount; ++i) {
    EXPECT_EQ(hiscore[i], 1000 - 100 * i) << i;
    EXPECT_EQ(hiname[i], "P" + std::to_string(i)) << i;
  }
  EXPECT_STREQ(savename[1], "MY SLOT");
  EXPECT_FALSE(fs::exists(cfg_path()));
}

TEST_F(HiScores, DrawsTheTableIntoTheControlPanel) {
  // An empty name among full ones proves that the name check below can tell drawn from blank.
  std::strcpy(hiname[3], "");
  hiscore[0] = 123456;
  // No keys are typed and no time limit is set here: in mode 0 the program has to return by
  // itself.
  g_mode = 0;
  ASSERT_EQ(pc::run_program(*m, run_printhi, {"RYSA1"}), 0);
  pc::Frame f;
  m->video().render(f);
  const fs::path out = fresh_dir("hiscores_png") / "hiscores.png";
  // The picture is for looking at when a check fails; the checks read video memory directly.
  host::write_png(out, f);

  const int x0 = cmdvp->x, y0 = cmdvp->y;
  EXPECT_EQ(pixel(x0 + 30, y0 + 84), 8) << "background 8; picture in " << out;
  EXPECT_FALSE(blank(x0 + 4, y0 + 2, 54, 5)) << "title";
  for (int j = 0; j < kHiCount; ++j) {
    const int y = y0 + 15 + 7 * j;
    EXPECT_EQ(blank(x0 + 2, y, 12, 5), j == 3) << "name " << j;
    // Scores are right-aligned, so the last digit is at x 58 in each row, whatever the score's
    // length.
    EXPECT_FALSE(blank(x0 + 58, y, 4, 5)) << "last digit " << j;
  }
  // The six digits of 123456 start at x 38; five digits start at 42.
  EXPECT_FALSE(blank(x0 + 38, y0 + 15, 4, 5));
  EXPECT_TRUE(blank(x0 + 34, y0 + 15, 4, 5));
  // Row 1 holds 900, whose three digits start at 50, so the column of the sixth digit stays empty.
  EXPECT_TRUE(blank(x0 + 38, y0 + 22, 4, 5));
}

}  // namespace
}  // namespace rysa
