// Volume 1 whole, on drives that refuse locks, name exchange, second names and renames only to
// free names (the drive shim preloaded under the program): the set-up dialog, a game saved
// from the map and quit, as on any drive, and nothing left beside the files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/game/test_dirs.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

// One drive to run on. The refusals string is pasted unquoted into the shell command, so it has to
// stay a space-separated list of NAME=value assignments. It also names the case's directory, so
// two cases must not share one.
struct RefusingDrive {
  const char* what;
  const char* refusals;  // variables for the shim
};

TEST(RefusingDriveProgram, SetUpAndASaveFromTheMapLeaveNothingBeside) {
  const RefusingDrive drives[] = {
      {"no locks", "DRIVE_SHIM_FLOCK=ENOLCK"},
      {"renames alone",
       "DRIVE_SHIM_FLOCK=EBADF DRIVE_SHIM_EXCHANGE=EINVAL DRIVE_SHIM_NOREPLACE=EINVAL DRIVE_SHIM_LINK=EPERM"},
  };
  for (const RefusingDrive& d : drives) {
    SCOPED_TRACE(d.what);
    const fs::path dir = own_test_dir("refusing_drive_program") / d.refusals;
    // Clears what an earlier run left, so that an old save cannot satisfy the checks below.
    fs::remove_all(dir);
    fs::create_directories(dir / "drive");
    fs::copy(fs::path(TEST_BINARY_DIR) / "drive", dir / "drive", fs::copy_options::recursive);
    // With the copied configuration gone, the one read back after the run must have been written
    // by the program.
    fs::remove(dir / "drive" / "rysa1.cfg");
    // The temporary stream closes at the end of this statement, so the script is whole on disk
    // before the program starts.
    std::ofstream(dir / "keys.script") << "at 1s type \"nnkv\"\n"
                                          "at 5s key press P\n"
                                          "at 8s key press S\n"
                                          "at 9s key press Enter\n"
                                          "at 9.5s type \"MAP\\r\"\n"
                                          "at 11s frame saved.png\n"
                                          "at 11.5s key press Q\n"
                                          "at 12.5s key press Y\n"
                                          "at 15s key press Escape\n"
                                          "at 30s stop 99\n";
    // Assignments in front of a command reach that command alone, so the preload and the refusals
    // do not touch the test's own process. The directory is quoted because its name can hold
    // spaces.
    const std::string cmd = "cd '" + dir.string() + "' && " + d.refusals + " LD_PRELOAD='" + DRIVE_SHIM_LIBRARY +
                            "' PC_HOST=headless PC_DRIVE=drive PC_SCRIPT=keys.script PC_OUT=. '" +
                            VOLUME1_OF_BUILD + "' > said 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "see " << dir / "said" << " and the frames";
    EXPECT_TRUE(fs::is_regular_file(dir / "drive" / "ry1save.0")) << "no saved game";
    std::ifstream cfg(dir / "drive" / "rysa1.cfg", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(cfg), {}};
    // The explicit length 4 keeps the ending zero in the search; built from the literal alone, the
    // string would stop after "MAP".
    EXPECT_NE(bytes.find(std::string("MAP\0", 4)), std::string::npos) << "the slot's name is not kept";
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(dir / "drive")) {
      const std::string name = e.path().filename().string();
      if (name.find(".~") != std::string::npos || name.find("$$") != std::string::npos) beside.push_back(name);
    }
    // The message is evaluated only on failure, when the list has a first entry.
    EXPECT_TRUE(beside.empty()) << beside.size() << " files beside, the first " << beside.front();
  }
}

}  // namespace
}  // namespace rysa
