// The user's drive: where it lives, and the volumes' files put there from the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "host/options.h"
#include "product/user_drive.h"

namespace product {
namespace {

namespace fs = std::filesystem;

fs::path fresh_dir(const std::string& name) {
  fs::path dir = fs::path(TEST_OUT_DIR) / "user_drive" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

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
  void refresh() const { refresh_volume_files(build, names, user, record); }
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

  // Once the build changes the edited board, the build's board comes.
  put(d.build / "map.ry1", "map v2");
  d.refresh();
  EXPECT_EQ(read_file(d.user / "map.ry1"), "map v2");
  EXPECT_EQ(read_file(d.user / "rysa1.cfg"), "my configuration");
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
