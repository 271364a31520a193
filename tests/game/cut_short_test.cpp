// Saves stopped at each of their DOS calls: the saved game, the configuration and a board keep
// their old or their new file whole under their names, and nothing left beside them blocks
// the next save.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "game/config.h"
#include "game/copyfile.h"
#include "game/macro.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "tests/cut_short.h"
#include "tests/game/test_dirs.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::test {
namespace {

namespace fs = std::filesystem;

class CutShortSave : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = own_test_dir("cut_short");
    fs::remove_all(drive_);
    fs::create_directories(drive_);
    start({});
  }
  void TearDown() override {
    zapobjs();
    machine_.reset();
    fs::remove_all(drive_);
  }
  void start(pc::MachineConfig cfg) {
    zapobjs();
    machine_.reset();
    cfg.drive = drive_;
    machine_ = std::make_unique<pc::Machine>(cfg);
    initobjinfo();
    path[0] = 0;
    std::strcpy(tempname, "temp");
    for (auto& name : savename) name[0] = 0;
  }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(drive_ / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) {
    std::ifstream in(drive_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path drive_;
  std::unique_ptr<pc::Machine> machine_;
};

// A board with a few objects, one of them with a text.
void small_board(int salt) {
  for (int x = 0; x < BOARD_XS; ++x)
    for (int y = 0; y < BOARD_YS; ++y) bd[x][y] = u16((x + y + salt) % 500);
  zapobjs();
  objs[0].x = s16(32 + salt);
  for (int i = 1; i < 6; ++i) addobj(s16(i % 2 ? APPLE : TXTMSG), s16(16 * i), 64);
  objs[2].text = static_cast<char*>(pc::dos_alloc(6));
  std::strcpy(objs[2].text, "HELLO");
  pl.score = 1000 + salt;
}

TEST_F(CutShortSave, ASavedGameInsideALevelIsNeverLost) {
  // The slot's earlier save, its copy of the map, and a configuration naming it.
  small_board(1);
  ASSERT_EQ(trysaveboard("ry1save.2"), 0);
  ASSERT_EQ(trysaveboard("ry1savem.2"), 0);
  std::strcpy(savename[2], "OLD");
  ASSERT_TRUE(savecfg());
  const std::string old_save = get("ry1save.2"), old_copy = get("ry1savem.2"), old_cfg = get("rysa1.cfg");
  small_board(2);
  ASSERT_EQ(trysaveboard("temp"), 0);
  const std::string temp = get("temp");
  CutShort c{drive_, {"ry1save.2", "ry1savem.2", "rysa1.cfg", "temp"},
             [&] {
               put("ry1save.2", old_save);
               put("ry1savem.2", old_copy);
               put("rysa1.cfg", old_cfg);
               put("temp", temp);
               // A side file left by an earlier stop, and a folder under another side name.
               put("ry1save.$$$", "left over");
               fs::create_directories(drive_ / "rysa1.$$$");
               std::strcpy(savename[2], "OLD");
               small_board(3);
             },
             [] { EXPECT_TRUE(saveslot(2, "NEW")); }};
  EXPECT_GT(stop_at_each_call(*machine_, c), 20);
  loadcfg();
  EXPECT_STREQ(savename[2], "NEW");
  EXPECT_EQ(get("ry1savem.2"), temp);
}

std::set<std::string> drive_entries(const fs::path& drive) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(drive)) out.insert(e.path().filename().string());
  return out;
}

// What stopped saves and restores leave beside their files, however much of it, neither stops
// the next ones nor stays after them.
TEST_F(CutShortSave, LeftoversOfStoppedSavesNeitherBlockNorStay) {
  small_board(1);
  ASSERT_EQ(trysaveboard("temp"), 0);
  // New files of stopped creates, beside the side files and the names they were to take.
  for (const char* name : {"ry1save.$$$", "ry1savem.$$$", "rysa1.$$$", "ry1save.$$4", "temp", "temp.$$$", "ry1save.2",
                           "ry1savem.2", "rysa1.cfg", "ry1save.3"})
    for (int n = 0; n < 150; ++n) put(name + std::string(".~4711.") + std::to_string(n), "");
  for (const char* side : {"ry1save.$$$", "ry1savem.$$$", "rysa1.$$$", "ry1save.$$4", "rysa1.$$0", "temp.$$$"})
    put(side, "left over");
  small_board(2);
  EXPECT_TRUE(saveslot(2, "LEVEL"));  // with the copy of the temporary board
  EXPECT_EQ(get("ry1savem.2"), get("temp"));
  pc::dos_delete("temp");  // a restore's copy of the temporary board
  EXPECT_TRUE(copyfile("ry1savem.2", "temp"));
  for (const char* side : {"ry1savem.$$$", "ry1savem.$$7"}) put(side, "left over");
  fs::remove(drive_ / "temp");
  EXPECT_TRUE(saveslot(3, "MAP"));  // on the map
  EXPECT_EQ(trysaveboard("temp"), 0);  // into a level again
  EXPECT_EQ(drive_entries(drive_),
            (std::set<std::string>{"ry1save.2", "ry1savem.2", "ry1save.3", "rysa1.cfg", "temp"}));
  loadcfg();
  EXPECT_STREQ(savename[2], "LEVEL");
  EXPECT_STREQ(savename[3], "MAP");
}

// A save inside a level stopped before each host step of putting its files in place (each
// file's flush, each rename, the folder's flush): every file is its old one or its new one, and
// the slot's board and copy come from one save but for a stop between their two renames. The
// next save ends as a whole one does.
TEST_F(CutShortSave, ASaveStoppedWhileItsFilesArePutInPlace) {
  small_board(1);
  ASSERT_EQ(trysaveboard("ry1save.2"), 0);
  small_board(2);
  ASSERT_EQ(trysaveboard("ry1savem.2"), 0);
  std::strcpy(savename[2], "OLD");
  ASSERT_TRUE(savecfg());
  const FileStates before = file_states({drive_, {"ry1save.2", "ry1savem.2", "rysa1.cfg"}, {}, {}});
  const auto prepare = [&] {
    for (const auto& [name, bytes] : before) put(name, *bytes);
    std::strcpy(savename[2], "OLD");
    small_board(3);
    ASSERT_EQ(trysaveboard("temp"), 0);
    small_board(4);
  };
  const auto save = [] { EXPECT_TRUE(saveslot(2, "NEW")); };
  const CutShort files{drive_, {"ry1save.2", "ry1savem.2", "rysa1.cfg"}, prepare, save};

  int steps = 0;
  prepare();
  machine_->dos().set_replace_hook([&steps](pc::Dos::ReplaceStep) { ++steps; });
  ASSERT_TRUE(run_cut_short(*machine_, save, 0));
  const FileStates after = file_states(files);
  ASSERT_EQ(steps, 7);  // three flushes, three renames, the folder
  machine_->dos().set_replace_hook(nullptr);

  for (int stop = 1; stop <= 7; ++stop) {
    SCOPED_TRACE(stop);
    prepare();
    int step = 0;
    machine_->dos().set_replace_hook([&step, stop](pc::Dos::ReplaceStep) {
      if (++step == stop) throw pc::ProgramExit{254, true};
    });
    EXPECT_FALSE(run_cut_short(*machine_, save, 0)) << "not stopped";
    machine_->dos().set_replace_hook(nullptr);
    const FileStates now = file_states(files);
    for (const auto& [name, bytes] : now) EXPECT_TRUE(bytes == before.at(name) || bytes == after.at(name)) << name;
    const bool new_board = now.at("ry1save.2") == after.at("ry1save.2");
    const bool new_copy = now.at("ry1savem.2") == after.at("ry1savem.2");
    EXPECT_TRUE(new_board == new_copy || stop == 5) << "board and copy of two saves";
    EXPECT_EQ(new_board, stop > 4);

    prepare();
    ASSERT_TRUE(run_cut_short(*machine_, save, 0));
    EXPECT_EQ(file_states(files), after);
    EXPECT_EQ(drive_entries(drive_), (std::set<std::string>{"ry1save.2", "ry1savem.2", "rysa1.cfg", "temp"}));
  }
}

TEST_F(CutShortSave, TheConfigurationIsNeverLost) {
  for (int i = 0; i < kHiCount; ++i) hiscore[i] = 100 * (kHiCount - i);
  ASSERT_TRUE(savecfg());
  const std::string old_cfg = get("rysa1.cfg");
  CutShort c{drive_, {"rysa1.cfg"},
             [&] {
               put("rysa1.cfg", old_cfg);
               hiscore[0] = 5000;
             },
             [] { EXPECT_TRUE(savecfg()); }};
  EXPECT_GT(stop_at_each_call(*machine_, c), 3);
}

// The editor's save and the board kept while a level is played.
TEST_F(CutShortSave, ABoardIsNeverLost) {
  small_board(4);
  ASSERT_EQ(trysaveboard("mine.ry1"), 0);
  const std::string old_board = get("mine.ry1");
  for (const char* name : {"mine.ry1", "temp"}) {
    SCOPED_TRACE(name);
    CutShort c{drive_, {name},
               [&] {
                 put(name, old_board);
                 small_board(5);
               },
               [name] { EXPECT_EQ(trysaveboard(name), 0); }};
    EXPECT_GT(stop_at_each_call(*machine_, c), 5);
  }
}

// Hard links under the names the configuration's side file and the macro recording are
// written to, to a file outside the drive: that file keeps its bytes.
TEST_F(CutShortSave, HardLinkedFilesOutsideKeepTheirBytes) {
  const fs::path outside = drive_.parent_path() / (drive_.filename().string() + ".outside");
  for (const char* name : {"rysa1.$$$", "temp.mac"}) {
    std::ofstream(outside, std::ios::binary) << "precious";
    fs::create_hard_link(outside, drive_ / name);
  }
  EXPECT_TRUE(savecfg());
  recordmac("temp.mac");
  macrecend();
  std::ifstream in(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  EXPECT_EQ(get("rysa1.cfg").size(), std::size_t(kCfgFileBytes));
  EXPECT_NE(get("temp.mac"), "precious");
  fs::remove(outside);
}

}  // namespace
}  // namespace rysa::test
