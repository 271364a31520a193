// The drive as other file systems and other programs show it: no locks, no name exchange, no
// second names, renames that fail while others are taken back, moves that name one file twice.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pc/dos.h"
#include "pc/machine.h"
#include "tests/drive_shim.h"
#include "tests/pc/dos_fixture.h"

namespace pc {
namespace {

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// A process that has ended.
pid_t gone_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Where a drive cannot lock, a create still leaves nothing beside its file, and what stopped
// programs left is cleared by the process in its name: gone, or still running.
TEST_F(DosTest, ADriveWithoutLocksWorksAsForOneProgram) {
  ASSERT_TRUE(drive_shim::linked());
  const std::string gone = std::to_string(gone_process());
  const std::string running = std::to_string(::getppid());
  for (const char* refusal : {"ENOLCK", "EBADF"}) {
    SCOPED_TRACE(refusal);
    start_empty(false);
    for (int n = 0; n < 50; ++n) put_file(drive_ / ("data.~" + gone + "." + std::to_string(n)), "");
    put_file(drive_ / ("data.~" + running + ".1"), "at work");
    put_file(drive_ / ("data.~" + std::to_string(::getpid()) + ".99999"), "this program's");
    drive_shim::Setting no_locks("DRIVE_SHIM_FLOCK", refusal);
    for (int round = 0; round < 3; ++round) {
      const int h = dos_create("DATA");
      ASSERT_GE(h, 0);
      EXPECT_EQ(write_text(h, "new"), 3);
      EXPECT_EQ(dos_close(h), 0);
      put_file(drive_ / "new", "newer");
      EXPECT_EQ(dos_replace("new", "data"), 0);
    }
    EXPECT_EQ(host_file(drive_ / "data"), "newer");
    EXPECT_EQ(entries(drive_), (std::set<std::string>{"data", "data.~" + running + ".1",
                                                      "data.~" + std::to_string(::getpid()) + ".99999"}));
  }
}

// The old file that waits while the others are put in place goes only while its waiting name
// still names it, and no other program can take that name meanwhile.
TEST_F(DosTest, TheOldFileThatWaitedIsTheOnlyOneRemoved) {
  ASSERT_TRUE(drive_shim::linked());
  for (const drive_shim::Drive& drive : drive_shim::kDrives) {
    SCOPED_TRACE(drive.what);
    start_empty(false);
    for (const char* name : {"a", "b"}) {
      put_file(drive_ / name, std::string("old ") + name);
      put_file(drive_ / (std::string(name) + ".$$$"), std::string("new ") + name);
    }
    drive_shim::Setting refusals(drive.refusals);
    const bool locks = std::getenv("DRIVE_SHIM_FLOCK") == nullptr;
    std::set<std::string> waiting;
    machine_->dos().set_replace_hook([&](Dos::ReplaceStep s) {
      if (s != Dos::ReplaceStep::kRename) return;
      // Between the renames: whatever name the old file waits under is held, and where the
      // drive cannot hold it, another program that takes the name keeps its file.
      for (const std::string& e : entries(drive_)) {
        if (e == "a" || e == "b" || host_file(drive_ / e) != "old a") continue;
        waiting.insert(e);
        const int fd = ::open((drive_ / e).c_str(), O_RDONLY);
        const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        ::close(fd);
        if (locks) {
          EXPECT_TRUE(held) << e << " is not held";
          continue;
        }
        put_file(drive_ / "theirs", "theirs");
        fs::rename(drive_ / "theirs", drive_ / e);
      }
    });
    const DosMove moves[] = {{"a.$$$", "a"}, {"b.$$$", "b"}};
    EXPECT_EQ(dos_replace_all(moves), 0);
    EXPECT_FALSE(waiting.empty()) << "the old file never waited";
    EXPECT_EQ(host_file(drive_ / "a"), "new a");
    EXPECT_EQ(host_file(drive_ / "b"), "new b");
    for (const std::string& e : waiting) {
      if (locks) {
        EXPECT_FALSE(fs::exists(drive_ / e)) << e;
      } else {
        EXPECT_EQ(host_file(drive_ / e), "theirs") << e;
      }
    }
  }
}

// A rename fails, and so does putting an earlier file back: the old file stays on the drive
// under the name it waited under, never deleted, and the clean-up of that name keeps it.
TEST_F(DosTest, AnOldFileThatCannotGoBackIsKept) {
  ASSERT_TRUE(drive_shim::linked());
  for (const drive_shim::Drive& drive : drive_shim::kDrives) {
    SCOPED_TRACE(drive.what);
    start_empty(false);
    for (const char* name : {"a", "b", "c"}) {
      put_file(drive_ / name, std::string("old ") + name);
      put_file(drive_ / (std::string(name) + ".$$$"), std::string("new ") + name);
    }
    DosReplaceFault fault;
    {
      drive_shim::Setting refusals(drive.refusals);
      drive_shim::Setting failing("DRIVE_SHIM_FAIL", "c,a@2");
      const DosMove moves[] = {{"a.$$$", "a"}, {"b.$$$", "b"}, {"c.$$$", "c"}};
      EXPECT_LT(dos_replace_all(moves, &fault), 0);
    }
    EXPECT_EQ(fault.move, 2u);
    EXPECT_FALSE(fault.undone);
    EXPECT_EQ(host_file(drive_ / "b"), "old b") << "taken back";
    EXPECT_EQ(host_file(drive_ / "c"), "old c");
    put_file(drive_ / "n", "next a");
    EXPECT_EQ(dos_replace("n", "a"), 0);  // clears what is left beside "a"
    int old_a = 0;
    for (const std::string& e : entries(drive_)) old_a += host_file(drive_ / e) == "old a";
    EXPECT_EQ(old_a, 1) << "the old file of a is kept somewhere";
  }
}

// A replace stopped between moving the old file aside and putting the new one in its place
// (a drive without exchange or second names) leaves the name missing for a moment: the next
// look at the name puts the old file back. A second name of the file the name still has goes.
TEST_F(DosTest, AnOldFileLeftAsideGoesBackToItsMissingName) {
  const std::string gone = std::to_string(gone_process());
  put_file(drive_ / ("slot.~" + gone + ".7.old"), "old slot");
  const int h = dos_open("SLOT", kDosRead);
  ASSERT_GE(h, 0);
  EXPECT_EQ(read_all(h), "old slot");
  dos_close(h);
  fs::create_hard_link(drive_ / "slot", drive_ / ("slot.~" + gone + ".8.old"));
  put_file(drive_ / ("slot.~" + gone + ".9.old"), "older slot");  // its name holds a newer file
  const int created = dos_create("SLOT");
  ASSERT_GE(created, 0);
  dos_close(created);
  EXPECT_EQ(entries(drive_), (std::set<std::string>{"slot", "slot.~" + gone + ".9.old"}));
}

// Moves that name one file twice are refused and change nothing.
TEST_F(DosTest, MovesThatNameOneFileTwiceAreRefused) {
  struct Case {
    const char* what;
    std::vector<DosMove> moves;
  };
  const Case cases[] = {
      {"a file onto itself", {{"a", "a"}}},
      {"a file onto itself in another case", {{"A", "a"}, {"n.$$$", "n"}}},
      {"one new file twice", {{"a.$$$", "a"}, {"a.$$$", "b"}}},
      {"one place twice", {{"a.$$$", "n"}, {"b.$$$", "N"}}},
      {"one move's place, another's file", {{"a.$$$", "a"}, {"a", "b"}}},
      {"one move's file, another's place", {{"a", "b"}, {"a.$$$", "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_empty(false);
    for (const char* name : {"a", "b", "a.$$$", "b.$$$", "n.$$$"}) put_file(drive_ / name, name);
    const std::set<std::string> before = entries(drive_);
    EXPECT_EQ(dos_replace_all(c.moves), -kDosAccessDenied);
    EXPECT_EQ(entries(drive_), before);
    for (const char* name : {"a", "b", "a.$$$", "b.$$$", "n.$$$"}) EXPECT_EQ(host_file(drive_ / name), name);
  }
}

// A rename the drive answers "not the same device" is DOS's error 17.
TEST_F(DosTest, ARenameAcrossDevicesIsNotSameDevice) {
  ASSERT_TRUE(drive_shim::linked());
  put_file(drive_ / "a", "a");
  drive_shim::Setting failing(drive_shim::Setting::Values{{"DRIVE_SHIM_FAIL", "b"}, {"DRIVE_SHIM_FAIL_ERRNO", "EXDEV"}});
  EXPECT_EQ(dos_rename("a", "b"), -kDosNotSameDevice);
  EXPECT_EQ(dos_replace("a", "b"), -kDosNotSameDevice);
}

}  // namespace
}  // namespace pc
