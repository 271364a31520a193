// Programs sharing one drive: files being written are not taken from their writer, new files a
// stopped create left are cleared away, and several files are replaced all at once or not at all.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "pc/dos.h"
#include "pc/machine.h"
#include "tests/drive_shim.h"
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
// create of that name; one whose creator still holds it stays, and so do other names, among
// them names a DOS program may have made.
TEST_F(DosTest, ACreateClearsTheNewFilesStoppedCreatesLeft) {
  for (int n = 0; n < 150; ++n) put_file(drive_ / ("data.~4711." + std::to_string(n)), "");
  const std::set<std::string> kept = {"data.~4711.77", "data.~1", "DATA.~12", "data.~held", "data.~x",
                                      "data.~1.2.3", "other.~4711.3"};
  for (const std::string& name : kept) put_file(drive_ / name, "theirs");
  {
    HeldElsewhere creator(drive_ / "data.~4711.77");
    const int h = dos_create("DATA");
    ASSERT_GE(h, 0);
    EXPECT_EQ(write_text(h, "new"), 3);
    EXPECT_EQ(dos_close(h), 0);
  }
  EXPECT_EQ(host_file(drive_ / "data"), "new");
  std::set<std::string> expected = kept;
  expected.insert("data");
  EXPECT_EQ(entries(drive_), expected);
  EXPECT_EQ(dos_delete("notes"), -kDosFileNotFound);
  put_file(drive_ / "notes.~1", "a DOS program's");
  EXPECT_EQ(dos_delete("notes"), -kDosFileNotFound);
  EXPECT_EQ(host_file(drive_ / "notes.~1"), "a DOS program's");
}

// From its create until its handle is closed a file is being written: another program cannot
// create it anew, delete it, move it or replace it, nor open it denying writes.
TEST_F(DosTest, AFileAnotherProgramWritesIsNotTakenFromIt) {
  MachineConfig cfg;
  cfg.sharing_wait = std::chrono::milliseconds(0);
  start(cfg);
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

// A file this program writes is not deleted nor opened denying writes either: a second side
// file of one name would be taken for a free one.
TEST_F(DosTest, AFileThisProgramWritesIsNeitherDeletedNorOpenedDenyingWrites) {
  const int writer = dos_create("side.$$$");
  ASSERT_GE(writer, 0);
  EXPECT_EQ(dos_open("side.$$$", kDosRead | kDosDenyWrite), -kDosSharingViolation);
  EXPECT_EQ(dos_delete("side.$$$"), -kDosSharingViolation);
  const int reader = dos_open("side.$$$", kDosRead);
  EXPECT_GE(reader, 0);
  dos_close(reader);
  EXPECT_EQ(dos_close(writer), 0);
  EXPECT_EQ(dos_delete("side.$$$"), 0);
}

// A create or a replace that meets another program's file waits for it a short while, as DOS
// retries, and reports the sharing violation only when the wait runs out.
TEST_F(DosTest, ACreateOrAReplaceWaitsAWhileForAnotherProgramsFile) {
  MachineConfig cfg;
  cfg.sharing_wait = std::chrono::milliseconds(3000);
  start(cfg);
  put_file(drive_ / "busy", "theirs");
  put_file(drive_ / "new", "mine");
  for (const char* call : {"create", "replace"}) {
    SCOPED_TRACE(call);
    auto writer = std::make_unique<HeldElsewhere>(drive_ / "busy");
    std::thread ends([&writer] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      writer.reset();
    });
    const int result = call == std::string("create") ? dos_create("busy") : dos_replace("new", "busy");
    ends.join();
    EXPECT_GE(result, 0);
    if (result > 0) dos_close(result);
    put_file(drive_ / "new", "mine");
  }
  cfg.sharing_wait = std::chrono::milliseconds(20);
  start(cfg);
  HeldElsewhere writer(drive_ / "busy");
  EXPECT_EQ(dos_create("busy"), -kDosSharingViolation);
  EXPECT_EQ(dos_replace("new", "busy"), -kDosSharingViolation);
}

struct ReplaceAllCase {
  const char* what;
  std::function<void(const fs::path& drive)> before;
  const char* failing;  // the renames that fail (DRIVE_SHIM_FAIL)
  int result;
  std::size_t failed;
};

// Three files replaced together: every one of them or none, whatever fails, on every drive.
TEST_F(DosTest, ReplaceAllPutsEveryFileInPlaceOrNone) {
  ASSERT_TRUE(drive_shim::linked());
  const ReplaceAllCase cases[] = {
      {"all in place", nullptr, "", 0, 0},
      {"the last one's place is a folder", [](const fs::path& d) { fs::create_directory(d / "c"); }, "",
       -kDosAccessDenied, 2},
      {"the second one's file is missing", [](const fs::path& d) { fs::remove(d / "b.$$$"); }, "",
       -kDosFileNotFound, 1},
      {"the third rename fails", nullptr, "c@1", -kDosAccessDenied, 2},
      {"the second rename fails", nullptr, "b@1", -kDosAccessDenied, 1},
      {"the first rename fails", nullptr, "a@1", -kDosAccessDenied, 0},
  };
  for (const drive_shim::Drive& drive : drive_shim::kDrives)
    for (bool flush : {false, true})
      for (const ReplaceAllCase& c : cases) {
        SCOPED_TRACE(c.what + std::string(flush ? ", flushed, " : ", ") + drive.what);
        start_empty(flush);
        for (const char* name : {"a", "b"}) put_file(drive_ / name, std::string("old ") + name);
        for (const char* name : {"a", "b", "c"})
          put_file(drive_ / (std::string(name) + ".$$$"), std::string("new ") + name);
        if (c.before) c.before(drive_);
        const std::set<std::string> before = entries(drive_);
        drive_shim::Setting refusals(drive.refusals);
        drive_shim::Setting failing("DRIVE_SHIM_FAIL", c.failing);
        const DosMove moves[] = {{"a.$$$", "a"}, {"b.$$$", "b"}, {"c.$$$", "c"}};
        DosReplaceFault fault{99, false};
        EXPECT_EQ(dos_replace_all(moves, &fault), c.result);
        if (c.result == 0) {
          EXPECT_EQ(entries(drive_), (std::set<std::string>{"a", "b", "c"}));
          for (const char* name : {"a", "b", "c"}) EXPECT_EQ(host_file(drive_ / name), std::string("new ") + name);
          continue;
        }
        EXPECT_EQ(fault.move, c.failed);
        EXPECT_TRUE(fault.undone);
        EXPECT_EQ(host_file(drive_ / "a"), "old a");
        EXPECT_EQ(host_file(drive_ / "b"), "old b");
        EXPECT_FALSE(fs::is_regular_file(drive_ / "c"));
        EXPECT_EQ(entries(drive_), before) << "the new files wait where they were";
        for (const char* name : {"a", "b", "c"}) {
          if (c.before != nullptr) continue;
          EXPECT_EQ(host_file(drive_ / (std::string(name) + ".$$$")), std::string("new ") + name);
        }
      }
}

std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// On the disk: every new file is flushed before the first rename, the renames follow one
// another, the old file that waited goes, and the folder is flushed once after them.
TEST_F(DosTest, ReplaceAllFlushesEveryFileBeforeTheRenames) {
  ASSERT_TRUE(drive_shim::linked());
  start_empty(true);
  for (const char* name : {"a", "b", "c"}) put_file(drive_ / (std::string(name) + ".$$$"), name);
  put_file(drive_ / "a", "old");
  std::string steps;
  machine_->dos().set_replace_hook([&](Dos::ReplaceStep s) {
    steps += s == Dos::ReplaceStep::kFlushFile ? 'F' : s == Dos::ReplaceStep::kRename ? 'R' : 'D';
  });
  const fs::path log = root_ / "calls";
  {
    drive_shim::Setting logging("DRIVE_SHIM_LOG", log.string());
    const DosMove moves[] = {{"a.$$$", "a"}, {"b.$$$", "b"}, {"c.$$$", "c"}};
    EXPECT_EQ(dos_replace_all(moves), 0);
  }
  EXPECT_EQ(steps, "FFFRRRD");
  EXPECT_EQ(lines_of(log), (std::vector<std::string>{"fsync a.$$$", "fsync b.$$$", "fsync c.$$$", "exchange a.$$$ a",
                                                     "rename b.$$$ b", "rename c.$$$ c", "unlink a.$$$", "fsync drive/"}));
  EXPECT_EQ(entries(drive_), (std::set<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace pc
