// What the refresh of the user's drive holds in memory while it reads the drive's files: the
// size of every block asked of operator new is noted, so this is a program of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "product/user_drive.h"
#include "tests/product/test_files.h"

namespace {
std::size_t g_largest_block = 0;
}  // namespace

void* operator new(std::size_t bytes) {
  if (bytes > g_largest_block) g_largest_block = bytes;
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace product {
namespace {

namespace fs = std::filesystem;

using test::put;
using test::read_file;

struct ReadCase {
  const char* what;
  void (*make)(const fs::path& user);  // what the user's drive holds before the second refresh
  std::size_t largest;                 // the largest block the second refresh may ask for
  const char* notes;
};

// A record of a few lines is read into a few lines' room, not into room for the largest record;
// a file far longer than any volume file is not read at all.
TEST(DriveReads, HoldNoMoreThanTheFileAndNeverAFileBeyondItsBound) {
  const ReadCase cases[] = {
      {"a record of a few lines", [](const fs::path&) {}, 64 << 10, ""},
      {"a long file where the build's new board goes",
       [](const fs::path& user) {
         fs::remove(user / "map.ry1");
         put(user / "map.ry1", "");
         fs::resize_file(user / "map.ry1", std::uintmax_t(256) << 20);
       },
       64 << 10, "is kept (it was changed there)"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = test::fresh_dir("reads");
    const fs::path build = dir / "build", user = dir / "data" / "drive", record = dir / "data" / "volume-files";
    fs::create_directories(build);
    const std::vector<std::string> names = {"rysa1.sha", "map.ry1"};
    put(build / "rysa1.sha", "shapes");
    put(build / "map.ry1", "map v1");
    std::ostringstream notes;
    refresh_volume_files(build, names, user, record, notes);
    c.make(user);
    put(build / "map.ry1", "map v2");
    notes.str("");
    g_largest_block = 0;
    refresh_volume_files(build, names, user, record, notes);
    EXPECT_LT(g_largest_block, c.largest);
    if (*c.notes == 0) {
      EXPECT_EQ(notes.str(), "");
      EXPECT_EQ(read_file(user / "map.ry1"), "map v2");
    } else {
      EXPECT_NE(notes.str().find(c.notes), std::string::npos) << notes.str();
      EXPECT_EQ(fs::file_size(user / "map.ry1"), std::uintmax_t(256) << 20);
    }
  }
}

}  // namespace
}  // namespace product
