// Programs sharing one drive: files being written are not taken from their writer, new files a
// stopped create left are cleared away, and several files are replaced all at once or not at all.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "pc/dos.h"
#include "pc/machine.h"
#include "tests/pc/dos_fixture.h"

namespace pc {
namespace {

// A file that another program holds as its create does: open and locked.
class HeldElsewhere {
 public:
  explicit HeldElsewhere(const fs::path& p) : fd_(::open(p.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "cannot hold " << p;
  }
  ~HeldElsewhere() { ::close(fd_); }
  HeldElsewhere(const HeldElsewhere&) = delete;
  HeldElsewhere& operator=(const HeldElsewhere&) = delete;

 private:
  int fd_;
};

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

bool locked(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  const bool held = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// The new files that stopped creates of "data" left, however many, are removed by the next
// create of that name; one whose creator still holds it stays, and so do other names.
TEST_F(DosTest, ACreateClearsTheNewFilesStoppedCreatesLeft) {
  for (int n = 0; n < 150; ++n) put_file(drive_ / ("data.~" + std::to_string(n)), "");
  put_file(drive_ / "data.~4711.3", "");
  put_file(drive_ / "data.~held", "");
  put_file(drive_ / "data.~77", "");
  put_file(drive_ / "other.~3", "");
  put_file(drive_ / "data.~x", "mine");
  {
    HeldElsewhere creator(drive_ / "data.~77");
    const int h = dos_create("DATA");
    ASSERT_GE(h, 0);
    EXPECT_EQ(write_text(h, "new"), 3);
    EXPECT_EQ(dos_close(h), 0);
  }
  EXPECT_EQ(host_file(drive_ / "data"), "new");
  EXPECT_EQ(entries(drive_), (std::set<std::string>{"data", "data.~77", "data.~held", "data.~x", "other.~3"}));
}

// From its create until its handle is closed a file is being written: another program cannot
// create it anew, delete it, move it or replace it, nor open it denying writes.
TEST_F(DosTest, AFileAnotherProgramWritesIsNotTakenFromIt) {
  put_file(drive_ / "busy", "theirs");
  put_file(drive_ / "new", "mine");
  {
    HeldElsewhere writer(drive_ / "busy");
    EXPECT_EQ(dos_create("busy"), -kDosSharingViolation);
    EXPECT_EQ(dos_delete("busy"), -kDosSharingViolation);
    EXPECT_EQ(dos_replace("busy", "other"), -kDosSharingViolation);
    EXPECT_EQ(dos_replace("new", "busy"), -kDosSharingViolation);
    EXPECT_EQ(dos_open("busy", kDosRead | kDosDenyWrite), -kDosSharingViolation);
    EXPECT_EQ(dos_open("busy", kDosRead | kDosDenyAll), -kDosSharingViolation);
    const int reader = dos_open("busy", kDosRead);
    EXPECT_GE(reader, 0);
    dos_close(reader);
    EXPECT_EQ(host_file(drive_ / "busy"), "theirs");
  }
  const int h = dos_open("busy", kDosRead | kDosDenyWrite);
  EXPECT_GE(h, 0);
  dos_close(h);
  EXPECT_EQ(dos_replace("new", "busy"), 0);
  EXPECT_EQ(host_file(drive_ / "busy"), "mine");
}

// A program's own file is its own: it stays locked against others while its create handle is
// open, and the program may put it in place before closing it.
TEST_F(DosTest, ACreateHoldsItsFileUntilClosed) {
  const int h = dos_create("side.$$$");
  ASSERT_GE(h, 0);
  EXPECT_TRUE(locked(drive_ / "side.$$$"));
  EXPECT_EQ(write_text(h, "whole"), 5);
  EXPECT_EQ(dos_replace("side.$$$", "file"), 0);
  EXPECT_TRUE(locked(drive_ / "file"));
  EXPECT_EQ(dos_close(h), 0);
  EXPECT_FALSE(locked(drive_ / "file"));
  EXPECT_EQ(host_file(drive_ / "file"), "whole");
}

struct ReplaceAllCase {
  const char* what;
  std::function<void(const fs::path& drive)> before;
  int rename_to_break;  // 1-3: that rename finds its file gone; 0: none
  int result;
  std::size_t failed;
};

// Three files replaced together: every one of them or none, whatever fails.
TEST_F(DosTest, ReplaceAllPutsEveryFileInPlaceOrNone) {
  const ReplaceAllCase cases[] = {
      {"all in place", nullptr, 0, 0, 0},
      {"the last one's place is a folder", [](const fs::path& d) { fs::create_directory(d / "c"); }, 0,
       -kDosAccessDenied, 2},
      {"the second one's file is missing", [](const fs::path& d) { fs::remove(d / "b.$$$"); }, 0,
       -kDosFileNotFound, 1},
      {"the third rename fails", nullptr, 3, -kDosFileNotFound, 2},
      {"the second rename fails", nullptr, 2, -kDosFileNotFound, 1},
  };
  for (bool flush : {false, true})
    for (const ReplaceAllCase& c : cases) {
      SCOPED_TRACE(c.what + std::string(flush ? ", flushed" : ""));
      start_empty(flush);
      for (const char* name : {"a", "b"}) put_file(drive_ / name, std::string("old ") + name);
      for (const char* name : {"a", "b", "c"}) put_file(drive_ / (std::string(name) + ".$$$"), std::string("new ") + name);
      if (c.before) c.before(drive_);
      int renames = 0;
      machine_->dos().set_replace_hook([&](Dos::ReplaceStep s) {
        if (s == Dos::ReplaceStep::kRename && ++renames == c.rename_to_break)
          fs::remove(drive_ / (std::string(1, char('a' + renames - 1)) + ".$$$"));
      });
      const DosMove moves[] = {{"a.$$$", "a"}, {"b.$$$", "b"}, {"c.$$$", "c"}};
      std::size_t failed = 99;
      EXPECT_EQ(dos_replace_all(moves, &failed), c.result);
      if (c.result == 0) {
        EXPECT_EQ(entries(drive_), (std::set<std::string>{"a", "b", "c"}));
        for (const char* name : {"a", "b", "c"}) EXPECT_EQ(host_file(drive_ / name), std::string("new ") + name);
        continue;
      }
      EXPECT_EQ(failed, c.failed);
      EXPECT_EQ(host_file(drive_ / "a"), "old a");
      EXPECT_EQ(host_file(drive_ / "b"), "old b");
      EXPECT_FALSE(fs::is_regular_file(drive_ / "c"));
      EXPECT_EQ(host_file(drive_ / "a.$$$"), "new a") << "the new files wait where they were";
    }
}

// Every new file is flushed before the first rename, the renames follow one another, and the
// folder is flushed once after them.
TEST_F(DosTest, ReplaceAllFlushesEveryFileBeforeTheRenames) {
  for (const char* name : {"a", "b", "c"}) put_file(drive_ / (std::string(name) + ".$$$"), name);
  put_file(drive_ / "a", "old");
  std::string steps;
  machine_->dos().set_replace_hook([&](Dos::ReplaceStep s) {
    steps += s == Dos::ReplaceStep::kFlushFile ? 'F' : s == Dos::ReplaceStep::kRename ? 'R' : 'D';
  });
  const DosMove moves[] = {{"a.$$$", "a"}, {"b.$$$", "b"}, {"c.$$$", "c"}};
  EXPECT_EQ(dos_replace_all(moves), 0);
  EXPECT_EQ(steps, "FFFRRRD");
  EXPECT_EQ(entries(drive_), (std::set<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace pc
