// Board files: layout and round trips, damaged files, saved games and the slot chooser.
#include "shell/verdan_board.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "game/build.h"
#include "game/config.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/shm.h"
#include "game/win.h"
#include "host/png_file.h"
#include "pc/api.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_cfg.h"
#include "shell/boardfile.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/refresh.h"
#include "world/rplayer.h"
#include "tests/drive_shim.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

// A board with a pattern of tiles and marks, Rysa and a player record worth keeping.
void make_board(int salt);

// Each test gets its own drive folder and a freshly booted machine. The game keeps its state in
// globals, so boot() and the destructor both drop the objects and the shape tables before the
// machine goes, and boot() sets the globals again for the next one.
class BoardFile : public ::testing::Test {
 protected:
  BoardFile() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
    // and holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "boardfile_test_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    drive_ = pattern;
    fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / "rysa1.sha", drive_ / "rysa1.sha");
    boot({});
  }
  ~BoardFile() override {
    zapobjs();
    shm_exit();
    machine_.reset();
    fs::remove_all(drive_);
  }

  // A fresh machine on the drive (with cfg's limits), the game library and an empty board.
  void boot(pc::MachineConfig cfg) {
    // The constructor's call finds no machine and skips this. A later boot() has to release
    // objects and tables while the old machine still exists.
    if (machine_) {
      zapobjs();
      shm_exit();
      machine_.reset();
    }
    // The drive is set here whatever the caller passed, so a caller fills in only limits such as
    // drive_free or sharing_wait. Files already in the folder survive a reboot.
    cfg.drive = drive_;
    machine_ = std::make_unique<pc::Machine>(cfg);
    x_ourmode = kModeVga;
    gr_init();
    shm_init("rysa1.sha");
    initinfo();
    initobjinfo();
    initboard();
    initobjs();
    path[0] = 0;
    std::strcpy(tempname, "temp");
    // Slot names are cleared on every boot, so a test that reboots and still needs a used slot's
    // name has to call loadcfg() afterwards.
    for (auto& name : savename) name[0] = 0;
    defwin(&ourwin, 0, 0, 19, 10, 4, 5, 1);
    // Both pointers lead into ourwin, so defwin has to fill it in first.
    cmdvp = &ourwin.upper;
    gamevp = &ourwin.inner;
  }
  // Restarts with a drive that takes only `bytes` more.
  void fill_drive_but(std::uint64_t bytes) {
    // This is a full boot: the board, the objects and the slot names are gone afterwards, and
    // callers build them again. put() writes to the folder directly and not through the machine.
    pc::MachineConfig cfg;
    cfg.drive_free = bytes;
    boot(cfg);
  }

  // A missing file gives an empty result and no error, so exists() is needed to tell it from an
  // empty one.
  Bytes get(const std::string& name) {
    std::ifstream in(drive_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void put(const std::string& name, const Bytes& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before the game opens it.
    std::ofstream(drive_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  bool exists(const std::string& name) { return fs::exists(drive_ / name); }
  // A fresh drive whose slot 2 holds an earlier save named "OLD", and a temporary board: the
  // player is inside a level.
  void slot_saved_inside_a_level() {
    // boot() comes before the folder is emptied because shm_init needs rysa1.sha on the drive. The
    // machine then goes on using the same path with new contents.
    boot({});
    fs::remove_all(drive_);
    fs::create_directories(drive_);
    fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / "rysa1.sha", drive_ / "rysa1.sha");
    put("ry1save.2", {1, 2, 3});
    put("ry1savem.2", {4, 5});
    std::strcpy(savename[2], "OLD");
    // The name must be in savename before savecfg() so that the configuration file holds "OLD" as
    // well.
    savecfg();
    // Salt 8 gives the temporary board other contents than the salt 9 board that the tests save
    // afterwards, so the two cannot be mistaken for each other.
    make_board(8);
    saveboard(tempname);
  }

  // Runs body as a program; the exit code that rexit shows, or nullopt when body returns.
  std::optional<int> exit_code_of(std::function<void()> body) {
    // The function handed to run_program captures nothing, so body reaches it through this static.
    static std::function<void()> current;
    current = std::move(body);
    const int status =
        pc::run_program(*machine_, [](int, char**) { current(); return 0; }, {"boardtest"});
    // Status 0 is what the lambda returns after body came back. Any other status means the program
    // ended early, and the code is then read off the screen.
    if (status == 0) return std::nullopt;
    // A segment times 16 is its address. The text is 80 cells of two bytes, the character first,
    // so row 4 starts at byte 4 * 160 = 640 and column c is at 640 + 2c.
    const u32 base = u32(pc::con_info().segment) << 4;
    std::string row;
    for (int c = 0; c < 80; ++c) row += char(machine_->video().text_byte(base + u32(4 * 160 + c * 2)));
    const std::size_t at = row.find("code:  ");
    // The result -1 stands for a program that ended without showing a code, which keeps it apart
    // from nullopt.
    if (at == std::string::npos) return -1;
    // The label "code:  " is 7 characters long. A '<' in front of the number is stepped over, and
    // atoi stops at the first character that is not a digit.
    std::size_t digits = at + 7;
    if (row[digits] == '<') ++digits;
    return std::atoi(row.c_str() + digits);
  }

  // Keys typed ahead into the BIOS buffer.
  void type(const std::vector<pc::Key>& keys) {
    for (pc::Key k : keys) {
      // Each press and release is followed by 5 ms of machine time, so the events arrive one after
      // the other and not all in one instant.
      machine_->keyboard().host_key(k, true);
      machine_->idle(pc::ticks_from_ms(5));
      machine_->keyboard().host_key(k, false);
      machine_->idle(pc::ticks_from_ms(5));
    }
  }
  void type(const std::string& text) {
    for (char c : text)
      for (auto [k, down] : pc::keys_for_char(c)) {
        // One character can take several key events, and each carries its own up or down state, so
        // they are passed on in the order given.
        machine_->keyboard().host_key(k, down);
        machine_->idle(pc::ticks_from_ms(5));
      }
  }
  // Moves the chooser's cursor from wherever it was left to slot s, then presses Enter.
  void choose(int slot) {
    // Five Ups reach slot 0 from any of the six slots, provided the cursor stops at the top and
    // does not wrap. Slot 5 takes 5 + 5 + 1 = 11 keys, and a two-letter name with Enter brings
    // that to 14, just within the 15 keys a PC BIOS buffer holds.
    std::vector<pc::Key> keys(5, pc::Key::Up);
    keys.insert(keys.end(), std::size_t(slot), pc::Key::Down);
    keys.push_back(pc::Key::Enter);
    type(keys);
  }

  // The host folder that serves as the machine's drive; get(), put() and exists() look into it
  // without going through the machine.
  fs::path drive_;
  std::unique_ptr<pc::Machine> machine_;
};

// A board with a pattern of tiles and marks, Rysa and a player record worth keeping.
void make_board(int salt) {
  // Tiles stay below 600, the range a load accepts, and every cell whose x + y divides by 5 gets
  // both mark bits. With salt 0, cell (1, 4) is 7 + 12 = 19 with marks, 0xC013, and cell (3, 5) is
  // 21 + 15 = 36 without.
  for (int x = 0; x < BOARD_XS; ++x)
    for (int y = 0; y < BOARD_YS; ++y)
      bd[x][y] = u16(((x * 7 + y * 3 + salt) % 600) | ((x + y) % 5 == 0 ? 0xC000 : 0));
  // zapobjs leaves one object, the player at index 0, whose record is then filled with distinct
  // values so that swapped fields show up.
  zapobjs();
  objtype& p = objs[0];
  p.kind = TINY;
  p.x = s16(100 + salt);
  p.y = -7;
  p.xd = 3;
  p.yd = -2;
  p.stat = 4;
  p.substat = 1;
  p.statcount = 9;
  p.cnt = 0x1234;
  p.modflg = 0xC000;
  p.extra = -1;
  p.hitdelay = 2;
  pl.level = 127;
  pl.health = 5;
  pl.numinv = 3;
  pl.inv[0] = INV_GEM;
  pl.inv[1] = INV_KEY;
  pl.inv[2] = INV_SHIELD;
  pl.unused = 0x5A5A;
  // This score and entryscore below need more than 16 bits, so a save that kept only the low word
  // would be noticed.
  pl.score = 70000 + salt;
  pl.hurt = 1;
  pl.entryscore = 65536;
  // The spare bytes count up from 1, so none is zero and a shifted or shortened copy differs.
  for (int i = 0; i < PL_SPARE_BYTES; ++i) pl.spare[i] = u8(i + 1);
}

void expect_same_objects(const std::vector<objtype>& want) {
  // The count is asserted first because the loop indexes objs by the size of want.
  ASSERT_EQ(numobjs, s16(want.size()));
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const objtype& a = objs[i];
    const objtype& b = want[i];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.xd, b.xd);
    EXPECT_EQ(a.yd, b.yd);
    EXPECT_EQ(a.xl, b.xl);
    EXPECT_EQ(a.yl, b.yl);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.substat, b.substat);
    EXPECT_EQ(a.statcount, b.statcount);
    EXPECT_EQ(a.cnt, b.cnt);
    EXPECT_EQ(a.modflg, b.modflg);
    EXPECT_EQ(a.extra, b.extra);
    EXPECT_EQ(a.hitdelay, b.hitdelay);
    // No text and an empty text are different states, so the null test comes before the strings
    // are compared. The pointers themselves are not compared, as a loaded text lies elsewhere.
    EXPECT_EQ(a.text == nullptr, b.text == nullptr);
    if (a.text && b.text) {
      EXPECT_STREQ(a.text, b.text);
    }
  }
}

// The copy is shallow: text pointers are shared with objs. A test whose objects have texts takes
// the strings separately before it clears or loads anything.
std::vector<objtype> copy_objects() { return std::vector<objtype>(objs, objs + numobjs); }

TEST_F(BoardFile, PlayerOnlyBoardIs16487BytesAndReadsBackEqual) {
  make_board(0);
  const std::vector<u16> cells(&bd[0][0], &bd[0][0] + BOARD_XS * BOARD_YS);
  const pltype player = pl;
  const std::vector<objtype> objects = copy_objects();
  saveboard("one.ry1");

  const Bytes file = get("one.ry1");
  // Cells take 128 * 64 * 2 = 16384 bytes and the count 2, so the first 31-byte record is at 16386
  // and the player record at 16417. Its 70 bytes end the file at 16487.
  ASSERT_EQ(file.size(), 16487u);
  // Cell (3, 5) at 128 * 3 + 2 * 5, column by column, marks as they stand.
  EXPECT_EQ(boardfile::get16(file, 128 * 3 + 10), bd[3][5]);
  EXPECT_EQ(boardfile::get16(file, 16384), 1u);                    // numobjs
  EXPECT_EQ(file[16386], u8(TINY));                                 // kind
  EXPECT_EQ(boardfile::get16(file, 16386 + 3), 0xFFF9u);            // y = -7
  EXPECT_EQ(boardfile::get32(file, 16386 + 23), 0u);                // no text
  EXPECT_EQ(boardfile::get16(file, 16417 + 0), 127u);               // level
  EXPECT_EQ(boardfile::get16(file, 16417 + 10), u16(INV_SHIELD));   // inv[2]
  EXPECT_EQ(boardfile::get16(file, 16417 + 36), 0x5A5Au);           // the unnamed word
  EXPECT_EQ(boardfile::get32(file, 16417 + 38), 70000u);            // score
  EXPECT_EQ(boardfile::get32(file, 16417 + 44), 65536u);            // entryscore
  EXPECT_EQ(file[16417 + 69], 22);                                  // last spare byte

  // Cells, objects and player are wiped first, so that whatever matches below must have come from
  // the file.
  initboard();
  zapobjs();
  pl = pltype{};
  loadboard("one.ry1");
  EXPECT_STREQ(curlevel, "one.ry1");
  EXPECT_EQ(std::vector<u16>(&bd[0][0], &bd[0][0] + BOARD_XS * BOARD_YS), cells);
  expect_same_objects(objects);
  // The byte compare takes in the unused word and the spare bytes without naming them.
  EXPECT_EQ(std::memcmp(&pl, &player, sizeof pl), 0);
  saveboard("two.ry1");
  EXPECT_EQ(get("two.ry1"), file);
}

TEST_F(BoardFile, TextsFollowThePlayerRecordAndRoundTrip) {
  make_board(1);
  struct Added {
    s16 kind;
    const char* text;
  };
  // The apple without a text stands between two objects that have one, so a loader that took a
  // text for it would shift the texts after it. The list also has an empty text and one with
  // carriage returns.
  const Added added[] = {{CHECKPT, "1.ry1"}, {APPLE, nullptr}, {TEXT8, ""},
                         {TXTMSG, "7LINE ONE\r2LINE TWO\r"}, {CHECKPT, "!"}};
  for (const Added& a : added) {
    const s16 o = addobj(a.kind, 64, 48);
    ASSERT_NE(o, 0);
    // The count marks each object by its index, so index 4 must come back with 40.
    objs[o].cnt = s16(o * 10);
    if (a.text) {
      objs[o].text = static_cast<char*>(pc::dos_alloc(u32(std::strlen(a.text) + 1)));
      std::strcpy(objs[o].text, a.text);
    }
  }
  const std::vector<objtype> objects = copy_objects();
  // The strings are copied now because the load below replaces the objects, and "(none)" keeps a
  // null text apart from an empty one.
  std::vector<std::string> texts;
  for (const objtype& o : objects) texts.push_back(o.text ? o.text : "(none)");
  saveboard("texts.ry1");

  const Bytes file = get("texts.ry1");
  const std::size_t n = 6;
  std::size_t at = boardfile::board_bytes(n);
  Bytes want_tail;
  // The expected tail is built by hand: length low byte first, the characters, then a NUL that the
  // length leaves out. "1.ry1" takes 2 + 5 + 1 = 8 bytes, the empty text 3, the message 23 and "!"
  // 4. That makes 38 after 16384 + 2 + 6 * 31 + 70 = 16642.
  for (const Added& a : added) {
    if (!a.text) continue;
    const std::size_t len = std::strlen(a.text);
    want_tail.push_back(u8(len));
    want_tail.push_back(u8(len >> 8));
    want_tail.insert(want_tail.end(), a.text, a.text + len + 1);
  }
  ASSERT_EQ(file.size(), at + want_tail.size());
  EXPECT_EQ(Bytes(file.begin() + std::ptrdiff_t(at), file.end()), want_tail);
  // A text of length 0 is a length 0 and one NUL.
  EXPECT_EQ(boardfile::get32(file, 16386 + 31 * 2 + 23), 0u);  // the apple: no text
  // The word at offset 23 tells a reader whether a text follows for this object. If the empty text
  // had 0 there, its three bytes in the tail would be taken for the next object's text.
  EXPECT_NE(boardfile::get32(file, 16386 + 31 * 3 + 23), 0u);  // the empty text

  zapobjs();
  loadboard("texts.ry1");
  ASSERT_EQ(numobjs, s16(n));
  for (std::size_t i = 0; i < n; ++i)
    EXPECT_EQ(objs[i].text ? std::string(objs[i].text) : "(none)", texts[i]) << i;
  EXPECT_EQ(objs[1].kind, CHECKPT);
  EXPECT_EQ(objs[4].cnt, 40);
  // Equal files also require the word at offset 23 to come out the same, although the texts were
  // allocated anew by the load.
  saveboard("again.ry1");
  EXPECT_EQ(get("again.ry1"), file);
}

TEST_F(BoardFile, LoadingMarksTheTablesOfTilesAndKinds) {
  make_board(0);
  for (auto& column : bd)
    for (u16& cell : column) cell = 0;
  // The table number is the high byte of the shape: 0x0C03 >> 8 = 12.
  info[5].shape = 0x0C03;  // table 12
  // Tile 5 carries both mark bits here, so the load has to mask them off before it looks the tile
  // up in info.
  bd[10][10] = 0xC005;
  addobj(BAT, 0, 0);  // table 35
  saveboard("tables.ry1");
  // All marks are set beforehand, so the loop below also shows that a load clears the tables from
  // 9 up that the board does not use.
  for (int t = 0; t < kShapeTables; ++t) shm_want[t] = 1;
  loadboard("tables.ry1");
  for (int t = 9; t < kShapeTables; ++t) {
    const bool want = t == 12 || t == 14 || t == 16 || t == 35 || t == 46;
    EXPECT_EQ(shm_want[t] != 0, want) << t;
  }
  EXPECT_NE(shm_want[1], 0) << "tables 1 to 8 keep their marks";
}

TEST_F(BoardFile, MissingFileKeepsTheCellsAndResetsTheObjects) {
  make_board(2);
  addobj(APPLE, 1, 2);
  const u16 cell = bd[9][9];
  // A missing file does not end the program. The cells stay, but the apple goes, the player is
  // PLAYER and not the TINY of make_board, level 127 becomes 1, the inventory is empty, and
  // curlevel still takes the new name.
  EXPECT_EQ(exit_code_of([] { loadboard("absent.ry1"); }), std::nullopt);
  EXPECT_EQ(bd[9][9], cell);
  EXPECT_EQ(numobjs, 1);
  EXPECT_EQ(objs[0].kind, PLAYER);
  EXPECT_EQ(pl.level, 1);
  EXPECT_EQ(pl.numinv, 0);
  EXPECT_STREQ(curlevel, "absent.ry1");
}

// --- damaged and hostile files ---

Bytes player_only_file() {
  // The starting point for the damaged files: zeros except for one PLAYER record of 16 by 32 and a
  // health of 6. Each case changes one thing, so its result can be traced to that change.
  Bytes b(boardfile::board_bytes(1), 0);
  boardfile::put16(b, 16384, 1);
  b[16386] = PLAYER;
  boardfile::put16(b, 16386 + 9, 16);
  boardfile::put16(b, 16386 + 11, 32);
  boardfile::put16(b, 16417 + 2, 6);  // health
  return b;
}

// Rysa and one checkpoint whose text is "ABC".
Bytes text_file() {
  Bytes b = player_only_file();
  boardfile::put16(b, 16384, 2);
  Bytes record(31, 0);
  record[0] = CHECKPT;
  boardfile::put32(record, 23, 1);
  // The second record goes in at 16417, ahead of the player record, which moves up by 31 bytes to
  // 16448.
  b.insert(b.begin() + 16386 + 31, record.begin(), record.end());
  // These six bytes are the whole text section, so the cases count from the end: size - 6 is the
  // length word, and taking 5 bytes off leaves half of it.
  for (u8 c : {u8(3), u8(0), u8('A'), u8('B'), u8('C'), u8(0)}) b.push_back(c);
  return b;
}

struct Hostile {
  const char* name;
  std::function<Bytes()> file;
  std::optional<int> exit;                 // the error exit, if one is taken
  // Run only for cases without an exit code, since an error exit leaves no loaded board to look
  // at.
  std::function<void()> check = nullptr;   // the state after a load that goes on
};

TEST_F(BoardFile, HostileFilesAreRefusedOrMadeSafe) {
  // The code tells where the load stopped: 1 for no cells, 2 for no usable count, 3 for no object
  // bytes, 4 for no player bytes. A part that is merely short does not stop it. Count 200 uses up
  // the 101 bytes left as records, so the player record is what is missing, while a player record
  // of 5 bytes loads.
  const Hostile cases[] = {
      {"empty file", [] { return Bytes(); }, 1},
      {"cells only", [] { return Bytes(16384, 0); }, 2},
      {"count cut in half", [] { return Bytes(16385, 0); }, 2},
      {"no objects", [] { Bytes b = player_only_file(); b.erase(b.begin() + 16386, b.end()); return b; }, 3},
      {"no player record", [] { Bytes b = player_only_file(); b.erase(b.begin() + 16417, b.end()); return b; }, 4},
      {"count 0", [] { Bytes b = player_only_file(); boardfile::put16(b, 16384, 0); return b; }, 2},
      {"count 257", [] { Bytes b = player_only_file(); boardfile::put16(b, 16384, 257); return b; }, 2},
      {"count 65535", [] { Bytes b = player_only_file(); boardfile::put16(b, 16384, 0xFFFF); return b; }, 2},
      {"count beyond the records", [] { Bytes b = player_only_file(); boardfile::put16(b, 16384, 200); return b; }, 4},
      {"player record cut", [] { Bytes b = player_only_file(); b.erase(b.begin() + 16417 + 5, b.end()); return b; },
       std::nullopt, [] { EXPECT_EQ(numobjs, 1); }},
      {"tiles of 600 and above",
       [] {
         // 600 is the first value out of range and becomes tile 0. 0xFFFF is tile 0x3FFF with both
         // marks: the tile becomes 0 and the marks stay, giving 0xC000. 599 with one mark is left
         // alone.
         Bytes b = player_only_file();
         boardfile::put16(b, boardfile::cell_offset(1, 1), 600);
         boardfile::put16(b, boardfile::cell_offset(2, 2), 0xFFFF);
         boardfile::put16(b, boardfile::cell_offset(3, 3), 599 | 0x4000);
         return b;
       },
       std::nullopt,
       [] {
         EXPECT_EQ(bd[1][1], 0);
         EXPECT_EQ(bd[2][2], 0xC000);
         EXPECT_EQ(bd[3][3], 599 | 0x4000);
       }},
      {"kinds outside 0 to 68",
       [] {
         Bytes b = text_file();
         // An unknown kind becomes PLAYER at index 0, where the game expects Rysa, and KILLME at
         // any other index. The object keeps its text either way.
         b[16386] = u8(-5);
         b[16386 + 31] = 69;
         return b;
       },
       std::nullopt,
       [] {
         EXPECT_EQ(objs[0].kind, PLAYER);
         EXPECT_EQ(objs[1].kind, KILLME);
         ASSERT_NE(objs[1].text, nullptr);
         EXPECT_STREQ(objs[1].text, "ABC");
       }},
      {"text without its NUL",
       [] { Bytes b = text_file(); b.back() = 'X'; return b; }, std::nullopt,
       [] { EXPECT_STREQ(objs[1].text, "ABC"); }},
      {"text running past the file",
       [] { Bytes b = text_file(); boardfile::put16(b, b.size() - 6, 0xFFFF); return b; },
       std::nullopt, [] { EXPECT_STREQ(objs[1].text, "ABC"); }},
      {"text length cut", [] { Bytes b = text_file(); b.erase(b.end() - 5, b.end()); return b; },
       std::nullopt, [] { EXPECT_EQ(objs[1].text, nullptr); }},
      {"text missing", [] { Bytes b = text_file(); b.erase(b.end() - 6, b.end()); return b; },
       std::nullopt, [] { EXPECT_EQ(objs[1].text, nullptr); }},
      {"inventory count above 15",
       [] {
         Bytes b = player_only_file();
         boardfile::put16(b, 16417 + 4, 0x7FFF);
         // Item 2 is a valid one, so the count drops to 15 because of the limit and not because
         // items were thrown out. The 15 words fill offsets 6 to 35 of the player record.
         for (int i = 0; i < 15; ++i) boardfile::put16(b, 16417 + 6 + 2 * std::size_t(i), 2);
         return b;
       },
       std::nullopt, [] { EXPECT_EQ(pl.numinv, 15); }},
      {"negative inventory count",
       [] { Bytes b = player_only_file(); boardfile::put16(b, 16417 + 4, 0xFFFD); return b; },
       std::nullopt, [] { EXPECT_EQ(pl.numinv, 0); }},
      {"items outside 0 to 10",
       [] {
         Bytes b = player_only_file();
         boardfile::put16(b, 16417 + 4, 4);
         // 11 and 0xFFFF are dropped and the rest close up, so a count of 4 becomes 2 with items 3
         // and 10.
         const u16 items[] = {11, 3, 0xFFFF, 10};
         for (std::size_t i = 0; i < 4; ++i) boardfile::put16(b, 16417 + 6 + 2 * i, items[i]);
         return b;
       },
       std::nullopt,
       [] {
         ASSERT_EQ(pl.numinv, 2);
         EXPECT_EQ(pl.inv[0], 3);
         EXPECT_EQ(pl.inv[1], 10);
       }},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a cleared board, so that a check cannot pass on what the case before
    // it loaded.
    initboard();
    zapobjs();
    put("bad.ry1", c.file());
    EXPECT_EQ(exit_code_of([] { loadboard("bad.ry1"); }), c.exit);
    if (!c.exit && c.check) c.check();
    if (c.exit) {
      // rexit shut the graphics and the shape tables down: start them again.
      gr_init();
      shm_init("rysa1.sha");
    }
  }
}

// --- saved games ---

TEST_F(BoardFile, SavedGamesInEverySlotWithAndWithoutTheTemporaryBoard) {
  fs::create_directories(drive_ / "SAVES");
  // The game uses DOS paths with a backslash, while the test looks at the same files through host
  // paths. tempname holds the folder itself, so it is set along with path.
  std::strcpy(path, "SAVES\\");
  std::strcpy(tempname, "SAVES\\temp");
  for (int slot = 0; slot < 6; ++slot)
    for (bool inside_level : {false, true}) {
      SCOPED_TRACE(std::to_string(slot) + (inside_level ? " inside a level" : " on the map"));
      const std::string suffix = std::to_string(slot);
      fs::remove(drive_ / "SAVES" / ("ry1save." + suffix));
      fs::remove(drive_ / "SAVES" / ("ry1savem." + suffix));
      // A temporary board on the drive is what makes a save count as one from inside a level. The
      // file left by the round before has to go, or the map round would copy it.
      fs::remove(drive_ / "SAVES" / "temp");
      Bytes temp;
      if (inside_level) {
        // Salt 50 + slot keeps the temporary board different from the slot's own board, so a
        // mix-up of the two files is noticed.
        make_board(50 + slot);
        saveboard(tempname);
        temp = get("SAVES/temp");
      }
      make_board(slot);
      const std::vector<objtype> objects = copy_objects();
      const pltype player = pl;
      // An ordinary save of the same state serves as the reference for the slot's file.
      saveboard("expected.ry1");

      // The keys are queued before the call, because savegame() reads them itself and the test
      // cannot type while it runs.
      choose(slot);
      const std::string name = suffix + (inside_level ? "L" : "M");
      type(name + "\r");
      savegame();
      EXPECT_STREQ(savename[slot], name.c_str());
      EXPECT_EQ(get("SAVES/ry1save." + suffix), get("expected.ry1"));
      EXPECT_EQ(exists("SAVES/ry1savem." + suffix), inside_level);
      if (inside_level) {
        EXPECT_EQ(get("SAVES/ry1savem." + suffix), temp);
      }

      // Restore over another board and another temporary file.
      make_board(99);
      // Three bytes stand in for another level's temporary board. A restore replaces them when the
      // slot has a copy and leaves them alone when it has none.
      put("SAVES/temp", Bytes{1, 2, 3});
      choose(slot);
      EXPECT_EQ(loadgame(), 1);
      expect_same_objects(objects);
      EXPECT_EQ(pl.score, player.score);
      EXPECT_EQ(get("SAVES/temp"), inside_level ? temp : Bytes({1, 2, 3}));
      char slotfile[kBoardNameBytes];
      saveslotname(slotfile, s16(slot));
      EXPECT_STREQ(curlevel, slotfile);
    }
}

TEST_F(BoardFile, SaveOnTheMapKeepsAnEarlierLevelCopy) {
  make_board(7);
  saveboard(tempname);
  const Bytes temp = get("temp");
  choose(2);
  type("FIRST\r");
  savegame();
  ASSERT_TRUE(exists("ry1savem.2"));
  // The name is cleared in memory, so the one found after loadcfg() must come from the file.
  savename[2][0] = 0;
  loadcfg();
  EXPECT_STREQ(savename[2], "FIRST") << "the slot names go into the configuration file";

  // Without the temporary board the next save is one from the map. It leaves the slot's older copy
  // alone, and the restore below brings that copy back as the temporary board.
  fs::remove(drive_ / "temp");
  choose(2);
  type("\r");  // keep the name
  savegame();
  EXPECT_STREQ(savename[2], "FIRST");
  EXPECT_EQ(get("ry1savem.2"), temp);
  choose(2);
  EXPECT_EQ(loadgame(), 1);
  EXPECT_EQ(get("temp"), temp);
}

TEST_F(BoardFile, AbandonedSavesAndRestoresChangeNothing) {
  make_board(3);
  type({pc::Key::Escape});
  savegame();
  EXPECT_FALSE(exists("ry1save.0"));

  // Here Escape comes while the name is being typed, after the slot has been chosen; the letters
  // typed so far must not reach savename.
  choose(1);
  type("ABC");
  type({pc::Key::Escape});
  savegame();
  EXPECT_FALSE(exists("ry1save.1"));
  EXPECT_STREQ(savename[1], "");

  choose(1);
  type("\r");  // an empty slot keeps an empty name
  savegame();
  EXPECT_FALSE(exists("ry1save.1"));

  type({pc::Key::Escape});
  EXPECT_EQ(loadgame(), 0);
  choose(4);  // a free slot
  EXPECT_EQ(loadgame(), 0);
  // 103 is 100 + 3 from make_board(3), so neither restore has touched the board in play.
  EXPECT_EQ(objs[0].x, 103);
}

TEST_F(BoardFile, ChooserStartsOnTheSlotUsedLast) {
  choose(3);
  EXPECT_EQ(loadsavewin("TITLE", "-"), 3);
  // Enter alone returns the slot the cursor already stands on, which shows that the chooser
  // remembers it between calls. This is why choose() starts with five Ups.
  type({pc::Key::Enter});
  EXPECT_EQ(loadsavewin("TITLE", "-"), 3);
  // From slot 3, four Downs would lead to 7; the cursor stops at 5.
  type({pc::Key::Down, pc::Key::Down, pc::Key::Down, pc::Key::Down, pc::Key::Enter});
  EXPECT_EQ(loadsavewin("TITLE", "-"), 5) << "clamped at the last slot";
  type({pc::Key::Escape});
  EXPECT_EQ(loadsavewin("TITLE", "-"), -1);
}

TEST_F(BoardFile, SaveboardFailuresEndWithTheBuildsCodes) {
  make_board(0);
  // A folder of that name cannot be created as a file, nor can a file in a missing folder.
  fs::create_directories(drive_ / "taken");
  EXPECT_EQ(exit_code_of([] { saveboard("taken"); }), build.err_board_create);
  EXPECT_EQ(exit_code_of([] { saveboard("NOWHERE\\b.ry1"); }), build.err_board_create);
  EXPECT_TRUE(fs::is_directory(drive_ / "taken"));
  // An iterator equal to the default one is at its end, so this says that the folder is still
  // empty.
  EXPECT_EQ(fs::directory_iterator(drive_ / "taken"), fs::directory_iterator());
  EXPECT_FALSE(exists("taken.$$$"));
}

// A board with 100 objects, nine of them with a text.
void hundred_objects_board() {
  make_board(5);
  for (int i = 1; i < 100; ++i) {
    const s16 o = addobj(s16(i % 2 ? APPLE : TXTMSG), s16(16 * i), 64);
    // The indexes 10, 20 to 90 are the nine with a text. They are even, so each of them is a
    // TXTMSG, and 6 bytes hold "HELLO" with its NUL.
    if (i % 10 == 0) {
      objs[o].text = static_cast<char*>(pc::dos_alloc(6));
      std::strcpy(objs[o].text, "HELLO");
    }
  }
}

// A drive that fills up while a board is written: every write is checked, the program ends
// with the build's write code, and the earlier file stays as it was with nothing left beside.
TEST_F(BoardFile, FullDriveEndsTheSaveAndKeepsTheEarlierBoard) {
  hundred_objects_board();
  saveboard("whole.ry1");
  const Bytes whole = get("whole.ry1");
  const Bytes earlier = {1, 2, 3, 4};
  // 16384 + 2 + 100 * 31 + 70 = 19556 bytes, and nine texts of 8 bytes make it 19628.
  ASSERT_EQ(whole.size(), boardfile::board_bytes(100) + 9 * (2 + 5 + 1));
  // The cuts fall in every part of the file: nothing, inside the cells, right after them, in mid
  // count, after 50 records, one byte short of the player record's end, one byte into the texts,
  // and one byte short of the whole.
  const std::size_t cuts[] = {0, 100, 16384, 16385, 16386 + 31 * 50, 16386 + 31 * 100 + 69,
                              boardfile::board_bytes(100) + 1, whole.size() - 1};
  for (std::size_t room : cuts) {
    SCOPED_TRACE(room);
    fill_drive_but(room);
    // The reboot emptied the board, so it is built again; it must be the same one as above for the
    // cut to fall where intended.
    hundred_objects_board();
    put("game.ry1", earlier);
    EXPECT_EQ(exit_code_of([] { saveboard("game.ry1"); }), build.err_board_write);
    EXPECT_EQ(get("game.ry1"), earlier);
    EXPECT_FALSE(exists("game.$$$"));
  }
  // Room for exactly the whole file is enough, so the failures above come from the missing bytes
  // and not from a margin.
  fill_drive_but(whole.size());
  hundred_objects_board();
  put("game.ry1", earlier);
  EXPECT_EQ(exit_code_of([] { saveboard("game.ry1"); }), std::nullopt);
  EXPECT_EQ(get("game.ry1"), whole);
  EXPECT_FALSE(exists("game.$$$"));
}

// A saved game that cannot be written whole keeps the slot's earlier save, its copy of the
// temporary board and its name, in memory and in the configuration file.
TEST_F(BoardFile, FullDriveKeepsTheEarlierSaveAndItsName) {
  hundred_objects_board();
  saveboard("whole.ry1");
  const std::size_t board_size = get("whole.ry1").size();
  const Bytes temp(20000, 7), old_board = {1, 2, 3}, old_copy = {4, 5};
  // With no room the board itself fails at once, and with board_size - 1 on its last byte. With
  // 10000 more the board fits, but the 20000-byte temporary file does not, so the failure comes in
  // the slot's second file.
  for (std::size_t room : {std::size_t(0), board_size - 1, board_size + 10000}) {
    SCOPED_TRACE(room);
    // This lifts the limit of the round before, so that the configuration with "OLD" can be
    // written.
    boot({});
    std::strcpy(savename[2], "OLD");
    savecfg();
    const Bytes cfg = get("rysa1.cfg");
    fill_drive_but(room);
    // The reboot cleared savename, and the old name has to be back in memory for the test to see
    // whether it is kept.
    loadcfg();
    put("ry1save.2", old_board);
    put("ry1savem.2", old_copy);
    put("temp", temp);
    hundred_objects_board();
    choose(2);
    type("NEW\r");
    EXPECT_EQ(exit_code_of([] { savegame(); }), build.err_board_write);
    EXPECT_STREQ(savename[2], "OLD");
    EXPECT_EQ(get("rysa1.cfg"), cfg);
    EXPECT_EQ(get("ry1save.2"), old_board);
    EXPECT_EQ(get("ry1savem.2"), old_copy);
    EXPECT_FALSE(exists("ry1save.$$$"));
    EXPECT_FALSE(exists("ry1savem.$$$"));
  }
}

// The slot's board and copy fit on the drive but the configuration does not: the player is told
// the game was not saved, and the slot keeps its earlier board, copy and name in memory and in
// the files, so that a restart finds what the slot held.
TEST_F(BoardFile, AConfigurationThatDoesNotFitFailsTheSave) {
  hundred_objects_board();
  saveboard(tempname);
  // The slot's board and the copy of the temporary board are equally large here, so both fit and
  // only 100 bytes are left for the configuration.
  const std::size_t slot_files = 2 * get("temp").size();
  const Bytes old_board = {1, 2, 3}, old_copy = {4, 5};
  put("ry1save.2", old_board);
  put("ry1savem.2", old_copy);
  std::strcpy(savename[2], "OLD");
  savecfg();
  const Bytes cfg = get("rysa1.cfg");
  fill_drive_but(slot_files + 100);
  loadcfg();
  hundred_objects_board();
  // Emptied first, so that the message found below belongs to this save.
  botmsg[0] = 0;
  choose(2);
  type("NEW\r");
  EXPECT_EQ(exit_code_of([] { savegame(); }), std::nullopt);
  EXPECT_STREQ(savename[2], "OLD");
  EXPECT_EQ(get("rysa1.cfg"), cfg);
  EXPECT_EQ(get("ry1save.2"), old_board);
  EXPECT_EQ(get("ry1savem.2"), old_copy);
  EXPECT_STREQ(botmsg, "THE GAME WAS NOT SAVED!");
  EXPECT_FALSE(exists("rysa1.$$$"));
  EXPECT_FALSE(exists("ry1save.$$$"));
  EXPECT_FALSE(exists("ry1savem.$$$"));
}

// What the drive holds: each entry's kind and bytes, or where its link points.
std::map<std::string, std::string> drive_state(const fs::path& drive) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(drive)) {
    const fs::path p = e.path();
    std::string& what = out[p.filename().string()];
    // Links are tested first because is_directory follows them and would record a link to a folder
    // as a folder.
    if (fs::is_symlink(p)) {
      what = "link to " + fs::read_symlink(p).string();
    } else if (fs::is_directory(p)) {
      what = "folder";
    } else {
      std::ifstream in(p, std::ios::binary);
      what = "file " + std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return out;
}

struct FailedSaveCase {
  const char* what;
  // Runs before the drive's state is recorded, so the links and folders it plants are part of what
  // the save must leave alone.
  std::function<void(const fs::path& drive)> before;
  std::optional<int> exit_code;  // nullopt: the player is told the game was not saved
};

// A save over a used slot from inside a level that cannot be completed leaves the slot's
// board, its copy of the temporary board, the configuration with its name and everything else
// on the drive exactly as they were, and says so.
TEST_F(BoardFile, ASaveThatFailsLeavesTheDriveAsItWas) {
  const FailedSaveCase cases[] = {
      {"links at every side name of the configuration",
       [](const fs::path& d) {
         fs::create_symlink("/nowhere", d / "rysa1.$$$");
         // Together with rysa1.$$$ these take eleven names, so no side name is left to write the
         // new configuration under.
         for (char c = '0'; c <= '9'; ++c) fs::create_symlink("/nowhere", d / (std::string("rysa1.$$") + c));
       },
       std::nullopt},
      {"the configuration's place is a link", [](const fs::path& d) {
         fs::remove(d / "rysa1.cfg");
         fs::create_symlink("/nowhere", d / "rysa1.cfg");
       },
       std::nullopt},
      {"the copy's place is a folder", [](const fs::path& d) {
         fs::remove(d / "ry1savem.2");
         fs::create_directory(d / "ry1savem.2");
       },
       build.err_board_create},
      {"the board's place is a link", [](const fs::path& d) {
         fs::remove(d / "ry1save.2");
         fs::create_symlink("/nowhere", d / "ry1save.2");
       },
       build.err_board_create},
      {"links at every side name of the copy",
       [](const fs::path& d) {
         fs::create_symlink("/nowhere", d / "ry1savem.$$$");
         for (char c = '0'; c <= '9'; ++c) fs::create_symlink("/nowhere", d / (std::string("ry1savem.$$") + c));
       },
       build.err_board_write},
  };
  for (const FailedSaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an emptied drive, so nothing planted by the case before remains.
    slot_saved_inside_a_level();
    c.before(drive_);
    const auto before = drive_state(drive_);
    make_board(9);
    botmsg[0] = 0;
    choose(2);
    type("NEW\r");
    EXPECT_EQ(exit_code_of([] { savegame(); }), c.exit_code);
    EXPECT_EQ(drive_state(drive_), before);
    EXPECT_STREQ(savename[2], "OLD");
    if (!c.exit_code) {
      EXPECT_STREQ(botmsg, "THE GAME WAS NOT SAVED!");
    }
  }
}

// Another program writes the slot's board for longer than a save waits: nothing is changed,
// the player is told the game was not saved, and plays on.
TEST_F(BoardFile, ASaveThatAnotherProgramHoldsUpIsNotMadeAndPlayGoesOn) {
  slot_saved_inside_a_level();
  pc::MachineConfig cfg;
  // A short wait keeps the test quick; the lock below is held for the whole save, so the wait must
  // run out.
  cfg.sharing_wait = std::chrono::milliseconds(50);
  boot(cfg);
  loadcfg();
  const auto before = drive_state(drive_);
  const int other = ::open((drive_ / "ry1save.2").c_str(), O_RDWR | O_CLOEXEC);
  // An flock lock belongs to the open file and not to the process, so this second open blocks the
  // game even though both run in one process. LOCK_NB makes the test fail here rather than hang if
  // the lock cannot be had.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  make_board(9);
  botmsg[0] = 0;
  choose(2);
  type("NEW\r");
  EXPECT_EQ(exit_code_of([] { savegame(); }), std::nullopt);
  ::close(other);
  EXPECT_STREQ(botmsg, "THE GAME WAS NOT SAVED!");
  EXPECT_STREQ(savename[2], "OLD");
  EXPECT_EQ(drive_state(drive_), before);
}

// A save from inside a level whose last rename (the configuration's) fails keeps the slot's
// board, its copy and its name byte for byte, on a drive as it is and on drives that cannot
// exchange names, link a second name or lock; a second failure, in putting a file back, ends
// the game but never deletes the earlier save's board.
TEST_F(BoardFile, ASaveWhoseLastRenameFailsKeepsTheSlotOnEveryDrive) {
  // Without the shim no rename would be refused, and the cases below would test an ordinary save.
  ASSERT_TRUE(drive_shim::linked());
  for (const drive_shim::Drive& drive : drive_shim::kDrives)
    for (const bool put_back_fails : {false, true}) {
      SCOPED_TRACE(drive.what + std::string(put_back_fails ? ", putting back fails" : ""));
      slot_saved_inside_a_level();
      const auto before = drive_state(drive_);
      make_board(9);
      botmsg[0] = 0;
      choose(2);
      type("NEW\r");
      // The settings come after the slot, the snapshot and the typed keys have been prepared, so
      // they bear on the save and not on its setup.
      drive_shim::Setting refusals(drive.refusals);
      // The plain form makes only the configuration's rename fail. The longer one adds ry1save.2,
      // so that putting the slot's board back fails too.
      drive_shim::Setting failing("DRIVE_SHIM_FAIL", put_back_fails ? "rysa1.cfg,ry1save.2@2" : "rysa1.cfg");
      const std::optional<int> code = exit_code_of([] { savegame(); });
      EXPECT_STREQ(savename[2], "OLD");
      if (!put_back_fails) {
        EXPECT_EQ(code, std::nullopt);
        EXPECT_STREQ(botmsg, "THE GAME WAS NOT SAVED!");
        EXPECT_EQ(drive_state(drive_), before);
        continue;
      }
      EXPECT_EQ(code, build.err_board_create);
      int old_boards = 0;
      // The earlier board is the bytes 1, 2, 3. It is looked for under any name, since it may not
      // be back at ry1save.2; the comparison adds 1 for each match.
      for (const auto& [name, what] : drive_state(drive_)) old_boards += what == "file \x01\x02\x03";
      EXPECT_EQ(old_boards, 1) << "the earlier save's board is on the drive";
    }
}

// --- the sample boards ---

// The kinds the board sources name agree with the game's kind tables.
TEST_F(BoardFile, BoardSourceKindsMatchTheKindTables) {
  std::ifstream in(fs::path(TEST_SOURCE_DIR) / "data/boards/common/kinds.txt");
  int seen = 0;
  for (std::string word; in >> word;) {
    // A '#' standing alone as a word starts a comment, and the rest of its line is thrown away.
    if (word == "#") {
      std::getline(in, word);
      continue;
    }
    ASSERT_EQ(word, "kind");
    std::string name;
    int number = -1, xl = -1, yl = -1;
    in >> name >> number >> xl >> yl;
    // The number is checked before it is used as an index into the kind tables.
    ASSERT_TRUE(number >= 0 && number < NUM_KINDS) << name;
    EXPECT_STREQ(kindname[number], name.c_str());
    EXPECT_EQ(kindxl[number], xl) << name;
    EXPECT_EQ(kindyl[number], yl) << name;
    ++seen;
  }
  // The number of entries must match as well, or a kind missing from the text file would go
  // unnoticed.
  EXPECT_EQ(seen, NUM_KINDS);
}

struct SampleBoard {
  const char* name;
  s16 player_kind;
  s16 entry_level;  // a checkpoint with this number places Rysa
};

TEST_F(BoardFile, SampleBoardsLoadAndSaveToTheSameBytes) {
  const fs::path built = fs::path(TEST_BINARY_DIR) / "drive";
  fs::copy_file(built / "rysa.dma", drive_ / "rysa.dma");
  // boot() ran initinfo before rysa.dma was on the drive, so it is run again now that the file is
  // there.
  initinfo();
  const SampleBoard boards[] = {
      {"map.ry1", TINY, 127},     {"intro.ry1", PLAYER, 100}, {"1.ry1", PLAYER, 1},
      {"2.ry1", PLAYER, 2},       {"3.ry1", PLAYER, 3},       {"0.ry2", PLAYER, 0},
      {"intro.ry2", PLAYER, 100}, {"1.ry2", PLAYER, 1},       {"3.ry2", PLAYER, 3},
      {"9.ry2", PLAYER, 9},       {"17.ry2", PLAYER, 17},     {"map.ry3", TINY, 0},
      {"intro.ry3", PLAYER, 100}, {"1.ry3", PLAYER, 1},       {"2.ry3", PLAYER, 2},
      {"5.ry3", PLAYER, 5},       {"12.ry3", PLAYER, 12},     {"8.ry1", PLAYER, 8},
      {"9.ry1", PLAYER, 9},       {"7.ry2", PLAYER, 7},       {"8.ry2", PLAYER, 8},
      {"8.ry3", PLAYER, 8},       {"9.ry3", PLAYER, 9}};
  for (const SampleBoard& b : boards) {
    SCOPED_TRACE(b.name);
    fs::copy_file(built / b.name, drive_ / b.name, fs::copy_options::overwrite_existing);
    loadboard(b.name);
    EXPECT_EQ(objs[0].kind, b.player_kind);
    EXPECT_EQ(pl.health, 6);
    // Index 0 is Rysa's own, so 0 means that no checkpoint with this number was found.
    EXPECT_NE(findcheckpt(b.entry_level), 0);
    for (int x = 0; x < BOARD_XS; ++x)
      for (int y = 0; y < BOARD_YS; ++y)
        ASSERT_NE(tileinfo(bd[x][y]).name[0], 0) << "unnamed tile " << bd[x][y] << " at " << x << "," << y;
    // Boards, songs and macros named by checkpoints come with the volume (a song or macro
    // directive names its file after its first character).
    for (s16 o = 1; o < numobjs; ++o)
      if (objs[o].kind == CHECKPT && objs[o].text && std::strchr(objs[o].text, '.')) {
        // A leading '*', '#' or '&' is not part of the file name. strchr would also match the end
        // of an empty text, but the test for a '.' has already ruled that out.
        const char* file = objs[o].text + (std::strchr("*#&", objs[o].text[0]) ? 1 : 0);
        EXPECT_TRUE(fs::exists(built / file)) << objs[o].text;
      }
    // The tool and the game write one layout.
    saveboard("resaved");
    // Byte equality covers everything the checks above do not look at, such as the spare bytes and
    // the order of the texts.
    EXPECT_EQ(get("resaved"), get(b.name));
  }
  // The volume linked here names boards that come with it.
  EXPECT_TRUE(fs::exists(built / mapboard));
  EXPECT_TRUE(fs::exists(built / introboard));
  // The list ends at the first 0 or after ten entries, whichever comes first.
  for (int i = 0; i < 10 && demolvl[i] != 0; ++i) EXPECT_TRUE(fs::exists(built / demoboard[i]));
}

// Each volume's map, menu board and a level, drawn at full screen around Rysa (the PNG files
// go into the build folder to be looked at).
TEST_F(BoardFile, SampleBoardsAreDrawn) {
  const fs::path built = fs::path(TEST_BINARY_DIR) / "drive";
  fs::copy_file(built / "rysa.dma", drive_ / "rysa.dma");
  initinfo();
  // The view is a local variable, so gamevp has to point back into ourwin before the test returns.
  vptype view{.x = 0, .y = 0, .width = 320, .height = 200};
  gamevp = &view;
  // 20 columns across 320 pixels are 16 pixels each. The height of 200 takes 12.5 such rows, so 13
  // are drawn to cover the cut one.
  scrnxs = 20;
  scrnys = 13;
  for (const char* name : {"map.ry1", "intro.ry1", "1.ry1", "2.ry1", "0.ry2", "3.ry2", "5.ry3"}) {
    SCOPED_TRACE(name);
    fs::copy_file(built / name, drive_ / name, fs::copy_options::overwrite_existing);
    loadboard(name);
    // Rysa is placed 96 pixels from the left and 120 from the top, except near the board's left or
    // upper edge, where the origin stops at 0: an x of 50 gives 0 and not -46.
    view.originx = s16(std::max(0, objs[0].x - 96));
    view.originy = s16(std::max(0, objs[0].y - 120));
    drawboard();
    pc::Frame frame;
    machine_->video().render(frame);
    host::write_png(fs::path(TEST_OUT_DIR) / (std::string("board_") + name + ".png"), frame);
    std::set<u32> colours;
    for (std::size_t i = 0; i + 2 < frame.rgb.size(); i += 3)
      colours.insert(u32(frame.rgb[i] << 16 | frame.rgb[i + 1] << 8 | frame.rgb[i + 2]));
    // A frame that stayed blank would have a single colour; more than four shows that something
    // was drawn, and the PNG is there for the rest.
    EXPECT_GT(colours.size(), 4u);
  }
  gamevp = &ourwin.inner;
}

// Pixels of a rectangle of the control panel that differ from the panel's background.
int ink(pc::Machine& m, int x, int y, int w, int h) {
  pc::Frame frame;
  m.video().render(frame);
  auto at = [&](int px, int py) {
    const std::size_t i = 3 * std::size_t(py * frame.width + px);
    return u32(frame.rgb[i] << 16 | frame.rgb[i + 1] << 8 | frame.rgb[i + 2]);
  };
  // The background is sampled from the panel's last column, 30 pixels down, so nothing may be
  // drawn at that spot or every count would be off.
  const u32 background = at(cmdvp->x + cmdvp->width - 1, cmdvp->y + 30);
  int count = 0;
  // The rectangle is given relative to the panel, so the panel's own position is added here.
  for (int py = cmdvp->y + y; py < cmdvp->y + y + h; ++py)
    for (int px = cmdvp->x + x; px < cmdvp->x + x + w; ++px) count += at(px, py) != background;
  return count;
}

TEST_F(BoardFile, ChooserShowsSlotNamesOrTheEmptyTextAndErasesItsCursor) {
  std::strcpy(savename[1], "NAMED");
  for (const char* empty : {"<empty>", ""}) {
    SCOPED_TRACE(empty);
    // Escape ends the chooser at once but leaves its window on the panel, where the pixels can be
    // counted.
    type({pc::Key::Escape});
    ASSERT_EQ(loadsavewin("LOAD GAME", empty), -1);
    for (int slot = 0; slot < 6; ++slot) {
      // The slots are 8 pixels apart from 13 down, so slot 5 is at 53. In each row the cursor has
      // columns 1 to 6, the digit starts at 8 and the name at 20.
      const int y = 13 + 8 * slot;
      EXPECT_GT(ink(*machine_, 8, y, 6, 7), 0) << "digit of slot " << slot;
      // Slot 1 shows its name in both rounds; the others show the empty text, which draws nothing
      // when it has no characters.
      const bool shown = slot == 1 || empty[0] != 0;
      EXPECT_EQ(ink(*machine_, 20, y, 40, 7) > 0, shown) << "name of slot " << slot;
      EXPECT_EQ(ink(*machine_, 1, y, 6, 7), 0) << "cursor left at slot " << slot;
    }
    EXPECT_GT(ink(*machine_, 6, 2, 50, 7), 0) << "title";
    EXPECT_GT(ink(*machine_, 12, 71, 36, 7), 0) << "ESCAPE";
  }
}

// --- the board tool ---

class BoardTool : public ::testing::Test {
 protected:
  BoardTool() {
    std::string pattern = (fs::temp_directory_path() / "mkboard_test_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    // run() puts an include of kinds.txt at the head of every source, so the file has to lie
    // beside board.txt.
    fs::copy_file(fs::path(TEST_SOURCE_DIR) / "data/boards/common/kinds.txt", dir_ / "kinds.txt");
  }
  ~BoardTool() override { fs::remove_all(dir_); }

  // Runs the tool on a source; its exit status and what it said.
  int run(const std::string& source, std::string& said) {
    // The stream closes at the end of the statement, so the tool finds the whole source on disk.
    std::ofstream(dir_ / "board.txt") << "include kinds.txt\n" << source;
    const std::string cmd = (fs::path(TEST_BINARY_DIR) / "tools" / "mkboard").string() + " " +
                            (dir_ / "out").string() + " " + (dir_ / "board.txt").string() +
                            " 2> " + (dir_ / "said").string();
    // system() returns a wait status and not the bare exit code, so the tests only compare it with
    // 0.
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir_ / "said");
    said.assign(std::istreambuf_iterator<char>(in), {});
    return status;
  }
  Bytes output() {
    std::ifstream in(dir_ / "out", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(BoardTool, WritesTheMapObjectsPlayerAndTexts) {
  std::string said;
  // The map is 2 by 2 in the corner of a board filled with tile 3. PLAYER has a text with escapes,
  // TEXT8 an empty one and APPLE none, so all three text states are written.
  ASSERT_EQ(run("fill 3\n"
                "legend # 7   # a legend character that also starts comments\n"
                "legend . 0\n"
                "map\n#.\n.#\nend\n"
                "object PLAYER 5 -6 xd=2 modflg=0xC000 text=\"A\\\"B\\\\\\r\\x41\"\n"
                "object TEXT8 1 2 xl=24 text=\"\"\n"
                "object APPLE 0 0\n"
                "player level=127 score=70000 inv=3,10\n",
                said),
            0)
      << said;
  const Bytes b = output();
  // 16384 + 2 + 3 * 31 + 70 = 16549, then 9 bytes for the six-character text and 3 for the empty
  // one: 16561 in all.
  ASSERT_EQ(b.size(), boardfile::board_bytes(3) + (2 + 6 + 1) + (2 + 0 + 1));
  using boardfile::cell_offset;
  using boardfile::get16;
  using boardfile::get32;
  EXPECT_EQ(get16(b, cell_offset(0, 0)), 7u);
  EXPECT_EQ(get16(b, cell_offset(1, 0)), 0u);
  EXPECT_EQ(get16(b, cell_offset(1, 1)), 7u);
  EXPECT_EQ(get16(b, cell_offset(2, 0)), 3u) << "short rows are filled";
  EXPECT_EQ(get16(b, cell_offset(0, 2)), 3u) << "missing rows are filled";
  EXPECT_EQ(get16(b, 16384), 3u);
  const std::size_t o0 = 16386, o1 = o0 + 31, o2 = o1 + 31, p = o2 + 31;
  EXPECT_EQ(b[o0], PLAYER);
  EXPECT_EQ(get16(b, o0 + 1), 5u);
  EXPECT_EQ(get16(b, o0 + 3), 0xFFFAu);
  EXPECT_EQ(get16(b, o0 + 5), 2u);
  EXPECT_EQ(get16(b, o0 + 9), 16u) << "the kind's width";
  EXPECT_EQ(get16(b, o0 + 11), 32u);
  EXPECT_EQ(get16(b, o0 + 21), 0xC000u);
  EXPECT_NE(get32(b, o0 + 23), 0u);
  // The xl=24 in the source takes the place of the width from the kind.
  EXPECT_EQ(get16(b, o1 + 9), 24u);
  EXPECT_NE(get32(b, o1 + 23), 0u);
  EXPECT_EQ(get32(b, o2 + 23), 0u);
  EXPECT_EQ(get16(b, p + 0), 127u);
  // The source sets no health, so 6 is what the tool fills in. The item count of 2 below is
  // likewise worked out, from the list inv=3,10.
  EXPECT_EQ(get16(b, p + 2), 6u);
  EXPECT_EQ(get16(b, p + 4), 2u);
  EXPECT_EQ(get16(b, p + 6), 3u);
  EXPECT_EQ(get16(b, p + 8), 10u);
  EXPECT_EQ(get32(b, p + 38), 70000u);
  const Bytes texts(b.begin() + std::ptrdiff_t(p + 70), b.end());
  // The source's \", \\, \r and \x41 each become one byte, which makes the six characters A,
  // quote, B, backslash, carriage return, A. The last three zeros are the empty text: a length of
  // 0 and its NUL.
  EXPECT_EQ(texts, (Bytes{6, 0, 'A', '"', 'B', '\\', '\r', 'A', 0, 0, 0, 0}));
}

TEST_F(BoardTool, RefusesBadSourcesAndLeavesNoFile) {
  struct Case {
    std::string source;
    std::string message;
  };
  // 129 cells, 65 rows and 257 objects are each one more than the tool accepts.
  const std::string row129(129, '.');
  std::string rows65;
  for (int i = 0; i < 65; ++i) rows65 += ".\n";
  std::string objects257;
  for (int i = 0; i < 257; ++i) objects257 += "object APPLE 0 0\n";
  const Case cases[] = {
      {"object FROGGY 0 0\n", "unknown kind 'FROGGY'"},
      {"legend . 0\nmap\n.Q\nend\nobject PLAYER 0 0\n", "map character 'Q' has no legend"},
      {"legend . 0\nmap\n" + row129 + "\nend\nobject PLAYER 0 0\n", "more than 128 cells in a row"},
      {"legend . 0\nmap\n" + rows65 + "end\nobject PLAYER 0 0\n", "more than 64 rows"},
      {"legend . 0\nmap\n.\n", "map without end"},
      {"legend x 600\n", "600 is outside 0 to 599"},
      {"fill -1\n", "-1 is outside 0 to 599"},
      {"player health=6\n", "no objects"},
      {objects257, "more than 256 objects"},
      {"object PLAYER 0 0\nplayer inv=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n", "more than 15 items"},
      {"object PLAYER 0 0\nplayer inv=11\n", "11 is outside 0 to 10"},
      {"object PLAYER 0 0 text=\"open\n", "unterminated text"},
      {"object PLAYER 0 0 colour=3\n", "unknown object field 'colour'"},
      {"object PLAYER 0 x\n", "'x' is not a number"},
      {"include nothere.txt\n", "nothere.txt: cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Any earlier output is removed first, so a file found after the run could only have been
    // written by the refused source.
    fs::remove(dir_ / "out");
    std::string said;
    EXPECT_NE(run(c.source, said), 0);
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir_ / "out"));
  }
}

}  // namespace
}  // namespace rysa
