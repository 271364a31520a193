// The user's drive: where it lives, and the volumes' files put there from the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/options.h"
#include "product/user_drive.h"
#include "tests/product/build_drive.h"
#include "tests/product/test_files.h"

namespace product {
namespace {

namespace fs = std::filesystem;

using test::put;
using test::read_file;

fs::path fresh_dir(const std::string& name) { return test::fresh_dir(fs::path("user_drive") / name); }

Getenv env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(DataFolder, FollowsXdgDataHomeOrElseHome) {
  EXPECT_EQ(data_folder(env({{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}})), fs::path("/x/data/rysa"));
  EXPECT_EQ(data_folder(env({{"HOME", "/home/u"}})), fs::path("/home/u/.local/share/rysa"));
  EXPECT_EQ(data_folder(env({{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}})), fs::path("/home/u/.local/share/rysa"));
  // A relative XDG_DATA_HOME is not to be used.
  EXPECT_EQ(data_folder(env({{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}})), fs::path("/home/u/.local/share/rysa"));
  EXPECT_THROW(data_folder(env({})), host::OptionError);
}

struct Drives {
  fs::path build, user, record;
  std::vector<std::string> names = {"rysa1.sha", "map.ry1", "ORDER.DOC", "rysa.bat", "not_built.ry2"};

  explicit Drives(const std::string& name) {
    const fs::path dir = fresh_dir(name);
    build = dir / "build";
    user = dir / "data" / "drive";
    record = dir / "data" / "volume-files";
    fs::create_directories(build);
    put(build / "rysa1.sha", "shapes v1");
    put(build / "map.ry1", "map v1");
    put(build / "ORDER.DOC", "form");
    put(build / "rysa.bat", "@echo off\r\n");
    put(build / "rysa1.cfg", "a configuration left in the build's drive");
  }
  // Refreshes the user's drive; what it said.
  std::string refresh() const {
    std::ostringstream notes;
    refresh_volume_files(build, names, user, record, notes);
    return notes.str();
  }
};

TEST(VolumeFiles, TheFirstStartCopiesTheListedFilesTheBuildMade) {
  Drives d("first");
  d.refresh();
  EXPECT_EQ(read_file(d.user / "rysa1.sha"), "shapes v1");
  EXPECT_EQ(read_file(d.user / "map.ry1"), "map v1");
  EXPECT_EQ(read_file(d.user / "ORDER.DOC"), "form");
  EXPECT_EQ(read_file(d.user / "rysa.bat"), "@echo off\r\n");
  EXPECT_FALSE(fs::exists(d.user / "not_built.ry2"));
  EXPECT_FALSE(fs::exists(d.user / "rysa1.cfg")) << "only the volumes' own files";
}

TEST(VolumeFiles, LaterStartsRefreshWhatTheBuildChangedAndNothingElse) {
  Drives d("later");
  d.refresh();
  // The user's own files, and a board the user edited.
  const std::map<std::string, std::string> own = {
      {"rysa1.cfg", "my configuration"}, {"ry1save.0", "my game"}, {"rvfileb.bat", "rvfile1.EXE %1 %2 %3\r\n"},
      {"screen1.raw", "a capture"},      {"temp", "the board left behind"}, {"map.ry1", "map edited by me"}};
  for (const auto& [name, text] : own) put(d.user / name, text);
  fs::remove(d.user / "ORDER.DOC");
  put(d.build / "rysa1.sha", "shapes v2");
  d.refresh();
  EXPECT_EQ(read_file(d.user / "rysa1.sha"), "shapes v2") << "changed in the build";
  EXPECT_EQ(read_file(d.user / "ORDER.DOC"), "form") << "missing, so put back";
  for (const auto& [name, text] : own) EXPECT_EQ(read_file(d.user / name), text) << name;

  // When the build changes the edited board too, the user's board stays and the refresh says so.
  put(d.build / "map.ry1", "map v2");
  EXPECT_EQ(d.refresh(), "rysa: map.ry1 in " + d.user.string() +
                             " is kept (it was changed there); the build's new map.ry1 was not put in place\n");
  EXPECT_EQ(read_file(d.user / "map.ry1"), "map edited by me");
  EXPECT_EQ(read_file(d.user / "rysa1.cfg"), "my configuration");
  // Once the user's board is gone, the build's comes.
  fs::remove(d.user / "map.ry1");
  EXPECT_EQ(d.refresh(), "");
  EXPECT_EQ(read_file(d.user / "map.ry1"), "map v2");
}

// A file the user made under a name that a later build adds, and links, are kept; nothing
// outside the drive is written, and no link is put in place of a volume file.
TEST(VolumeFiles, FilesOfTheUsersAndLinksAreKept) {
  Drives d("users");
  d.refresh();
  const fs::path outside = d.build.parent_path() / "outside";
  put(outside, "precious");
  put(d.user / "3.ry1", "my own board");
  // A link and a folder under the side name that earlier builds wrote new files under.
  fs::create_symlink(outside, d.user / "map.ry1.part");
  fs::create_directory(d.user / "rysa1.sha.part");
  fs::remove(d.user / "rysa.bat");
  fs::create_symlink(outside, d.user / "rysa.bat");
  fs::remove(d.user / "ORDER.DOC");
  fs::create_hard_link(outside, d.user / "ORDER.DOC");
  put(outside, "form");  // as the build put it: a hard link is still the file put there
  d.names.push_back("3.ry1");
  put(d.build / "3.ry1", "the build's board 3");
  put(d.build / "map.ry1", "map v2");
  put(d.build / "rysa.bat", "@echo on\r\n");
  put(d.build / "ORDER.DOC", "form v2");
  put(d.build / "rysa1.sha", "shapes v2");
  const std::string notes = d.refresh();
  EXPECT_NE(notes.find("3.ry1 in " + d.user.string() + " is kept (the build did not put it there)"), std::string::npos)
      << notes;
  EXPECT_NE(notes.find("rysa.bat in " + d.user.string() + " is kept (it is not a plain file)"), std::string::npos)
      << notes;
  EXPECT_EQ(read_file(d.user / "3.ry1"), "my own board");
  EXPECT_EQ(read_file(outside), "form");
  EXPECT_TRUE(fs::is_symlink(d.user / "rysa.bat"));
  EXPECT_FALSE(fs::is_symlink(d.user / "map.ry1"));
  EXPECT_EQ(read_file(d.user / "map.ry1"), "map v2");
  EXPECT_TRUE(fs::is_symlink(d.user / "map.ry1.part"));
  EXPECT_EQ(read_file(d.user / "rysa1.sha"), "shapes v2");
  EXPECT_TRUE(fs::is_directory(d.user / "rysa1.sha.part"));
  EXPECT_EQ(read_file(d.user / "ORDER.DOC"), "form v2");
  EXPECT_EQ(fs::hard_link_count(outside), 1u);
}

struct RecordCase {
  const char* what;
  void (*make)(const fs::path& record);
};

// A record of the volume files that is no plain file of a sensible size is not read: the
// refresh says so, goes on as on a first start, and leaves a plain record.
TEST(VolumeFiles, ARecordThatIsNoPlainFileIsNotRead) {
  const RecordCase cases[] = {
      {"a pipe", [](const fs::path& r) { ASSERT_EQ(::mkfifo(r.c_str(), 0644), 0); }},
      {"a link to an endless device", [](const fs::path& r) { fs::create_symlink("/dev/zero", r); }},
      {"a folder", [](const fs::path& r) { fs::create_directory(r); }},
      {"a huge file", [](const fs::path& r) {
         put(r, "");
         fs::resize_file(r, std::uintmax_t(3) << 30);
       }},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    Drives d("record");
    fs::create_directories(d.record.parent_path());
    c.make(d.record);
    const std::string notes = d.refresh();
    EXPECT_NE(notes.find("rysa: " + d.record.string() + " is not a plain file"), std::string::npos) << notes;
    EXPECT_EQ(read_file(d.user / "map.ry1"), "map v1");
    if (fs::is_directory(d.record)) continue;  // a folder is not put aside
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d.record)));
    EXPECT_LT(fs::file_size(d.record), 1000u);
    EXPECT_EQ(d.refresh(), "") << "the new record is read";
  }
}

// Whatever the build puts in its drive folder for the volumes and the launcher to read, the
// first start puts in the user's drive, as the build made it.
TEST(VolumeFiles, TheUsersDriveGetsEveryFileTheProgramsReadFromTheBuildsDrive) {
  const fs::path dir = fresh_dir("every_file");
  std::ostringstream notes;
  refresh_volume_files(RYSA_BUILD_DRIVE, read_names(RYSA_DRIVE_LIST), dir / "drive", dir / "volume-files", notes);
  EXPECT_EQ(notes.str(), "");
  const std::vector<std::string> read = test::files_the_programs_read();
  ASSERT_FALSE(read.empty()) << "build the sample data first";
  for (const std::string& name : read) {
    if (!fs::is_regular_file(dir / "drive" / name)) {
      ADD_FAILURE() << name << " is not put in the user's drive";
      continue;
    }
    EXPECT_EQ(read_file(dir / "drive" / name), read_file(fs::path(RYSA_BUILD_DRIVE) / name)) << name;
  }
}

// Side files that refreshes of processes now gone left are cleared when their file is written
// again; those of running processes, and anything that is no plain file, stay.
TEST(VolumeFiles, SideFilesOfStoppedRefreshesAreCleared) {
  Drives d("stopped");
  d.refresh();
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = "rysa1.sha.part." + std::to_string(child);
  const std::string running = "rysa1.sha.part." + std::to_string(::getppid()) + ".1";
  put(d.user / (gone + ".1"), "shapes v");
  put(d.user / (gone + ".2"), "");
  put(d.user / running, "shapes");
  fs::create_directory(d.user / (gone + ".3"));
  fs::create_symlink("/nowhere", d.user / (gone + ".4"));
  put(d.user / "map.ry1.part.1.2.3", "not a side name");
  put(d.build / "rysa1.sha", "shapes v2");
  d.refresh();
  EXPECT_EQ(read_file(d.user / "rysa1.sha"), "shapes v2");
  std::set<std::string> beside;
  for (const auto& e : fs::directory_iterator(d.user)) {
    const std::string name = e.path().filename().string();
    if (name.find(".part.") != std::string::npos) beside.insert(name);
  }
  EXPECT_EQ(beside, (std::set<std::string>{running, gone + ".3", gone + ".4", "map.ry1.part.1.2.3"}));
}

TEST(ProductDrive, PcDriveWinsAndIsUsedAsItIs) {
  Drives d("chosen");
  const fs::path chosen = d.build.parent_path() / "chosen";
  fs::create_directories(chosen);
  const fs::path xdg = d.build.parent_path() / "xdg";
  EXPECT_EQ(product_drive(env({{"PC_DRIVE", chosen.string()}, {"XDG_DATA_HOME", xdg.string()}}), d.build, d.names), chosen);
  EXPECT_TRUE(fs::is_empty(chosen)) << "nothing copied into a chosen folder";
  EXPECT_FALSE(fs::exists(xdg));

  EXPECT_EQ(product_drive(env({{"XDG_DATA_HOME", xdg.string()}}), d.build, d.names), xdg / "rysa" / "drive");
  EXPECT_EQ(read_file(xdg / "rysa" / "drive" / "map.ry1"), "map v1");
}

}  // namespace
}  // namespace product
