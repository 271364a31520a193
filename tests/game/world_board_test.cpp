// The board cells, the tile information table read from the tile file, and the state flags.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "game/build.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "shell/verdan.h"
#include "world/rinfo.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

// One tile-file record, little-endian, as the tile tool writes it.
void add_record(Bytes& file, u16 tile, u16 shape, u16 toggle, const std::string& name,
                int length = -1) {
  // A negative length stands for the real size of the name. Passing another value lets the length
  // byte disagree with the bytes that follow: length 10 with the name "ab" promises eight bytes
  // that never come.
  const int n = length < 0 ? static_cast<int>(name.size()) : length;
  // Low byte first, so 0x4123 goes out as 0x23, 0x41. Three words and the length byte make a
  // header of 7 bytes, and the name follows without a terminator.
  for (u16 v : {tile, shape, toggle}) {
    file.push_back(static_cast<u8>(v & 0xFF));
    file.push_back(static_cast<u8>(v >> 8));
  }
  file.push_back(static_cast<u8>(n));
  file.insert(file.end(), name.begin(), name.end());
}

// Gives each test its own temporary directory as the machine's drive, so initinfo finds a tile
// file only when the test has written one.
class WorldBoard : public ::testing::Test {
 protected:
  WorldBoard() {
    std::string pattern = (fs::temp_directory_path() / "world_board_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and the path is taken from it afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    drive_ = pattern;
    pc::MachineConfig cfg;
    cfg.drive = drive_;
    machine_ = std::make_unique<pc::Machine>(cfg);
  }
  ~WorldBoard() override {
    // The machine works on this directory, so it is destroyed before the directory is removed.
    machine_.reset();
    fs::remove_all(drive_);
  }
  // Opening the stream truncates the file, so a second call replaces the first contents. The
  // stream closes on return, which puts the bytes on disk before initinfo reads them.
  void write_tile_file(const Bytes& bytes) {
    std::ofstream out(drive_ / "rysa.dma", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  fs::path drive_;
  std::unique_ptr<pc::Machine> machine_;
};

void expect_default(s16 tile) {
  SCOPED_TRACE(tile);
  EXPECT_EQ(info[tile].shape, 0x4700);
  EXPECT_EQ(info[tile].flags, 0x4006);
  ASSERT_NE(info[tile].name, nullptr);
  EXPECT_STREQ(info[tile].name, "");
}

TEST_F(WorldBoard, WithoutTileFileEveryTileIsSolidDryAndNameless) {
  // A leftover entry shows that initinfo resets the table itself and does not rely on it being
  // fresh.
  info[5] = {1, 2, "stale"};
  initinfo();
  for (s16 t = 0; t < NUM_TILES; ++t) expect_default(t);
}

TEST_F(WorldBoard, TileFileRecordsReplaceShapeAndNameAndToggleFlags) {
  Bytes file;
  add_record(file, 0, 0x0100, 0x0001, "air");        // 0x4007: open air
  add_record(file, 129, 0x0101, 0x0003, "ledge");    // 0x4005: one-way platform
  // The toggle word is XORed into the default flags: 0x4006 ^ 0x2005 = 0x6003, and the second
  // record brings 0x4006 back. Shape and name are simply replaced, so the later record wins.
  add_record(file, 7, 0x0102, 0x2005, "first");      // toggled twice: back to the default flags
  add_record(file, 7, 0x0103, 0x2005, "second");
  // 127 is the longest name a signed length byte can hold, and 599 is the last tile of the table.
  add_record(file, 599, 0x4123, 0x0000, std::string(127, 'z'));
  // An empty name is still a full record: the shape changes and the name takes a memory block of
  // its own, which the block count at the end includes.
  add_record(file, 8, 0x0104, 0x0000, "");
  write_tile_file(file);
  initinfo();

  struct Want {
    s16 tile;
    s16 shape;
    u16 flags;
    std::string name;
  };
  const Want wants[] = {
      {0, 0x0100, 0x4007, "air"},
      {129, 0x0101, 0x4005, "ledge"},
      {7, 0x0103, 0x4006, "second"},
      {599, 0x4123, 0x4006, std::string(127, 'z')},
      {8, 0x0104, 0x4006, ""},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.tile);
    EXPECT_EQ(info[w.tile].shape, w.shape);
    EXPECT_EQ(info[w.tile].flags, w.flags);
    EXPECT_EQ(std::string(info[w.tile].name), w.name);
  }
  // The neighbours of the first and last tiles written must keep their defaults.
  expect_default(1);
  expect_default(598);
  // One block per name held: the first name of tile 7 went back when the second replaced it.
  EXPECT_EQ(machine_->dos().holdings().blocks.size(), std::size(wants));
}

// Records that would land outside the table, or that run past the end of the file, are
// dropped; the table keeps what the records before them gave it. A record beyond the table is
// skipped whole, so the records after it still count; a negative name length ends the file.
TEST_F(WorldBoard, DamagedTileFileRecordsAreDroppedNotStored) {
  struct Case {
    const char* what;
    Bytes tail;
    // Set for tails that are cut short. They must be the last bytes of the file, because a
    // following record would supply the bytes they lack.
    bool at_end;
    bool later_record_read;
  };
  Bytes beyond_table, beyond_masked, negative_length, cut_header, cut_name;
  add_record(beyond_table, 600, 0x1111, 0x0001, "far");
  // Masked to its low 14 bits this is 16383, so the number lies beyond the table with or without
  // the mask.
  add_record(beyond_masked, 0xFFFF, 0x1111, 0x0001, "far");
  // 0x80 reads as -128 in a signed byte.
  add_record(negative_length, 3, 0x1111, 0x0001, "", 0x80);
  add_record(cut_header, 3, 0x1111, 0x0001, "");
  // Five of the seven header bytes remain, which cuts the record in the middle of its toggle word.
  cut_header.resize(5);
  add_record(cut_name, 3, 0x1111, 0x0001, "ab", 10);
  const Case cases[] = {
      {"tile 600", beyond_table, false, true},
      {"tile 65535", beyond_masked, false, true},
      {"negative name length", negative_length, false, false},
      {"record cut in its header", cut_header, true, false},
      {"name running past the end", cut_name, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file;
    add_record(file, 1, 0x0200, 0x0001, "before");
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    if (!c.at_end) add_record(file, 2, 0x0201, 0x0003, "after");
    write_tile_file(file);
    // Run again for each case, so the table must return to its defaults each time, or tile 2 from
    // an earlier case would still show.
    initinfo();
    EXPECT_EQ(info[1].flags, 0x4007);
    EXPECT_STREQ(info[1].name, "before");
    expect_default(3);
    if (c.later_record_read) {
      EXPECT_EQ(info[2].flags, 0x4005);
    } else {
      expect_default(2);
    }
  }
}

TEST_F(WorldBoard, TileLookupsMaskTheMarksAndBoundTheTileNumber) {
  initinfo();
  info[5] = {0x0105, 0x4001, "five"};
  EXPECT_EQ(tileinfo(0xC005).shape, 0x0105);
  EXPECT_EQ(tileflags(0x4005), 0x4001);
  // Without the two top bits, 0x8258 is 600, the first number past the table, and the other cells
  // are 600 or 16383. Lookups for them answer with the default record.
  for (u16 cell : {u16{600}, u16{0x3FFF}, u16{0xFFFF}, u16{0x8258}}) {
    SCOPED_TRACE(cell);
    EXPECT_EQ(tileinfo(cell).shape, 0x4700);
    EXPECT_EQ(tileflags(cell), 0x4006);
  }
}

TEST_F(WorldBoard, SetboardStoresOnlyOnTheBoardAndReturnsTheValue) {
  struct Case {
    s16 x, y;
    bool stored;
  };
  const Case cases[] = {{0, 0, true},    {127, 63, true},  {128, 0, false},  {0, -1, false},
                        {-1, 0, false},  {0, 64, false},   {-32768, 5, false}, {5, 32767, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // A known value in every cell makes a stray write visible wherever on the board it lands.
    for (auto& column : bd) {
      for (u16& cell : column) cell = 0x1234;
    }
    EXPECT_EQ(setboard(c.x, c.y, 0xC042), 0xC042);
    int changed = 0;
    for (auto& column : bd) {
      for (u16 cell : column) changed += cell != 0x1234;
    }
    EXPECT_EQ(changed, c.stored ? 1 : 0);
    if (c.stored) {
      EXPECT_EQ(bd[c.x][c.y], 0xC042);
    }
    // Reading off the board gives 0, although setboard returned the value it was asked to store.
    EXPECT_EQ(getboard(c.x, c.y), c.stored ? 0xC042 : 0);
  }
}

TEST_F(WorldBoard, CellsAreStoredColumnByColumn) {
  initboard();
  setboard(2, 3, 77);
  EXPECT_EQ(*(&bd[0][0] + 2 * 64 + 3), 77);
}

TEST_F(WorldBoard, ModboardMarksBothPagesOnlyOnTheBoard) {
  initboard();
  setboard(10, 20, 5);
  modboard(10, 20);
  modboard(128, 20);
  modboard(10, -1);
  EXPECT_EQ(bd[10][20], 0xC005);
  // Only the tile bits are compared, since initboard may already have put redraw marks on the
  // cell.
  EXPECT_EQ(bd[127][20] & CELL_TILE, 0);
}

// The Sound Blaster build writes every new tile number with both redraw marks.
TEST_F(WorldBoard, InitboardAndTileWritesFollowTheBuild) {
  vptype vp;
  vp.originx = 320;
  vp.originy = 48;
  vptype* const saved = gamevp;
  gamevp = &vp;
  bd[40][40] = 0x0123;
  initboard();
  // vp is local to this test, so the global pointer goes back as soon as initboard has reset the
  // origin.
  gamevp = saved;
  const u16 blank = build.board_writes_mark_cells ? 0xC000 : 0;
  EXPECT_EQ(bd[0][0], blank);
  EXPECT_EQ(bd[40][40], blank);
  EXPECT_EQ(bd[127][63], blank);
  EXPECT_EQ(vp.originx, 0);
  EXPECT_EQ(vp.originy, 0);

  puttile(3, 4, 167);
  EXPECT_EQ(bd[3][4], build.board_writes_mark_cells ? 0xC0A7 : 167);
  // Off the board: nothing is written, not even into a neighbouring column.
  const std::vector<u16> before(&bd[0][0], &bd[0][0] + BOARD_XS * BOARD_YS);
  // With 64 rows to a column, (0, 64) would land on bd[1][0] and (1, -1) on bd[0][63] if only the
  // combined offset were checked.
  for (auto [x, y] : {std::pair{0, 64}, {1, -1}, {128, 4}, {-1, 0}, {127, 64}}) puttile(s16(x), s16(y), 99);
  EXPECT_EQ(std::vector<u16>(&bd[0][0], &bd[0][0] + BOARD_XS * BOARD_YS), before);
}

TEST_F(WorldBoard, StateFlagWordsPerPlayerState) {
  initinfo();
  const s16 want[NUM_STATES] = {ST_THROW, 0, ST_THROW, 0, ST_SAFE, ST_SAFE};
  for (s16 s = 0; s < NUM_STATES; ++s) {
    EXPECT_EQ(stateinfo[s], want[s]) << s;
    EXPECT_EQ(statflags(s), want[s]) << s;
  }
  EXPECT_EQ(stateinfo[0], 1);
  EXPECT_EQ(stateinfo[4], 2);
  // States outside 0 to 5 have no flags.
  for (s16 s : {s16{-1}, s16{6}, s16{32767}}) EXPECT_EQ(statflags(s), 0) << s;
}

}  // namespace
}  // namespace rysa
