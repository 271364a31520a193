// The sample volumes' tile file and world pictures: the tiles the behaviours name carry the
// flags those behaviours need, every tile's picture exists and can be drawn as the game draws
// it, and every kind's shape table holds the frames its handler draws.
#include <gtest/gtest.h>

#include "tests/game/test_dirs.h"

#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/grl.h"
#include "game/shm.h"
#include "game/win.h"
#include "host/png_file.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "world/rinfo.h"
#include "world/rman.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

constexpr int kTiles = 600;
constexpr u16 kDefaultShape = 0x4700;
constexpr u16 kDefaultFlags = 0x4006;
constexpr u16 PASS = 0x0001, NOFLOOR = 0x0002, NOVINE = 0x0004, TOUCH = 0x0008, MSGDRAW = 0x0010,
              ANIM = 0x0020, MAPPATH = 0x0200, WATER = 0x2000, DRY = 0x4000;

struct TileRecord {
  u16 shape = kDefaultShape;
  u16 flags = kDefaultFlags;
  std::string name;
  bool listed = false;
};

fs::path drive() { return fs::path(TEST_BINARY_DIR) / "drive"; }

// The tile file as the game reads it: records of number, shape, flag toggle, name length and
// name, read field by field up to the end of the file.
std::array<TileRecord, kTiles> read_tile_file(std::vector<std::string>& problems) {
  std::array<TileRecord, kTiles> tiles{};
  std::ifstream in(drive() / "rysa.dma", std::ios::binary);
  const std::vector<u8> b{std::istreambuf_iterator<char>(in), {}};
  if (b.empty()) problems.push_back("rysa.dma is missing or empty; build the rysa_tiles target");
  size_t at = 0;
  auto word = [&](size_t i) { return u16(b[i] | b[i + 1] << 8); };
  while (at < b.size()) {
    if (b.size() - at < 7) {
      problems.push_back("a record is cut short at byte " + std::to_string(at));
      break;
    }
    const u16 number = word(at), shape = word(at + 2), toggle = word(at + 4);
    const int length = s8(b[at + 6]);
    if (length < 0 || b.size() - at - 7 < size_t(length)) {
      problems.push_back("bad name length at byte " + std::to_string(at));
      break;
    }
    if (number >= kTiles) {
      problems.push_back("tile number " + std::to_string(number) + " is outside the table");
    } else {
      TileRecord& t = tiles[number];
      if (t.listed) problems.push_back("tile " + std::to_string(number) + " is listed twice");
      t.listed = true;
      t.shape = shape;
      t.flags ^= toggle;
      t.name.assign(reinterpret_cast<const char*>(&b[at + 7]), size_t(length));
    }
    at += 7 + size_t(length);
  }
  return tiles;
}

// The file's records as stored, and the tile table the game builds from it with initinfo.
struct TileFileTest : ::testing::Test {
  std::vector<std::string> problems;
  std::array<TileRecord, kTiles> tiles = read_tile_file(problems);
  std::unique_ptr<pc::Machine> m;
  void SetUp() override {
    for (const std::string& p : problems) ADD_FAILURE() << p;
    pc::MachineConfig cfg;
    cfg.drive = drive();
    m = std::make_unique<pc::Machine>(cfg);
    initinfo();
  }
};

TEST_F(TileFileTest, RecordsAreWellFormedAndNamedForTheEditor) {
  int listed = 0;
  for (int t = 0; t < kTiles; ++t) {
    if (!tiles[t].listed) continue;
    ++listed;
    const std::string& name = tiles[t].name;
    // The editor reads at most 16 characters and upper-cases them before it compares.
    EXPECT_FALSE(name.empty()) << "tile " << t;
    EXPECT_LE(name.size(), 16u) << "tile " << t;
    for (char c : name) {
      EXPECT_FALSE(c >= 'a' && c <= 'z') << "tile " << t << " " << name;
    }
    for (int u = 0; u < t; ++u) {
      if (tiles[u].listed) {
        EXPECT_NE(tiles[u].name, name) << "tiles " << u << " and " << t;
      }
    }
    const int table = (tiles[t].shape >> 8) & 63;
    EXPECT_EQ(tiles[t].shape & 0x8000, 0) << "tile " << t;
    EXPECT_GE(table, 1) << "tile " << t;
  }
  EXPECT_GE(listed, 100);
}

// The flags each named tile must have set, and must have clear, for its behaviour.
TEST_F(TileFileTest, NamedTilesCarryTheFlagsTheirBehavioursNeed) {
  struct Need {
    int first, last;
    u16 set, clear;
    const char* why;
  };
  const Need needs[] = {
      {0, 0, PASS | NOFLOOR | NOVINE | DRY, TOUCH | MSGDRAW | ANIM | WATER, "open air"},
      {20, 23, PASS | MSGDRAW | ANIM, 0, "swamp drawn and waved by the tile routine"},
      {33, 33, ANIM, PASS, "fire pit that emits flames"},
      {45, 45, MSGDRAW, 0, "drawn with its opaque bit flipped"},
      {100, 105, MSGDRAW, 0, "overlays drawn over a neighbour"},
      {110, 110, MSGDRAW | ANIM, 0, "torch with four frames"},
      {129, 129, PASS | ANIM | NOVINE, NOFLOOR | MSGDRAW, "blinking one-way platform"},
      {138, 138, 0, PASS, "lift post, solid: she stands on it while the lift carries her"},
      {163, 163, 0, PASS, "gate bars a falling gate leaves behind"},
      {140, 140, PASS, 0, "vertical bridge"},
      {432, 432, PASS, NOFLOOR, "horizontal bridge, a one-way platform"},
      {161, 162, 0, PASS, "door halves"},
      {166, 166, PASS | TOUCH | MSGDRAW | ANIM, 0, "deadly electric fence"},
      {167, 167, 0, PASS, "breakable wall"},
      {190, 190, MSGDRAW | ANIM, PASS | MAPPATH, "map gate"},
      {321, 322, PASS | TOUCH, 0, "deadly spikes"},
      {341, 342, PASS | TOUCH, 0, "deadly thorns"},
      {351, 352, MSGDRAW | ANIM, 0, "flame jets"},
      {390, 394, PASS | TOUCH | ANIM, 0, "cycling force field"},
      {395, 395, PASS | TOUCH, ANIM, "force field that only hurts"},
      {400, 407, PASS | TOUCH | ANIM, 0, "lava"},
      {408, 419, PASS | NOFLOOR | TOUCH | ANIM | WATER, DRY, "splashing water"},
      {420, 421, PASS | ANIM | WATER, DRY, "water weed"},
  };
  for (const Need& n : needs)
    for (int t = n.first; t <= n.last; ++t) {
      SCOPED_TRACE("tile " + std::to_string(t) + ": " + n.why);
      EXPECT_TRUE(tiles[t].listed);
      EXPECT_EQ(info[t].flags & n.set, n.set);
      EXPECT_EQ(info[t].flags & n.clear, 0);
      EXPECT_STRNE(info[t].name, "");
    }
}

TEST_F(TileFileTest, BoardsHaveEveryKindOfGround) {
  auto count = [&](auto pred) {
    int n = 0;
    for (int t = 0; t < kTiles; ++t) n += tiles[t].listed && pred(info[t].flags);
    return n;
  };
  EXPECT_GE(count([](u16 f) { return !(f & PASS); }), 10) << "solid ground and walls";
  EXPECT_GE(count([](u16 f) { return (f & (PASS | NOFLOOR)) == PASS; }), 3) << "one-way platforms";
  EXPECT_GE(count([](u16 f) { return (f & (PASS | NOVINE)) == PASS; }), 3) << "vines";
  EXPECT_GE(count([](u16 f) { return (f & (PASS | WATER)) == (PASS | WATER); }), 4) << "water";
  EXPECT_GE(count([](u16 f) { return (f & MAPPATH) != 0; }), 5) << "map paths";
  EXPECT_GE(count([](u16 f) { return (f & 3) == 3 && !(f & (TOUCH | WATER)); }), 10) << "scenery";
  // Water is never dry (the bird drowns in it) and always passable (fish swim in it).
  for (int t = 0; t < kTiles; ++t) {
    if (info[t].flags & WATER) {
      EXPECT_EQ(info[t].flags & (PASS | DRY), PASS) << "tile " << t;
    }
  }
}

// The tile compiler: a record for each line, field by field, and a refusal that names the line
// for each kind of mistake, leaving no file behind.
struct TileCompilerTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = own_test_dir("mktiles_test");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "t17.txt") << "table 17\nbits 1\nflags 4\ncolor 1 1 1 1\nshape 16 1\n"
                                      "1111111111111111\nshape 8 1\n11111111\n";
  }
  // Runs the tool on a source; returns its exit status and what it printed.
  std::pair<int, std::string> run(const std::string& source, bool with_shapes) {
    std::ofstream(dir / "tiles.txt") << source;
    const fs::path tool = fs::path(TEST_BINARY_DIR) / "tools" / "mktiles";
    std::string command = tool.string() + " " + (dir / "out.dma").string() + " " +
                          (dir / "tiles.txt").string();
    if (with_shapes) command += " " + (dir / "t17.txt").string();
    command += " 2> " + (dir / "err.txt").string();
    const int raw = std::system(command.c_str());
    std::ostringstream err;
    err << std::ifstream(dir / "err.txt").rdbuf();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err.str()};
  }
  std::vector<u8> output() const {
    std::ifstream in(dir / "out.dma", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(TileCompilerTest, WritesOneRecordALineWithTheFlagToggleAgainstTheDefault) {
  ASSERT_TRUE(fs::exists(fs::path(TEST_BINARY_DIR) / "tools" / "mktiles")) << "build mktiles";
  const auto [status, errors] =
      run("# comment\n599 ROCK 17.0 NOFLOOR NOVINE DRY\n0 AIR 17.1m PASS NOFLOOR 0x4004 # x\n", true);
  ASSERT_EQ(status, 0) << errors;
  const std::vector<u8> expected = {
      0x57, 0x02, 0x00, 0x51, 0x00, 0x00, 4, 'R', 'O', 'C', 'K',  // solid: no toggle, opaque
      0x00, 0x00, 0x01, 0x11, 0x01, 0x00, 3, 'A', 'I', 'R'};       // open air, masked
  EXPECT_EQ(output(), expected);
}

TEST_F(TileCompilerTest, RefusesDamagedSources) {
  struct Case {
    const char* source;
    bool with_shapes;
    const char* message;
  };
  const Case cases[] = {
      {"600 X 17.0 -\n", false, "tiles.txt:1: tile number must be 0 to 599"},
      {"1 A 17.0 -\n1 B 17.0 -\n", false, "tiles.txt:2: tile 1 is already given on line 1"},
      {"1 A 17.0 -\n2 A 17.0 -\n", false, "tiles.txt:2: name A is already used on line 1"},
      {"1 lower 17.0 -\n", false, "tiles.txt:1: name 'lower'"},
      {"1 SEVENTEENLETTERSX 17.0 -\n", false, "name 'SEVENTEENLETTERSX'"},
      {"1 A 64.0 -\n", false, "tiles.txt:1: shape must be"},
      {"1 A 17.256 -\n", false, "shape must be"},
      {"1 A 17.0 SOLID\n", false, "tiles.txt:1: unknown flag 'SOLID'"},
      {"1 A 17.0\n", false, "tiles.txt:1: expected"},
      {"1 A 17.2 -\n", true, "tiles.txt:1: shape 17.2 of A is in no shape source"},
      {"1 A 18.0 -\n", true, "shape 18.0 of A is in no shape source"},
      {"1 A 17.1 -\n", true, "an opaque planar tile must be 16 pixels wide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    fs::remove(dir / "out.dma");
    const auto [status, errors] = run(c.source, c.with_shapes);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir / "out.dma"));
  }
}

// The tables loaded through the game's loader in one mode; fresh machine per mode.
struct TablesTest : ::testing::Test {
  std::unique_ptr<pc::Machine> m;

  void load(u8 mode, std::initializer_list<int> tables) {
    if (!m) {
      pc::MachineConfig cfg;
      cfg.drive = drive();
      ASSERT_TRUE(fs::exists(cfg.drive / "rysa1.sha")) << "build the rysa_shapes target first";
      m = std::make_unique<pc::Machine>(cfg);
      x_ourmode = mode;
      gr_init();
      shm_init("rysa1.sha");
    }
    for (int t = 0; t < kShapeTables; ++t) shm_want[t] = 0;
    for (int t : tables) shm_want[t] = 1;
    shm_do();
  }
  ~TablesTest() override {
    if (m) shm_exit();
  }
  static int count(int t) {
    const u8* d = shm_tbladdr[t];
    return d && d != LOST ? (d[0] | d[1] << 8) / 4 : 0;
  }
  static int width(int t, int i) { return shm_tbladdr[t][4 * i + 2]; }
  static int height(int t, int i) { return shm_tbladdr[t][4 * i + 3]; }
  void save_png(const std::string& name) const {
    pc::Frame f;
    m->video().render(f);
    const fs::path dir = fs::path(TEST_OUT_DIR) / "tiles_test_out";
    fs::create_directories(dir);
    host::write_png(dir / name, f);
  }
};

constexpr int kTileTables[] = {17, 18, 19, 21, 23, 42};

// Shapes each drawn tile needs beyond its own: the tile routine's extra frames.
TEST_F(TablesTest, EveryTilesPicturesExistWithTheFramesTheTileRoutineDraws) {
  std::vector<std::string> problems;
  const std::array<TileRecord, kTiles> tiles = read_tile_file(problems);
  for (const std::string& p : problems) ADD_FAILURE() << p;
  load(kModeVga, {17, 18, 19, 21, 23, 42});
  auto has = [&](int t, int index) {
    const int table = (tiles[t].shape >> 8) & 63, base = tiles[t].shape & 0xFF;
    return base + index >= 0 && base + index < count(table);
  };
  for (int t = 0; t < kTiles; ++t) {
    if (!tiles[t].listed) continue;
    SCOPED_TRACE("tile " + std::to_string(t));
    const int table = (tiles[t].shape >> 8) & 63, index = tiles[t].shape & 0xFF;
    ASSERT_TRUE(has(t, 0));
    // Drawn at multiples of 16 by the opaque fast copy, which needs a planar 16 x 16 shape.
    if ((tiles[t].shape & 0x4000) && (shm_flags[table] & kFlagPlanar)) {
      EXPECT_EQ(width(table, index), 16);
    }
    EXPECT_EQ(height(table, index), 16);
  }
  for (int t : {110, 166, 190}) {
    EXPECT_TRUE(has(t, 3)) << "tile " << t << " has four frames";
  }
  for (int t = 20; t <= 23; ++t) {
    EXPECT_TRUE(has(t, 2)) << "tile " << t << " has three frames";
  }
  for (int t : {351, 352}) {
    EXPECT_TRUE(has(t, -2)) << "tile " << t << " has two puff frames";
  }
  const int blink_table = (tiles[129].shape >> 8) & 63;
  for (int i : {8, 9, 10, 11, 12, 38}) {
    EXPECT_LT(i, count(blink_table)) << "blink shape " << i;
  }
  EXPECT_EQ(count(42), 6) << "corner pieces 1 to 5";
  // Overlays and the flipped tile: drawn with the opaque bit flipped, so the overlays are
  // stored opaque in a packed table and come out masked.
  for (int t = 100; t <= 105; ++t) {
    EXPECT_NE(tiles[t].shape & 0x4000, 0) << "tile " << t;
    EXPECT_EQ(shm_flags[(tiles[t].shape >> 8) & 63] & kFlagPlanar, 0) << "tile " << t;
  }
}

// The kinds' shape tables and how many frames their handlers draw from each.
struct KindTable {
  int table, frames;
};
constexpr KindTable kKindTables[] = {
    {3, 23},  {5, 4},   {8, 75},  {9, 8},   {10, 10}, {11, 10}, {12, 12}, {13, 1},
    {14, 45}, {15, 14}, {16, 12}, {22, 5},  {26, 4},  {28, 5},  {31, 6},  {33, 1},
    {35, 7},  {36, 5},  {37, 10}, {38, 4},  {39, 16}, {40, 8},  {43, 8},  {44, 16},
    {45, 4},  {46, 15}, {47, 8},  {49, 4},  {50, 4},  {51, 23}, {52, 7},  {57, 1},
    {58, 6},  {59, 15}, {60, 7},  {61, 4},  {62, 2},  {63, 6}};

TEST_F(TablesTest, EveryKindsShapeTableIsInTheShapeFile) {
  initobjinfo();
  for (int k = 0; k < NUM_KINDS; ++k) {
    if (kindtable[k] == 0) continue;
    SCOPED_TRACE(std::string("kind ") + kindname[k]);
    load(kModeVga, {kindtable[k]});
    EXPECT_GT(count(kindtable[k]), 0) << "table " << kindtable[k];
    bool framed = false;
    for (const KindTable& t : kKindTables) framed |= t.table == kindtable[k];
    EXPECT_TRUE(framed) << "table " << kindtable[k] << " has no frame count below";
  }
}

TEST_F(TablesTest, EveryKindsTableHoldsTheFramesItsHandlerDraws) {
  for (const KindTable& k : kKindTables) {
    load(kModeVga, {k.table});
    EXPECT_GE(count(k.table), k.frames) << "table " << k.table;
  }
}

// Every world table fits its block in every mode (the loader refuses a table that does not).
TEST_F(TablesTest, EveryWorldTableLoadsInEveryMode) {
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    m.reset();
    for (const KindTable& k : kKindTables) {
      load(mode, {k.table});
      EXPECT_GT(count(k.table), 0) << "table " << k.table << " mode " << int(mode);
    }
    for (int t : kTileTables) {
      load(mode, {t});
      EXPECT_GT(count(t), 0) << "table " << t << " mode " << int(mode);
    }
    shm_exit();
    m.reset();
  }
}

// Draws the tile tables (opaque, on the cell grid) and the sprite tables (masked, on grey) with
// the game's drawshape in each mode, and keeps the pictures in tiles_test_out/ for a look.
TEST_F(TablesTest, RendersTheWorldPictures) {
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    const std::string suffix =
        mode == kModeVga ? "_vga.png" : mode == kModeEga ? "_ega.png" : "_cga.png";
    m.reset();
    load(mode, {17, 18, 19, 23, 21, 42});
    vptype all = mainvp;
    fontcolor(&all, 7, 8);
    clearvp(&all);
    int x = 0, y = 0;
    for (int t : {17, 18, 19, 23}) {
      for (int i = 0; i < count(t); ++i) {
        drawshape(&all, s16(0x4000 | t << 8 | i), s16(x), s16(y));
        x += 16;
        if (x >= 320) x = 0, y += 16;
      }
      if (x) x = 0, y += 16;
    }
    for (int i = 0; i < count(21); ++i) {
      drawshape(&all, s16(0x4000 | 18 << 8), s16(16 * i), s16(y));
      drawshape(&all, s16(21 << 8 | i), s16(16 * i), s16(y));
    }
    for (int i = 1; i < count(42); ++i) {
      drawshape(&all, s16(0x4000 | 19 << 8 | 21), s16(128 + 16 * i), s16(y));
      drawshape(&all, s16(42 << 8 | i), s16(128 + 16 * i), s16(y));
    }
    save_png("tiles" + suffix);

    // The sprites on six sheets by table number, Rysa on the first.
    constexpr int kLastTable[] = {8, 13, 33, 40, 47, 63};
    size_t next = 0;
    for (int sheet = 1; sheet <= 6; ++sheet) {
      clearvp(&all);
      x = 0, y = 0;
      int row_height = 0;
      for (; next < std::size(kKindTables); ++next) {
        const KindTable& k = kKindTables[next];
        if (k.table == 3 || k.table == 5 || k.table == 14) continue;
        if (k.table > kLastTable[sheet - 1]) break;
        load(mode, {k.table});
        for (int i = 0; i < count(k.table); ++i) {
          const int w = width(k.table, i) * (mode == kModeCga ? 4 : 1), h = height(k.table, i);
          if (x + w > 320) x = 0, y += row_height + 1, row_height = 0;
          drawshape(&all, s16(k.table << 8 | i), s16(x), s16(y));
          x += w + 1;
          row_height = std::max(row_height, h);
        }
        x += 4;
      }
      EXPECT_LT(y + row_height, 200) << "sheet " << sheet << " fits the screen";
      save_png("sprites" + std::to_string(sheet) + suffix);
    }
  }
}

}  // namespace
}  // namespace rysa
