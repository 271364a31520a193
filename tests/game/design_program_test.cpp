// The level editor in the whole program: entered from the menu, a board painted, an object
// with a text placed, saved, left, loaded again and test-played; the saved file read back in a
// fresh run. The frames are kept in the test's output folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/gr.h"
#include "game/sound.h"
#include "host/headless.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "shell/boardfile.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "tests/game/board_reader.h"
#include "tests/game/test_dirs.h"
#include "world/rinfo.h"
#include "world/rman.h"

namespace rysa::test {
namespace {

namespace fs = std::filesystem;
namespace bf = boardfile;

constexpr u16 kBrick = 34;

// A host script written as a sequence of steps about half a second apart.
struct Script {
  double t = 1.0;
  std::ostringstream text;
  Script& at(double seconds, const std::string& event) {
    t = seconds;
    text << "at " << t << "s " << event << "\n";
    return *this;
  }
  Script& then(const std::string& event, double gap = 0.5) { return at(t + gap, event); }
  Script& press(const char* key) { return then(std::string("key press ") + key); }
  // Typing takes up to four key events 20 ms apart a character; the next step waits for it.
  Script& type(const char* s) {
    then(std::string("type \"") + s + "\"");
    t += 0.1 * double(std::string(s).size());
    return *this;
  }
  Script& ctrl(const char* key) {
    then("key down LeftCtrl");
    then(std::string("key press ") + key, 0.05);
    return then("key up LeftCtrl", 0.1);
  }
  Script& frame(const char* name) { return then(std::string("frame ") + name, 0.3); }
};

// Runs volume 1 on the drive in dir with the script after the set-up answers; `look` runs at
// virtual time look_at seconds, inside the program.
int run(const fs::path& dir, const std::string& script, double look_at = 0, std::function<void()> look = {}) {
  default_vgapal(vgapal);
  vocflag = musicflag = 1;
  host::HeadlessHost host(host::parse_script("at 1s type \"nnkv\"\n" + script), dir);
  pc::MachineConfig config;
  config.drive = dir / "drive";
  config.host = &host;
  pc::Machine machine(config);
  host.start(machine);
  if (look) machine.scheduler().at(pc::ticks_from_ms(std::uint64_t(look_at * 1000)), look);
  const int status = pc::run_program(machine, &rysa::main, {pgmname});
  host.finish(machine);
  return status;
}

// The board being played: its cells and objects.
struct Playing {
  std::vector<u16> tiles;  // column by column
  std::vector<Board::Object> objects;
  std::string level;
  s16 kind = -1;
};

// The menu's board and the program's drive, a copy of the built one.
fs::path fresh_drive(const char* name) {
  const fs::path dir = own_test_dir(name);
  fs::remove_all(dir);
  fs::create_directories(dir / "drive");
  fs::copy(fs::path(TEST_BINARY_DIR) / "drive", dir / "drive", fs::copy_options::recursive);
  return dir;
}

TEST(EditorProgram, EditSaveLeaveLoadAndPlay) {
  const fs::path dir = fresh_drive("editor_program");
  const Board menu_board = read_board(dir / "drive" / introboard);

  Script s;
  s.at(8, "frame menu.png").ctrl("D").frame("editor.png");
  // The cursor starts on the player's cell (c, r): a brick there by name, one beside it with
  // Space, and two below that in paint mode.
  s.press("Enter").type("brick\\r").press("Right").press("Space");
  s.press("Tab").press("Down").press("Down").press("Tab").press("Up").press("Up");
  // A text at (c + 2, r), in colours 14 on 1.
  s.press("Right").press("O").frame("objmenu.png").press("A");
  s.type("text8\\r").type("\\r").type("14\\r").type("1\\r").type("\\r").type("HELLO\\r");
  s.frame("edited.png");
  s.press("S").type("mine.ry1\\r").frame("saved.png").press("Escape").frame("left.png");
  // Back in, the board cleared, then loaded by name and test-played.
  s.ctrl("D").press("Z").type("y\\r").frame("cleared.png");
  s.press("L").type("mine.ry1\\r").frame("loaded.png").press("Escape");
  s.ctrl("T").then("frame play.png", 2.0);
  const double play_at = s.t;
  s.press("Escape").press("Y");
  s.then("key press Escape", 2.0).then("stop 99", 10.0);
  Playing playing;
  auto look = [&playing] {
    for (const auto& column : bd)
      for (u16 cell : column) playing.tiles.push_back(u16(cell & CELL_TILE));
    for (s16 o = 1; o < numobjs; ++o)
      playing.objects.push_back({objs[o].kind, objs[o].x, objs[o].y, objs[o].text ? objs[o].text : ""});
    playing.level = curlevel;
    playing.kind = objs[0].kind;
  };
  EXPECT_EQ(run(dir, s.text.str(), play_at, look), 0) << "the program did not end through the menu";

  const Board saved = read_board(dir / "drive" / "mine.ry1");
  ASSERT_EQ(saved.tiles.size(), menu_board.tiles.size());
  std::vector<std::pair<int, int>> changed;
  for (int x = 0; x < bf::kColumns; ++x)
    for (int y = 0; y < bf::kRows; ++y)
      if (saved.tile(x, y) != menu_board.tile(x, y)) changed.emplace_back(x, y);
  ASSERT_EQ(changed.size(), 4u) << "frames in " << dir;
  const auto [c, r] = changed.front();
  const std::vector<std::pair<int, int>> painted = {{c, r}, {c + 1, r}, {c + 1, r + 1}, {c + 1, r + 2}};
  EXPECT_EQ(changed, painted);
  for (auto [x, y] : painted) EXPECT_EQ(saved.tile(x, y), kBrick);

  ASSERT_EQ(saved.objects.size(), menu_board.objects.size() + 1);
  const Board::Object& text = saved.objects.back();
  EXPECT_EQ(text.kind, TEXT8);
  EXPECT_EQ(text.x, 16 * (c + 2));
  EXPECT_EQ(text.y, 16 * r);
  EXPECT_EQ(text.text, "HELLO");
  for (std::size_t i = 0; i < menu_board.objects.size(); ++i) {
    EXPECT_EQ(saved.objects[i].kind, menu_board.objects[i].kind) << i;
    EXPECT_EQ(saved.objects[i].text, menu_board.objects[i].text) << i;
  }

  // The test play plays the board as the editor left it: its cells, and its objects in their
  // places (a board that animates changes some tiles; the painted bricks do not).
  ASSERT_EQ(playing.tiles.size(), saved.tiles.size()) << "no test play seen; frames in " << dir;
  EXPECT_EQ(playing.level, "") << "the test play has no board file of its own";
  EXPECT_EQ(playing.kind, PLAYER);
  for (auto [x, y] : painted) EXPECT_EQ(playing.tiles[std::size_t(x * bf::kRows + y)], kBrick) << x << ", " << y;
  int same = 0;
  for (std::size_t i = 0; i < saved.tiles.size(); ++i) same += playing.tiles[i] == saved.tiles[i];
  EXPECT_GT(same, int(saved.tiles.size()) * 99 / 100) << "another board plays";
  int texts = 0;
  for (const Board::Object& o : playing.objects)
    texts += o.kind == TEXT8 && o.x == text.x && o.y == text.y && o.text == "HELLO";
  EXPECT_EQ(texts, 1) << "the placed text is not in play";

  // A fresh run on a fresh drive loads it and saves it again unchanged.
  const fs::path fresh = fresh_drive("editor_program_again");
  fs::copy_file(dir / "drive" / "mine.ry1", fresh / "drive" / "mine.ry1");
  Script again;
  again.at(8, "frame menu.png").ctrl("D");
  again.press("L").type("mine.ry1\\r").frame("fresh.png").press("S").type("copy.ry1\\r");
  again.press("Escape").then("key press Escape", 1.0).then("stop 99", 10.0);
  EXPECT_EQ(run(fresh, again.text.str()), 0);
  const Board copy = read_board(fresh / "drive" / "copy.ry1");
  EXPECT_EQ(copy.tiles, saved.tiles);
  ASSERT_EQ(copy.objects.size(), saved.objects.size());
  for (std::size_t i = 0; i < copy.objects.size(); ++i) {
    EXPECT_EQ(copy.objects[i].kind, saved.objects[i].kind) << i;
    EXPECT_EQ(copy.objects[i].x, saved.objects[i].x) << i;
    EXPECT_EQ(copy.objects[i].y, saved.objects[i].y) << i;
    EXPECT_EQ(copy.objects[i].text, saved.objects[i].text) << i;
  }
}

}  // namespace
}  // namespace rysa::test
