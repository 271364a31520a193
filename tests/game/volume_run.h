// Helpers for checking a volume: the lines of one of its texts, and a new game started from
// the menu by the whole program on a copy of the built drive.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/sound.h"
#include "host/headless.h"
#include "host/png_file.h"
#include "shell/rvol.h"
#include "shell/verdan.h"

namespace rysa::test {

// The lines of a text in the message format; every line must end with CR.
inline std::vector<std::string> lines_of(const char* text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r') {
      lines.push_back(line);
      line.clear();
    } else {
      line += *p;
    }
  }
  EXPECT_EQ(line, "") << "text not ended by CR: " << text;
  return lines;
}

// Runs the volume's program in `dir` on a copy of the built drive: no digital sound, no music,
// the keyboard and VGA; P starts a new game, whose picture is kept as dir/start.png; a
// confirmed quit goes back to the menu, which Escape leaves. Returns the exit status.
inline int run_new_game(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  fs::remove_all(dir);
  fs::create_directories(dir / "drive");
  fs::copy(fs::path(TEST_BINARY_DIR) / "drive", dir / "drive", fs::copy_options::recursive);
  default_vgapal(vgapal);
  vocflag = musicflag = 1;
  host::HeadlessConfig config;
  config.machine.drive = dir / "drive";
  config.out = dir;
  config.script =
      "at 1s type \"nnkv\"\n"
      "at 8s key press P\n"
      "at 12s frame start.png\n"
      "at 13s key press Escape\n"
      "at 14s key press Y\n"
      "at 16s key press Escape\n"
      "at 30s stop 99\n";
  return host::run_headless(&rysa::main, {pgmname}, config);
}

// Colours in the play area of a game-window picture: a drawn board has many.
inline std::size_t play_area_colours(const pc::Frame& frame) {
  std::set<u32> colours;
  for (int y = 24; y < 168; ++y)
    for (int x = 88; x < 304; ++x) colours.insert(frame.at(x, y));
  return colours.size();
}

}  // namespace rysa::test
