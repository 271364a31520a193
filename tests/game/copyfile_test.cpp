#include "game/copyfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "game/defs.h"
#include "pc/api.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

class CopyFile : public ::testing::Test {
 protected:
  CopyFile() {
    std::string pattern = (fs::temp_directory_path() / "copyfile_test_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    drive_ = pattern;
    start({});
  }
  ~CopyFile() override {
    machine_.reset();
    fs::remove_all(drive_);
  }
  void start(pc::MachineConfig cfg) {
    machine_.reset();
    cfg.drive = drive_;
    machine_ = std::make_unique<pc::Machine>(cfg);
  }

  void put(const std::string& name, const std::string& contents) {
    std::ofstream(drive_ / name, std::ios::binary) << contents;
  }
  std::string get(const std::string& name) {
    std::ifstream in(drive_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
  }
  // Every DOS call is one yield of virtual time; with interrupts off nothing else moves the
  // clock, so the time a copy takes counts its calls.
  pc::Ticks dos_calls_of(const char* src, const char* dst) {
    pc::disable();
    const pc::Ticks before = machine_->now();
    copyfile(src, dst);
    const pc::Ticks spent = machine_->now() - before;
    pc::enable();
    return pc::Ticks(spent / machine_->config().yield_cost);
  }

  fs::path drive_;
  std::unique_ptr<pc::Machine> machine_;
};

struct SizeCase {
  std::size_t size;
  pc::Ticks writes;  // 4096-byte pieces and the rest
};

TEST_F(CopyFile, CopiesInPiecesOf4096) {
  put("empty.dat", "");
  const pc::Ticks empty_calls = dos_calls_of("empty.dat", "empty.cpy");
  EXPECT_TRUE(fs::exists(drive_ / "empty.cpy"));
  EXPECT_EQ(fs::file_size(drive_ / "empty.cpy"), 0u);

  const SizeCase cases[] = {{0, 0}, {1, 1}, {4095, 1}, {4096, 1}, {4097, 2}, {8192, 2}, {10000, 3}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string contents = pattern(c.size);
    put("source.dat", contents);
    // Each write follows a read that gave bytes; both ends of the copy cost the same as for
    // an empty source, whose first read gives 0.
    EXPECT_EQ(dos_calls_of("SOURCE.DAT", "copy.dat") - empty_calls, 2 * c.writes);
    EXPECT_EQ(get("copy.dat"), contents);
  }
}

TEST_F(CopyFile, ExistingDestinationIsCutToTheSource) {
  put("short.dat", "abc");
  put("long.dat", pattern(9000));
  copyfile("short.dat", "long.dat");
  EXPECT_EQ(get("long.dat"), "abc");
}

TEST_F(CopyFile, MissingSourceLeavesTheDestinationAlone) {
  put("keep.dat", "kept");
  const u32 free_before = pc::dos_free_memory();
  copyfile("missing.dat", "keep.dat");
  copyfile("missing.dat", "new.dat");
  EXPECT_EQ(get("keep.dat"), "kept");
  EXPECT_FALSE(fs::exists(drive_ / "new.dat"));
  EXPECT_EQ(pc::dos_free_memory(), free_before) << "buffer not given back";
}

TEST_F(CopyFile, WithoutMemoryForTheBufferNothingIsTouched) {
  pc::MachineConfig cfg;
  cfg.program_size = cfg.conventional_memory - 4096;  // less than the buffer and its header
  start(cfg);
  put("source.dat", "data");
  put("keep.dat", "kept");
  copyfile("source.dat", "keep.dat");
  copyfile("source.dat", "new.dat");
  EXPECT_EQ(get("keep.dat"), "kept");
  EXPECT_FALSE(fs::exists(drive_ / "new.dat"));
}

TEST_F(CopyFile, UncreatableDestinationClosesTheSourceAndFreesTheBuffer) {
  put("source.dat", "data");
  const u32 free_before = pc::dos_free_memory();
  // More failed copies than there are handles: a leaked source handle would show.
  for (int i = 0; i < pc::kDosMaxHandles + 5; ++i) copyfile("source.dat", "nofolder\\x.dat");
  EXPECT_EQ(pc::dos_free_memory(), free_before);
  copyfile("source.dat", "copy.dat");
  EXPECT_EQ(get("copy.dat"), "data");
}

TEST_F(CopyFile, ResultSaysWhetherTheWholeFileWasCopied) {
  put("source.dat", pattern(5000));
  EXPECT_TRUE(copyfile("source.dat", "copy.dat"));
  EXPECT_FALSE(copyfile("missing.dat", "other.dat"));
  EXPECT_FALSE(copyfile("source.dat", "nofolder\\x.dat"));
  pc::MachineConfig cfg;
  cfg.drive_free = 4999;  // a full disk: the last write is short
  start(cfg);
  EXPECT_FALSE(copyfile("source.dat", "cut.dat"));
  EXPECT_EQ(fs::file_size(drive_ / "cut.dat"), 4999u);
}

TEST(SideFile, SameFolderAndStemWithTheExtensionDollars) {
  struct Case {
    const char* name;
    std::size_t size;
    const char* side;
  } cases[] = {
      {"temp", 80, "temp.$$$"},
      {"ry1save.0", 80, "ry1save.$$$"},
      {"SAVES\\ry1savem.3", 80, "SAVES\\ry1savem.$$$"},
      {"DIR.X\\temp", 80, "DIR.X\\temp.$$$"},
      {"C:rysa1.cfg", 80, "C:rysa1.$$$"},
      {"old.$$$", 80, "old.$$$"},
      {"abcdefgh.ry1", 10, "abcde.$$$"},
  };
  for (const Case& c : cases) {
    char out[80];
    sidefilename(out, c.size, c.name);
    EXPECT_STREQ(out, c.side) << c.name;
  }
}

// A side name taken by something that is not a file moves on to the next; a file there, left
// by a save that was cut short, is cleared away and the name used; one that a program (this
// one too) writes is passed by.
TEST_F(CopyFile, SideFilesPassByFoldersLinksAndFilesBeingWritten) {
  struct Case {
    const char* what;
    std::function<void()> before;
    const char* side;  // "": none can be made
  } cases[] = {
      {"free", [] {}, "game.$$$"},
      {"a file left there", [this] { put("game.$$$", "left"); }, "game.$$$"},
      {"a folder", [this] { fs::create_directory(drive_ / "game.$$$"); }, "game.$$0"},
      {"a link", [this] { fs::create_symlink("/", drive_ / "game.$$$"); }, "game.$$0"},
      {"folders and links",
       [this] {
         fs::create_directory(drive_ / "game.$$$");
         fs::create_directory(drive_ / "game.$$0");
         fs::create_symlink("game.$$0", drive_ / "game.$$1");
       },
       "game.$$2"},
      {"a file this program writes", [] { pc::dos_create("game.$$$"); }, "game.$$0"},
      {"every name taken",
       [this] {
         for (const char* e : {"$$$", "$$0", "$$1", "$$2", "$$3", "$$4", "$$5", "$$6", "$$7", "$$8", "$$9"})
           fs::create_directory(drive_ / (std::string("game.") + e));
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start({});  // a new program: this one's side files are gone
    for (const auto& e : fs::directory_iterator(drive_)) fs::remove_all(e.path());
    c.before();
    SideFile file;
    EXPECT_EQ(opensidefile(file, "game.sav"), c.side[0] != 0);
    if (c.side[0] == 0) {
      EXPECT_EQ(file.error, -pc::kDosAccessDenied);
      continue;
    }
    EXPECT_STREQ(file.side, c.side);
    EXPECT_EQ(get(c.side), "") << "a new, empty file";
    dropsidefiles(std::span(&file, 1));
  }
}

// Two files whose side names are the same get two side files, and both take their places.
TEST_F(CopyFile, TwoFilesOfOneSideNameGetTwoSideFiles) {
  SideFile first, second;
  ASSERT_TRUE(opensidefile(first, "game.one"));
  ASSERT_TRUE(opensidefile(second, "game.two"));
  EXPECT_STREQ(first.side, "game.$$$");
  EXPECT_STREQ(second.side, "game.$$0");
  put("game.one", "old one");
  EXPECT_EQ(pc::dos_write(first.handle, "one", 3), 3);
  EXPECT_EQ(pc::dos_write(second.handle, "two", 3), 3);
  SideFile both[] = {first, second};
  EXPECT_TRUE(placesidefiles(both));
  EXPECT_EQ(get("game.one"), "one");
  EXPECT_EQ(get("game.two"), "two");
}

TEST_F(CopyFile, ReplaceFilePutsTheNewFileInPlace) {
  put("new.$$$", "new");
  put("game.sav", "old");
  EXPECT_TRUE(replacefile("NEW.$$$", "game.sav"));
  EXPECT_EQ(get("game.sav"), "new");
  EXPECT_FALSE(fs::exists(drive_ / "new.$$$"));
  put("first.$$$", "first");
  EXPECT_TRUE(replacefile("first.$$$", "first.sav"));  // no earlier file
  EXPECT_EQ(get("first.sav"), "first");
  EXPECT_TRUE(replacefile("game.sav", "GAME.SAV"));  // the same file: nothing to do
  EXPECT_EQ(get("game.sav"), "new");
  EXPECT_FALSE(replacefile("missing.$$$", "game.sav"));
  EXPECT_EQ(get("game.sav"), "new");
}

}  // namespace
}  // namespace rysa
