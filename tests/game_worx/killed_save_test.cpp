// A program that saves the game over and over inside a level, killed at random moments: the
// slot's board and its copy of the temporary board always come from one save, but for a kill
// between their two renames, and what the kills leave never stops the next program's saves.
// Both builds save alike; this build's tests run it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "game/config.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "shell/boardfile.h"
#include "shell/rvol.h"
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

// What the saving child tells the test through memory they share.
struct Progress {
  std::atomic<int> saves{0};      // slot saves completed
  std::atomic<int> saving{0};     // inside a slot save
  std::atomic<int> renames{0};    // renames of the slot save begun
  std::atomic<int> late_flush{0};  // a file flushed after the first rename
  std::atomic<long long> window_ns{0};  // summed: from the first rename to the last one begun
  std::atomic<long long> save_ns{0};    // summed: whole rounds of a temporary board and a slot save
};

long long now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void board_of_round(int round) {
  for (int x = 0; x < BOARD_XS; ++x)
    for (int y = 0; y < BOARD_YS; ++y) bd[x][y] = u16((x * 3 + y + round) % 500);
  zapobjs();
  objs[0].x = s16(round);
  pl.score = round;
}

[[noreturn]] void save_until_killed(const fs::path& drive, Progress& p) {
  pc::MachineConfig cfg;
  cfg.drive = drive;
  cfg.flush_replaced = true;
  pc::Machine machine(cfg);
  initobjinfo();
  path[0] = 0;
  std::strcpy(tempname, "temp");
  long long first_rename = 0;
  machine.dos().set_replace_hook([&](pc::Dos::ReplaceStep s) {
    if (!p.saving) return;
    if (s == pc::Dos::ReplaceStep::kFlushFile && p.renames > 0) p.late_flush = 1;
    if (s != pc::Dos::ReplaceStep::kRename) return;
    const int n = ++p.renames;
    if (n == 1) first_rename = now_ns();
    if (n == 3) p.window_ns += now_ns() - first_rename;
  });
  for (int round = 1; round < 1000000; ++round) {
    const long long start = now_ns();
    board_of_round(round);
    if (trysaveboard("temp") != 0) _exit(3);
    p.renames = 0;
    p.saving = 1;
    if (!saveslot(2, "KILLED")) _exit(4);
    p.saving = 0;
    p.save_ns += now_ns() - start;
    ++p.saves;
  }
  _exit(0);
}

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(KilledSave, EverySlotHoldsOneSaveAfter200Kills) {
  const fs::path drive = own_test_dir("killed_save");
  fs::remove_all(drive);
  fs::create_directories(drive);
  auto* p = static_cast<Progress*>(
      ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(p, MAP_FAILED);
  std::mt19937 random(20261218);
  int in_window = 0, mixed = 0;
  long long rounds = 0, round_ns = 0, window_ns = 0;
  constexpr int kKills = 200;
  for (int kill = 0; kill < kKills; ++kill) {
    new (p) Progress();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_until_killed(drive, *p);
    // After its first whole save, a moment within the next two rounds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (p->saves < 1 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    const bool saved = p->saves >= 1;
    const long long round = p->save_ns / std::max(1, p->saves.load());
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::uniform_int_distribution<long long>(0, 2 * round)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(saved) << "the child could not save after " << kill << " kills";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with " << WEXITSTATUS(status);
    EXPECT_EQ(p->late_flush, 0) << "a file was flushed between the renames";

    const bool between_renames = p->saving && (p->renames == 1 || p->renames == 2);
    const bool whole = bytes_of(drive / "ry1save.2") == bytes_of(drive / "ry1savem.2");
    in_window += between_renames;
    mixed += !whole;
    EXPECT_TRUE(whole || between_renames) << "kill " << kill << ": board and copy of two saves";
    EXPECT_EQ(fs::file_size(drive / "rysa1.cfg"), std::uintmax_t(kCfgFileBytes));
    EXPECT_EQ(fs::file_size(drive / "ry1save.2"), boardfile::board_bytes(1));
    rounds += p->saves;
    round_ns += p->save_ns;
    window_ns += p->window_ns;
  }
  ::munmap(p, sizeof(Progress));
  std::cout << kKills << " kills: " << in_window << " between the two renames, " << mixed
            << " left a board and a copy of two saves; the renames took " << window_ns / std::max(1LL, rounds)
            << " ns of a round of " << round_ns / std::max(1LL, rounds) << " ns\n";
  fs::remove_all(drive);
}

}  // namespace
}  // namespace rysa::test
