// Two programs saving one slot of one drive at nearly the same moment, from inside a level:
// neither ends with an error report or a save not made, and the slot always holds one whole
// save (board, copy of the temporary board and name of the same program). Both builds save
// alike; this build's tests run it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/config.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "tests/game/test_dirs.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::test {
namespace {

namespace fs = std::filesystem;

struct Start {
  std::atomic<int> ready{0};
  std::atomic<int> go{0};
};

void board_of(int salt) {
  for (int x = 0; x < BOARD_XS; ++x)
    for (int y = 0; y < BOARD_YS; ++y) bd[x][y] = u16((x * 7 + y + salt) % 500);
  zapobjs();
  objs[0].x = s16(salt);
  pl.score = salt;
}

// One program: its level's temporary board and a copy of the board it saves (names of its
// own), then, at the signal, the save of slot 2. Exit 0: saved; 2: not saved; 3: an error
// report (its code in the status's upper bits is not needed).
[[noreturn]] void save_slot_two(const fs::path& drive, char who, int salt, Start& start) {
  int status = 3;
  try {
    pc::MachineConfig cfg;
    cfg.drive = drive;
    cfg.flush_replaced = true;  // as the hosts run the programs
    pc::Machine machine(cfg);
    initobjinfo();
    path[0] = 0;
    loadcfg();
    const std::string temp = std::string("temp") + who;
    std::strcpy(tempname, temp.c_str());
    board_of(salt);
    if (trysaveboard(tempname) != 0) _exit(4);
    board_of(salt + 1);
    if (trysaveboard((std::string("board") + who).c_str()) != 0) _exit(4);
    ++start.ready;
    while (start.go == 0) {
    }
    const char name[2] = {who, 0};
    status = saveslot(2, name) ? 0 : 2;
  } catch (const pc::ProgramExit&) {
    status = 3;
  }
  _exit(status);
}

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The name the configuration holds for slot 2.
std::string slot_two_name(const fs::path& drive) {
  const std::string cfg = bytes_of(drive / "rysa1.cfg");
  constexpr std::size_t kSlotNames = kCfgFileBytes - kCfgRecordBytes - kSaveSlots * kSaveNameBytes;
  if (cfg.size() != std::size_t(kCfgFileBytes)) return "";
  return cfg.c_str() + kSlotNames + 2 * kSaveNameBytes;
}

TEST(TwoSaves, TwoProgramsSavingOneSlotAtOnceBothSaveAndTheSlotStaysWhole) {
  const fs::path drive = own_test_dir("two_saves");
  fs::remove_all(drive);
  fs::create_directories(drive);
  auto* start = static_cast<Start*>(
      ::mmap(nullptr, sizeof(Start), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(start, MAP_FAILED);
  constexpr int kPairs = 200;
  int failed = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    new (start) Start();
    std::fflush(nullptr);
    pid_t child[2];
    for (int i = 0; i < 2; ++i) {
      child[i] = ::fork();
      ASSERT_GE(child[i], 0);
      if (child[i] == 0) save_slot_two(drive, char('A' + i), 10 * pair + 4 * i, *start);
    }
    while (start->ready < 2) {
    }
    start->go = 1;
    int status[2];
    for (int i = 0; i < 2; ++i) ::waitpid(child[i], &status[i], 0);
    for (int i = 0; i < 2; ++i) {
      const bool saved = WIFEXITED(status[i]) && WEXITSTATUS(status[i]) == 0;
      EXPECT_TRUE(saved) << "pair " << pair << ": program " << char('A' + i) << " ended with "
                         << (WIFEXITED(status[i]) ? WEXITSTATUS(status[i]) : -WTERMSIG(status[i]));
      failed += !saved;
    }
    const std::string who = slot_two_name(drive);
    ASSERT_TRUE(who == "A" || who == "B") << "pair " << pair << ": the slot is named '" << who << "'";
    const std::string own = who == "A" ? "a" : "b";  // the programs' own files, by their host names
    EXPECT_EQ(bytes_of(drive / "ry1save.2"), bytes_of(drive / ("board" + own))) << "pair " << pair;
    EXPECT_EQ(bytes_of(drive / "ry1savem.2"), bytes_of(drive / ("temp" + own))) << "pair " << pair;
    if (failed > 5) break;
  }
  ::munmap(start, sizeof(Start));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(drive)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"ry1save.2", "ry1savem.2", "rysa1.cfg", "tempa", "tempb", "boarda",
                                         "boardb"}));
  fs::remove_all(drive);
}

}  // namespace
}  // namespace rysa::test
