/*
 * Exercises the DOS calls for files, the printer, memory and Ctrl-Break, then looks at the host
 * folder behind the drive to see what really happened there. Each test begins with a fresh machine
 * and folder from the fixture; one that needs other settings calls start() again, which replaces
 * the machine but keeps the files already on the drive. File calls return a count, handle or
 * position when they work and minus a DOS error when they fail, so a table of cases can compare a
 * single value. Handles and memory blocks belong to the current machine, which is why several
 * tests leave files open for its end to close.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "pc/api.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "tests/pc/dos_fixture.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// --- names ---

struct NameCase {
  const char* name;
  const char* host;  // below the drive
};

// A drive letter, a leading backslash and "." steps all fall away, so each spelling is looked up
// from the root of the drive, and folder names match in any case just as file names do.
TEST_F(DosTest, NamesMatchWithoutRegardToCaseFromTheRoot) {
  put_file(drive_ / "order.doc", "order form");
  put_file(drive_ / "Sub" / "deep" / "File.Txt", "deep file");
  const NameCase cases[] = {
      {"ORDER.DOC", "order.doc"},        {"order.doc", "order.doc"},
      {"C:\\ORDER.DOC", "order.doc"},    {"c:order.doc", "order.doc"},
      {"\\Order.Doc", "order.doc"},      {".\\order.doc", "order.doc"},
      {"SUB\\DEEP\\FILE.TXT", "Sub/deep/File.Txt"},
      {"sub/Deep/file.txt", "Sub/deep/File.Txt"},
      {"C:\\sub\\.\\deep\\file.txt", "Sub/deep/File.Txt"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    int h = dos_open(c.name, kDosRead);
    // Numbers 0 to 4 belong to the standard handles, so the first file opened gets 5 or more. The
    // assert also keeps a negative error from reaching read_all.
    ASSERT_GE(h, 5);
    // The two files hold different text, so equal contents prove that the right one was opened.
    EXPECT_EQ(read_all(h), host_file(drive_ / c.host));
    EXPECT_EQ(dos_close(h), 0);
  }
}

// This needs a host file system that tells case apart; elsewhere the three files would be one.
TEST_F(DosTest, ExactCaseWinsWhenTwoHostNamesDifferOnlyInCase) {
  put_file(drive_ / "DATA.BIN", "upper");
  put_file(drive_ / "data.bin", "lower");
  put_file(drive_ / "Data.bin", "mixed");
  int h = dos_open("Data.bin", kDosRead);
  EXPECT_EQ(read_all(h), "mixed");
  dos_close(h);
  // Capitals sort before small letters, so the order is DATA.BIN, Data.bin, data.bin, and the
  // first of them holds "upper".
  h = dos_open("DATA.bin", kDosRead);  // no exact match: the first in byte order
  EXPECT_EQ(read_all(h), "upper");
  dos_close(h);
}

struct RefusedCase {
  const char* name;
  int error;
};

TEST_F(DosTest, NamesThatLeaveTheDriveAreRefused) {
  put_file(outside_ / "secret.txt", "secret");
  put_file(drive_ / "sub" / "x", "inside");
  put_file(drive_ / "x", "inside");
  fs::create_directory_symlink(outside_, drive_ / "out");
  fs::create_symlink(outside_ / "secret.txt", drive_ / "secret.txt");
  fs::create_symlink("x", drive_ / "alias");  // even a link that stays inside
  // Kept in a named string because the table below stores only a pointer into it.
  const std::string host_path = (outside_ / "secret.txt").string();
  // "sub\..\x" would end inside the drive and is refused all the same: a ".." step is turned down
  // wherever it leads. "OUT\SECRET.TXT" shows that a link is still noticed when its name matches
  // only in another case.
  const RefusedCase cases[] = {
      {"..\\outside\\secret.txt", -kDosPathNotFound},
      {"C:\\..\\outside\\secret.txt", -kDosPathNotFound},
      {"sub\\..\\..\\outside\\secret.txt", -kDosPathNotFound},
      {"sub\\..\\x", -kDosPathNotFound},
      {"../outside/secret.txt", -kDosPathNotFound},
      {"..", -kDosPathNotFound},
      {host_path.c_str(), -kDosPathNotFound},
      {"out\\secret.txt", -kDosPathNotFound},
      {"OUT\\SECRET.TXT", -kDosPathNotFound},
      {"secret.txt", -kDosPathNotFound},
      {"alias", -kDosPathNotFound},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dos_open(c.name, kDosRead), c.error);
    EXPECT_EQ(dos_open(c.name, kDosReadWrite), c.error);
    EXPECT_EQ(dos_create(c.name), c.error);
    EXPECT_EQ(dos_delete(c.name), c.error);
  }
  // The error codes alone do not show that nothing happened: a create could have emptied the file,
  // or a delete removed it, before the refusal.
  EXPECT_EQ(host_file(outside_ / "secret.txt"), "secret");
  EXPECT_EQ(host_file(drive_ / "x"), "inside");
  EXPECT_TRUE(fs::is_symlink(drive_ / "secret.txt"));
  // Still one entry: no refused create left a new file in the outside folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
}

TEST_F(DosTest, MissingFilesFoldersAndBadNames) {
  put_file(drive_ / "sub" / "a.txt", "a");
  fs::create_directory(drive_ / "folder");
  // The error tells which part of the name failed. A missing last part is "file not found", a
  // missing folder on the way is "path not found", and so is a file used as a folder, as in
  // "sub\a.txt\b". An existing folder opened as a file is "access denied". The empty name counts
  // as a missing file, while a name that ends in a backslash is a bad path.
  const RefusedCase cases[] = {
      {"missing.txt", -kDosFileNotFound},   {"sub\\missing.txt", -kDosFileNotFound},
      {"nosuch\\a.txt", -kDosPathNotFound}, {"sub\\a.txt\\b", -kDosPathNotFound},
      {"folder", -kDosAccessDenied},        {"sub\\", -kDosPathNotFound},
      {"C:", -kDosPathNotFound},            {"*.txt", -kDosPathNotFound},
      {"", -kDosFileNotFound},              {"sub\\\\a.txt", -kDosPathNotFound},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dos_open(c.name, kDosRead), c.error);
  }
}

// Lower case is only for names that are new to the drive. A file that already exists keeps its
// host spelling, or one DOS name would come to stand for two host files.
TEST_F(DosTest, CreateMakesLowerCaseNamesUnlessTheFileExistsInAnotherCase) {
  put_file(drive_ / "Sub" / "SCORES.DAT", "old high scores");
  int h = dos_create("NEW.TXT");
  ASSERT_GE(h, 0);
  EXPECT_EQ(write_text(h, "new"), 3);
  dos_close(h);
  EXPECT_EQ(host_file(drive_ / "new.txt"), "new");

  h = dos_create("sub\\Scores.Dat");
  ASSERT_GE(h, 0);
  dos_close(h);
  EXPECT_TRUE(fs::exists(drive_ / "Sub" / "SCORES.DAT"));
  EXPECT_EQ(fs::file_size(drive_ / "Sub" / "SCORES.DAT"), 0u);
  // One entry means the create emptied SCORES.DAT itself and did not put a "scores.dat" beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(drive_ / "Sub"), fs::directory_iterator()), 1);

  EXPECT_EQ(dos_create("nosuch\\new.txt"), -kDosPathNotFound);
  fs::create_directory(drive_ / "folder");
  EXPECT_EQ(dos_create("FOLDER"), -kDosAccessDenied);
}

// --- files ---

TEST_F(DosTest, CreateTruncatesAndTheHandleReadsWhatWasWritten) {
  // The old text is 23 bytes long, so a create that did not truncate would leave 18 of them behind
  // the five of "board".
  put_file(drive_ / "temp", "a much longer old board");
  int h = dos_create("TEMP");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_file_length(h), 0);
  EXPECT_EQ(write_text(h, "board"), 5);
  // The write left the position at 5, the end of the file; without going back, the read would give
  // nothing.
  EXPECT_EQ(dos_seek(h, 0, kDosSeekSet), 0);
  EXPECT_EQ(read_all(h), "board");
  dos_close(h);
  EXPECT_EQ(host_file(drive_ / "temp"), "board");
}

TEST_F(DosTest, WritesReachTheHostFileAtOnce) {
  int h = dos_create("save.dat");
  write_text(h, "slot 1");
  // host_file opens the file on its own, so it sees only what has already left the machine for the
  // host, not bytes held back until the close.
  EXPECT_EQ(host_file(drive_ / "save.dat"), "slot 1");  // still open
}

TEST_F(DosTest, ReadsAtTheEndGiveNothing) {
  put_file(drive_ / "ten.bin", "0123456789");
  int h = dos_open("ten.bin", kDosRead);
  char buf[16];
  EXPECT_EQ(dos_read(h, buf, 4), 4);
  // Four of the ten bytes are gone, so a request for 16 gives the remaining six. Reaching the end
  // is no error: from then on each read returns 0, which is what ends the loop in read_all.
  EXPECT_EQ(dos_read(h, buf, 16), 6);  // short read at the end
  EXPECT_EQ(std::string(buf, 6), "456789");
  EXPECT_EQ(dos_read(h, buf, 16), 0);
  EXPECT_EQ(dos_read(h, buf, 16), 0);
  EXPECT_EQ(dos_read(h, buf, 0), 0);

  put_file(drive_ / "empty.bin", "");
  int e = dos_open("empty.bin", kDosRead);
  EXPECT_EQ(dos_read(e, buf, 16), 0);
}

struct SeekCase {
  s32 offset;
  int whence;
  s32 result;     // new position or minus the error
  s32 next_byte;  // what a read there gives, -1 for nothing
};

// Checks the position twice, by what the seek returns and by the byte a read then finds, so a seek
// that reports one place and moves to another fails.
TEST_F(DosTest, SeekFromEachOriginAndFileLength) {
  put_file(drive_ / "ten.bin", "0123456789");
  int h = dos_open("ten.bin", kDosRead);
  EXPECT_EQ(dos_file_length(h), 10);
  // Each case starts at position 3; a failed seek leaves it there.
  const SeekCase cases[] = {
      {0, kDosSeekSet, 0, '0'},        {7, kDosSeekSet, 7, '7'},
      {2, kDosSeekCur, 5, '5'},        {-3, kDosSeekCur, 0, '0'},
      {0, kDosSeekEnd, 10, -1},        {-1, kDosSeekEnd, 9, '9'},
      {25, kDosSeekSet, 25, -1},       {-4, kDosSeekCur, -kDosSeekError, '3'},
      {-11, kDosSeekEnd, -kDosSeekError, '3'}, {0, 3, -kDosInvalidFunction, '3'},
  };
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << c.whence);
    // From position 3, +2 gives 5 and -3 gives 0, but -4 would give -1 and is refused, as is -11
    // from the end of ten bytes. Going beyond the end, to 25, is allowed. An origin of 3 is an
    // invalid function, whatever the offset.
    ASSERT_EQ(dos_seek(h, 3, kDosSeekSet), 3);
    EXPECT_EQ(dos_seek(h, c.offset, c.whence), c.result);
    char b = 0;
    int n = dos_read(h, &b, 1);
    // After a refused seek the read must find '3', which shows the position did not move. At 10
    // and 25 nothing is read, so the value is -1.
    EXPECT_EQ(n == 1 ? b : -1, c.next_byte);
  }
  // Seeking to 25 did not lengthen the file; only a write can do that.
  EXPECT_EQ(dos_file_length(h), 10);
}

TEST_F(DosTest, WritingPastTheEndFillsWithZerosAndAnEmptyWriteTruncates) {
  int h = dos_create("grow.bin");
  EXPECT_EQ(dos_seek(h, 4, kDosSeekSet), 4);
  EXPECT_EQ(write_text(h, "xy"), 2);
  EXPECT_EQ(dos_file_length(h), 6);
  // The length is given because the text starts with zero bytes, which would otherwise end the
  // string at once.
  EXPECT_EQ(host_file(drive_ / "grow.bin"), std::string("\0\0\0\0xy", 6));
  EXPECT_EQ(dos_seek(h, 5, kDosSeekSet), 5);
  // A write of no bytes sets the file's length to the current position. Here that is 5, so the
  // last of the six bytes, 'y', is cut off.
  EXPECT_EQ(dos_write(h, "", 0), 0);
  EXPECT_EQ(dos_file_length(h), 5);
  // Moving by 0 from the current position is the way to ask for it: the truncation left it at 5.
  EXPECT_EQ(dos_seek(h, 0, kDosSeekCur), 5);
  EXPECT_EQ(host_file(drive_ / "grow.bin"), std::string("\0\0\0\0x", 5));
}

TEST_F(DosTest, OpenForWritingKeepsTheContentsAndModesAreEnforced) {
  put_file(drive_ / "cfg.dat", "abcdef");
  // Unlike a create, an open for writing truncates nothing: the two bytes written replace "ab" and
  // "cdef" stays.
  int w = dos_open("CFG.DAT", kDosWrite);
  ASSERT_GE(w, 0);
  char buf[4];
  EXPECT_EQ(dos_read(w, buf, 4), -kDosAccessDenied);
  EXPECT_EQ(write_text(w, "XY"), 2);
  dos_close(w);
  EXPECT_EQ(host_file(drive_ / "cfg.dat"), "XYcdef");

  int r = dos_open("cfg.dat", kDosRead);
  EXPECT_EQ(write_text(r, "no"), -kDosAccessDenied);
  dos_close(r);
  EXPECT_EQ(dos_open("cfg.dat", 3), -kDosInvalidAccess);
  int shared = dos_open("cfg.dat", 0x40 | kDosReadWrite);  // sharing bits are ignored
  EXPECT_GE(shared, 0);
}

TEST_F(DosTest, BadHandlesFail) {
  char buf[4];
  // A program may pass on the result of a failed open without looking at it. The negative number
  // must then be refused by each call as a bad handle and not be used as an index.
  int failed = dos_open("missing.txt", kDosRead);
  EXPECT_EQ(failed, -kDosFileNotFound);
  EXPECT_EQ(dos_read(failed, buf, 4), -kDosInvalidHandle);
  EXPECT_EQ(dos_write(failed, buf, 4), -kDosInvalidHandle);
  EXPECT_EQ(dos_seek(failed, 0, kDosSeekSet), -kDosInvalidHandle);
  EXPECT_EQ(dos_file_length(failed), -kDosInvalidHandle);
  EXPECT_EQ(dos_close(failed), -kDosInvalidHandle);

  put_file(drive_ / "a.txt", "a");
  int h = dos_open("a.txt", kDosRead);
  EXPECT_EQ(dos_close(h), 0);
  EXPECT_EQ(dos_read(h, buf, 4), -kDosInvalidHandle);
  EXPECT_EQ(dos_close(h), -kDosInvalidHandle);
  // The highest handle is kDosMaxHandles - 1, so this is the first number past the table.
  EXPECT_EQ(dos_read(kDosMaxHandles, buf, 4), -kDosInvalidHandle);
  EXPECT_EQ(dos_read(12, buf, 4), -kDosInvalidHandle);  // never opened
}

// Handles are given out from 5 upward without gaps until the table is full; files and devices
// share the same numbers.
TEST_F(DosTest, TwentyHandlesAProgram) {
  put_file(drive_ / "a.txt", "a");
  std::vector<int> handles;
  for (int i = 5; i < kDosMaxHandles; ++i) {
    int h = dos_open("a.txt", kDosRead);
    EXPECT_EQ(h, i);
    handles.push_back(h);
  }
  EXPECT_EQ(dos_open("a.txt", kDosRead), -kDosTooManyOpenFiles);
  EXPECT_EQ(dos_create("b.txt"), -kDosTooManyOpenFiles);
  EXPECT_EQ(dos_open("PRN", kDosWrite), -kDosTooManyOpenFiles);
  // The create has to find a free handle before it touches the drive, or the failed call would
  // leave an empty file behind.
  EXPECT_FALSE(fs::exists(drive_ / "b.txt"));
  dos_close(9);
  EXPECT_EQ(dos_open("a.txt", kDosRead), 9);  // the lowest free handle
  dos_close(kDosPrinterHandle);  // a standard handle frees its number too
  // Once closed, the printer's number is an ordinary one, and as the lowest free it goes to the
  // next file.
  EXPECT_EQ(dos_create("b.txt"), kDosPrinterHandle);
}

TEST_F(DosTest, DeleteRemovesFilesOnly) {
  put_file(drive_ / "sub" / "Temp", "board");
  EXPECT_EQ(dos_delete("SUB\\TEMP"), 0);
  EXPECT_FALSE(fs::exists(drive_ / "sub" / "Temp"));
  EXPECT_EQ(dos_delete("SUB\\TEMP"), -kDosFileNotFound);
  EXPECT_EQ(dos_delete("sub"), -kDosAccessDenied);
  EXPECT_TRUE(fs::is_directory(drive_ / "sub"));
  EXPECT_EQ(dos_delete("PRN"), -kDosAccessDenied);
}

// A rename does not overwrite, in contrast to dos_replace. The name in use is found without regard
// to case: "KEEP" meets the host file "keep".
TEST_F(DosTest, RenameMovesAFileAndRefusesANameInUse) {
  put_file(drive_ / "Old.sav", "new save");
  put_file(drive_ / "keep", "other");
  EXPECT_EQ(dos_rename("OLD.SAV", "KEEP"), -kDosAccessDenied);
  EXPECT_EQ(host_file(drive_ / "keep"), "other");
  EXPECT_EQ(dos_rename("old.sav", "SUB\\X"), -kDosPathNotFound);
  EXPECT_EQ(dos_rename("MISSING", "X"), -kDosFileNotFound);
  EXPECT_EQ(dos_rename("old.sav", "..\\outside\\x"), -kDosPathNotFound);
  // The new name is made in lower case, as a create would make it, so the host file is "save.1".
  EXPECT_EQ(dos_rename("OLD.SAV", "Save.1"), 0);
  EXPECT_FALSE(fs::exists(drive_ / "Old.sav"));
  EXPECT_EQ(host_file(drive_ / "save.1"), "new save");
  // The new name matches the very file being renamed, and that must not count as a name in use.
  EXPECT_EQ(dos_rename("save.1", "SAVE.1"), 0);  // another case of its own name
  EXPECT_EQ(dos_rename("PRN", "X"), -kDosAccessDenied);
}

// --- links placed in the drive ---

// Hard links to a file outside, under names the programs write: a create puts a new file in
// place, so the outside file keeps its bytes; opening such a file to write is refused, to read
// is allowed.
TEST_F(DosTest, HardLinksNeverTakeAWrite) {
  const fs::path outside_file = outside_ / "precious";
  for (const char* name : {"rvfileb.bat", "rysa1.$$$", "temp.mac", "ry1save.0"}) {
    SCOPED_TRACE(name);
    put_file(outside_file, "precious");
    // A hard link cannot be made over an existing name. Removing one that is not there is no
    // error.
    fs::remove(drive_ / name);
    fs::create_hard_link(outside_file, drive_ / name);
    int r = dos_open(name, kDosRead);
    EXPECT_EQ(read_all(r), "precious");
    dos_close(r);
    // A write through this name would change the bytes of the outside file, since both names stand
    // for one file.
    EXPECT_EQ(dos_open(name, kDosWrite), -kDosAccessDenied);
    EXPECT_EQ(dos_open(name, kDosReadWrite), -kDosAccessDenied);
    int h = dos_create(name);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_file_length(h), 0);
    EXPECT_EQ(write_text(h, "written"), 7);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(host_file(outside_file), "precious");
    EXPECT_EQ(host_file(drive_ / name), "written");
    // Back to one name: the create cut the drive's name loose from the outside file and did not
    // empty the file they shared.
    EXPECT_EQ(fs::hard_link_count(outside_file), 1u);
  }
  // Nothing is left beside the files.
  EXPECT_EQ(std::distance(fs::directory_iterator(drive_), fs::directory_iterator()), 4);
}

// A FIFO or a folder under a name is refused at once: nothing waits for a writer.
TEST_F(DosTest, PipesAndFoldersAreRefused) {
  // Opening a FIFO to read normally blocks until something opens it to write. Nothing here does,
  // so an open that waited would hang the test.
  ASSERT_EQ(::mkfifo((drive_ / "pipe").c_str(), 0644), 0);
  fs::create_directory(drive_ / "folder");
  for (const char* name : {"pipe", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dos_open(name, kDosRead), -kDosAccessDenied);
    EXPECT_EQ(dos_open(name, kDosWrite), -kDosAccessDenied);
    EXPECT_EQ(dos_create(name), -kDosAccessDenied);
  }
  // The refused create did not put a regular file in the pipe's place either.
  EXPECT_TRUE(fs::is_fifo(drive_ / "pipe"));
}

// The printer's capture file is never reached through a link.
TEST_F(DosTest, APrinterFileThatIsALinkTakesNothing) {
  put_file(outside_ / "precious", "precious");
  fs::create_symlink(outside_ / "precious", drive_ / "prn.out");
  EXPECT_EQ(write_text(kDosPrinterHandle, "order form"), -kDosAccessDenied);
  fs::remove(drive_ / "prn.out");
  fs::create_hard_link(outside_ / "precious", drive_ / "prn.out");
  // The open succeeds even with the link in place; the refusal comes with the write.
  int h = dos_open("PRN", kDosWrite);
  EXPECT_EQ(write_text(h, "order form"), -kDosAccessDenied);
  EXPECT_EQ(host_file(outside_ / "precious"), "precious");
  fs::remove(drive_ / "prn.out");
  // The same handle works as soon as the link is gone, so the capture file is checked at the write
  // and not settled once at the open.
  EXPECT_EQ(write_text(h, "order form"), 10);
  EXPECT_EQ(host_file(drive_ / "prn.out"), "order form");
}

// --- replacing a file ---

struct ReplaceCase {
  const char* what;
  // May be null. It runs after the two usual files are made, so it can remove, rename or replace
  // them.
  std::function<void(const fs::path& drive)> before;  // "new.$$$" holds "new", "save" "old"
  const char* from;
  const char* to;
  int result;
  const char* host;  // the name that holds "new" afterwards (when it worked)
};

// Covers both ends of a replace: what may stand at the old name, and what may serve as the new
// file. A hard link at the old name is simply displaced, while a symbolic link at either end is
// refused.
TEST_F(DosTest, ReplacePutsTheNewFileInPlaceWithOneRename) {
  const ReplaceCase cases[] = {
      {"over an old file", nullptr, "NEW.$$$", "SAVE", 0, "save"},
      {"over an old file in another case", [](const fs::path& d) { fs::rename(d / "save", d / "Save"); },
       "new.$$$", "save", 0, "Save"},
      {"with no old file", [](const fs::path& d) { fs::remove(d / "save"); }, "new.$$$", "save", 0, "save"},
      {"into a folder", [](const fs::path& d) { fs::create_directory(d / "sub"); }, "new.$$$", "SUB\\SAVE", 0,
       "sub/save"},
      {"over a hard link", [](const fs::path& d) {
         fs::remove(d / "save");
         fs::create_hard_link(d.parent_path() / "outside" / "precious", d / "save");
       },
       "new.$$$", "save", 0, "save"},
      {"over a symbolic link", [](const fs::path& d) {
         fs::remove(d / "save");
         fs::create_symlink(d.parent_path() / "outside" / "precious", d / "save");
       },
       "new.$$$", "save", -kDosPathNotFound, nullptr},
      {"from a symbolic link", [](const fs::path& d) {
         fs::remove(d / "new.$$$");
         fs::create_symlink(d.parent_path() / "outside" / "precious", d / "new.$$$");
       },
       "new.$$$", "save", -kDosPathNotFound, nullptr},
      {"over a folder", [](const fs::path& d) {
         fs::remove(d / "save");
         fs::create_directory(d / "save");
       },
       "new.$$$", "save", -kDosAccessDenied, nullptr},
      {"from nothing", nullptr, "missing", "save", -kDosFileNotFound, nullptr},
      {"out of the drive", nullptr, "new.$$$", "..\\outside\\precious", -kDosPathNotFound, nullptr},
      {"to the printer", nullptr, "new.$$$", "PRN", -kDosAccessDenied, nullptr},
  };
  // Flushing may change how the work is done but not its outcome, so each case runs with both
  // settings and expects the same result.
  for (bool flush : {false, true})
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.what + std::string(flush ? ", flushed" : ""));
    start_empty(flush);
    // start_empty clears only the drive, so the outside file is written anew for each case.
    put_file(outside_ / "precious", "precious");
    put_file(drive_ / "new.$$$", "new");
    put_file(drive_ / "save", "old");
    if (c.before) c.before(drive_);
    EXPECT_EQ(dos_replace(c.from, c.to), c.result);
    // Checked after success as well: replacing over a hard link must change only the drive's name
    // and leave the file behind it alone.
    EXPECT_EQ(host_file(outside_ / "precious"), "precious");
    if (c.result == 0) {
      EXPECT_EQ(host_file(drive_ / c.host), "new");
      EXPECT_FALSE(fs::exists(drive_ / "new.$$$"));
    } else if (fs::exists(drive_ / "new.$$$") && !fs::is_symlink(drive_ / "new.$$$")) {
      EXPECT_EQ(host_file(drive_ / "new.$$$"), "new") << "a refused replace keeps both files";
    }
  }
}

// A full drive: writes that grow the drive write what fits and report the short count;
// overwriting bytes already there needs no space.
TEST_F(DosTest, AFullDriveGivesShortWrites) {
  MachineConfig cfg;
  // Ten bytes are free. Writing 6 leaves 4, so the next 8 are cut to 4 and the one after that
  // writes 0. Rewriting all ten from the start fits because the file does not grow; "K" would be
  // the eleventh byte and writes 0.
  cfg.drive_free = 10;
  start(cfg);
  int h = dos_create("board");
  ASSERT_GE(h, 0);
  EXPECT_EQ(write_text(h, "123456"), 6);
  EXPECT_EQ(write_text(h, "abcdefgh"), 4);
  EXPECT_EQ(write_text(h, "x"), 0);
  EXPECT_EQ(dos_seek(h, 0, kDosSeekSet), 0);
  EXPECT_EQ(write_text(h, "ABCDEFGHIJ"), 10);
  EXPECT_EQ(write_text(h, "K"), 0);
  EXPECT_EQ(machine_->dos().drive_free(), 0u);
  EXPECT_EQ(dos_close(h), 0);
  EXPECT_EQ(host_file(drive_ / "board"), "ABCDEFGHIJ");
}

// --- the printer ---

TEST_F(DosTest, PrinterNamesAndHandleFourAppendToTheCaptureFile) {
  MachineConfig cfg;
  cfg.printer = root_ / "printer.txt";
  start(cfg);
  // Text that is already in the capture file must survive, which shows that printing appends.
  put_file(cfg.printer, "earlier\r\n");
  EXPECT_EQ(write_text(kDosPrinterHandle, "handle4 "), 8);
  // The device is known by its name alone: case, a colon, an extension and a drive letter make no
  // difference. Each pass prints the name it used, so the capture file shows in order which ones
  // got through.
  for (const char* name : {"PRN", "prn", "PRN:", "Prn.Txt", "C:\\PRN"}) {
    SCOPED_TRACE(name);
    int h = dos_open(name, kDosWrite);
    ASSERT_GE(h, 5);
    EXPECT_EQ(write_text(h, name), int(std::strlen(name)));
    // The printer has no position, so a seek reports 0 even after bytes were written.
    EXPECT_EQ(dos_seek(h, 0, kDosSeekEnd), 0);
    EXPECT_EQ(dos_close(h), 0);
  }
  int h = dos_create("prn");
  write_text(h, "|created");
  dos_close(h);
  EXPECT_EQ(host_file(cfg.printer), "earlier\r\nhandle4 PRNprnPRN:Prn.TxtC:\\PRN|created");
  // A device name must not also make a file on the drive, not even through the create above.
  EXPECT_FALSE(fs::exists(drive_ / "prn"));
  EXPECT_FALSE(fs::exists(drive_ / "prn.txt"));

  // Names that only begin like the device are files.
  EXPECT_EQ(dos_open("PRNX", kDosRead), -kDosFileNotFound);
}

TEST_F(DosTest, AnOfflinePrinterOpensButTakesNothing) {
  MachineConfig cfg;
  cfg.printer = root_ / "printer.txt";
  cfg.printer_offline = true;
  start(cfg);
  int h = dos_open("PRN", kDosWrite);
  ASSERT_GE(h, 5);
  // The open has already succeeded; a program learns that the printer is offline only from the
  // write, through a new handle or the standard one.
  EXPECT_EQ(write_text(h, "form"), -kDosWriteFault);
  EXPECT_EQ(write_text(kDosPrinterHandle, "form"), -kDosWriteFault);
  EXPECT_EQ(dos_close(h), 0);
  // A refused write does not even create the capture file.
  EXPECT_FALSE(fs::exists(cfg.printer));
  // Files are not affected.
  h = dos_create("form.txt");
  EXPECT_EQ(write_text(h, "form"), 4);
  dos_close(h);
}

TEST_F(DosTest, PrinterCaptureDefaultsToTheDriveAndOtherStandardHandlesSwallowOutput) {
  EXPECT_EQ(write_text(kDosPrinterHandle, "line\r\n"), 6);
  EXPECT_EQ(host_file(drive_ / "prn.out"), "line\r\n");
  char buf[4];
  // Standard input is always at its end, so a program that reads it gets 0 bytes and does not
  // wait.
  EXPECT_EQ(dos_read(0, buf, 4), 0);
  // The full count comes back, so a program that prints messages sees no error.
  EXPECT_EQ(write_text(1, "out"), 3);
  EXPECT_EQ(write_text(2, "err"), 3);
}

TEST_F(DosTest, OpenFilesAreClosedWithTheMachine) {
  // Counts this process's open descriptors through Linux's /proc. Listing the folder opens one
  // more, but that one is in both counts and cancels out.
  auto open_fds = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  put_file(drive_ / "a.txt", "a");
  // The first count is taken with no machine at all, so the last one also covers whatever the
  // machine itself opened.
  machine_.reset();
  auto before = open_fds();
  start(MachineConfig{});
  for (int i = 0; i < 5; ++i) ASSERT_GE(dos_open("a.txt", kDosRead), 0);
  // At least five more, as the machine may hold descriptors of its own.
  EXPECT_GE(open_fds(), before + 5);
  machine_.reset();
  EXPECT_EQ(open_fds(), before);
}

// Only its address matters, as a vector that differs from the machine's own; with an empty body it
// does no harm if the timer runs it.
void hooked_interrupt() {}

// A reset leaves what a new machine has: the program's files and blocks gone, its vectors,
// memory, video mode, time and pending events forgotten, the configuration as built.
TEST_F(DosTest, AResetIsANewMachine) {
  auto open_fds = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  put_file(drive_ / "a.txt", "a");
  MachineConfig cfg;
  cfg.yield_cost = 4;
  start(cfg);
  // Counted while the machine exists, because a reset leaves a working machine, not none.
  const auto fds_before = open_fds();
  const Isr timer_vector = getvect(8);
  const u32 memory_free = dos_free_memory();
  const std::uint64_t serial = machine_->serial();
  const Ticks start_time = machine_->now();
  for (int i = 0; i < 3; ++i) ASSERT_GE(dos_open("a.txt", kDosRead), 0);
  ASSERT_NE(dos_alloc(1000), nullptr);
  setvect(8, &hooked_interrupt);
  pokeb(0x2000, 5, 0x77);
  machine_->video().set_mode(0x13);
  // Changes the running value only: after the reset the cost must be the 4 that the machine was
  // built with, not this 9.
  machine_->set_yield_cost(9);
  bool ran = false;
  // Due in 100 ticks, and the idle below passes only 50, so the event is still pending at the
  // reset. The later idle of 1000 goes well past its time, so an event that survived would set the
  // flag.
  machine_->scheduler().at(machine_->now() + 100, [&] { ran = true; });
  machine_->idle(50);

  machine_->reset();
  // The Machine object stays the same through a reset; the serial number is what shows that it now
  // counts as another machine.
  EXPECT_NE(machine_->serial(), serial);
  EXPECT_EQ(open_fds(), fds_before);
  EXPECT_TRUE(machine_->dos().holdings().blocks.empty());
  EXPECT_EQ(dos_free_memory(), memory_free);
  EXPECT_EQ(getvect(8), timer_vector);
  EXPECT_EQ(peekb(0x2000, 5), 0);
  EXPECT_EQ(machine_->video().mode(), 3);
  EXPECT_EQ(machine_->now(), start_time);
  EXPECT_EQ(machine_->config().yield_cost, 4u);
  machine_->idle(1000);
  EXPECT_FALSE(ran);
  EXPECT_EQ(read_all(dos_open("a.txt", kDosRead)), "a");
}

// Time moves on by yield_cost at each call, even one that fails like the open here, so a program
// that loops on DOS calls still lets the clock advance.
TEST_F(DosTest, EveryCallIsAYieldPoint) {
  Ticks t0 = machine_->now();
  dos_open("missing", kDosRead);
  dos_free_memory();
  dos_get_break();
  EXPECT_EQ(machine_->now() - t0, 3 * machine_->config().yield_cost);
}

// --- memory ---

struct CostCase {
  u32 bytes;
  u32 cost;
};

// The size is rounded up to a multiple of 16 and 16 more are added for the header: 17 bytes become
// 32 + 16 = 48, while 16 become 16 + 16 = 32. Even an empty block costs its header, and freeing
// gives back the whole cost.
TEST_F(DosTest, BlocksCostWholeParagraphsAndAHeader) {
  const u32 start_free = machine_->config().conventional_memory - machine_->config().program_size;
  EXPECT_EQ(dos_free_memory(), start_free);
  const CostCase cases[] = {{0, 16}, {1, 32}, {15, 32}, {16, 32}, {17, 48}, {4096, 4112},
                            {64000, 64016}};
  for (const CostCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    u32 before = dos_free_memory();
    void* p = dos_alloc(c.bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(before - dos_free_memory(), c.cost);
    dos_free(p);
    EXPECT_EQ(dos_free_memory(), before);
  }
}

TEST_F(DosTest, NoMemoryWhenTheBudgetIsSpent) {
  MachineConfig cfg;
  cfg.conventional_memory = 100000;
  cfg.program_size = 30000;
  start(cfg);
  EXPECT_EQ(dos_free_memory(), 70000u);
  void* a = dos_alloc(40000);  // 40016
  ASSERT_NE(a, nullptr);
  // 70000 - 40016 = 29984.
  EXPECT_EQ(dos_free_memory(), 29984u);
  EXPECT_EQ(dos_alloc(29969), nullptr);  // 29984 + 16: one paragraph too many
  EXPECT_EQ(dos_free_memory(), 29984u);
  // 29968 is a multiple of 16, so with its header it takes 29984. One byte more, as above, rounds
  // up to 29984 and needs 30000.
  void* b = dos_alloc(29968);  // exactly what is left
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(dos_free_memory(), 0u);
  // Nothing is left for the header, so even a block of no bytes is refused.
  EXPECT_EQ(dos_alloc(0), nullptr);
  EXPECT_EQ(dos_alloc(0xFFFFFFFFu), nullptr);

  int unknown = 0;
  // An address that dos_alloc did not give out is ignored, as is null; neither may change the
  // count.
  dos_free(&unknown);
  dos_free(nullptr);
  EXPECT_EQ(dos_free_memory(), 0u);
  dos_free(a);
  EXPECT_EQ(dos_free_memory(), 40016u);
  // If the second free counted, the budget would grow beyond what the program was given.
  dos_free(a);  // twice: no longer a block
  EXPECT_EQ(dos_free_memory(), 40016u);
  EXPECT_NE(dos_alloc(40000), nullptr);
}

TEST_F(DosTest, BlocksAreZeroedAndWritable) {
  auto* p = static_cast<u8*>(dos_alloc(1000));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0) << i;
  p[999] = 0xAA;
  dos_free(p);
}

// 1000 - 2000 is below zero and would be a huge number as a u32, so the free memory has to stop at
// 0.
TEST_F(DosTest, ProgramLargerThanMemoryLeavesNothing) {
  MachineConfig cfg;
  cfg.conventional_memory = 1000;
  cfg.program_size = 2000;
  start(cfg);
  EXPECT_EQ(dos_free_memory(), 0u);
  EXPECT_EQ(dos_alloc(1), nullptr);
}

// --- Ctrl-Break ---

TEST_F(DosTest, BreakFlagThroughCallsAndInterrupt21) {
  EXPECT_FALSE(dos_get_break());
  dos_set_break(true);
  EXPECT_TRUE(dos_get_break());
  Regs r;
  // With 0x33 in AH, the value in AL picks the action: 0 reads the flag into DL.
  r.ax = 0x3300;
  int86(0x21, r);
  EXPECT_EQ(r.dl(), 1);
  // AL of 1 sets the flag from DL; the result is read back through the direct call, so both ways
  // must share one flag.
  r.ax = 0x3301;
  r.dx = 0;
  int86(0x21, r);
  EXPECT_FALSE(dos_get_break());
  // An AL this function does not know is answered with 0xFF in AL.
  r.ax = 0x3307;
  int86(0x21, r);
  EXPECT_EQ(r.al(), 0xFF);
}

}  // namespace
}  // namespace pc
