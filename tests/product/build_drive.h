// The build's drive folder, as the tests read it: what the build made there for the programs to
// read, beside what programs run on it wrote there themselves.
#pragma once
#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace product::test {

// The names the volumes, the launcher and the drive write, in any case.
inline constexpr const char* kWrittenByThePrograms[] = {
    "*.cfg",        // a volume's configuration and high scores
    "ry[123]save*", // saved games and their copies of the level's board
    "temp",         // the board of the level being played
    "temp.mac",     // a macro recorded in play
    "screen*.raw",  // screen captures and their palettes
    "screen*.map",
    "rvfileb.bat",  // the launcher's chain batch file
    "prn.out",      // the printer
    "*.$$?",        // side files of saves cut short
    "*.~*",         // new files of the drive cut short
};

inline bool written_by_the_programs(const std::string& name) {
  return std::any_of(std::begin(kWrittenByThePrograms), std::end(kWrittenByThePrograms),
                     [&](const char* pattern) { return ::fnmatch(pattern, name.c_str(), FNM_CASEFOLD) == 0; });
}

// The names of the files the build made in its drive folder for the programs to read.
inline std::vector<std::string> files_the_programs_read() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(RYSA_BUILD_DRIVE)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && !written_by_the_programs(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace product::test
