// The game window and its panels in each mode, the bottom line, the text message format, the
// level-entry texts and the text viewer's paging and scrolling.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/grl.h"
#include "game/keyboard.h"
#include "game/shm.h"
#include "game/sound.h"
#include "game/win.h"
#include "host/png_file.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_panels.h"
#include "sound/library.h"
#include "tests/game/test_dirs.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::test {
namespace {

using pc::Key;

const char* mode_label(u8 mode) { return mode == kModeCga ? "cga" : mode == kModeEga ? "ega" : "vga"; }

// --- the text message format ---

struct LineCase {
  const char* name;
  std::string text;
  s16 line;
  s16 upper;
  s16 colour;
  std::string shown;
};

TEST(TextFormat, LinesTheirColoursAndTheirText) {
  const std::string hundred(100, 'x');
  const LineCase cases[] = {
      {"CR LF leaves no stray byte", "ONE\r\nTWO\r\n", 1, 0, 7, "TWO"},
      {"digit 3 sets the colour", "3green\r", 0, 0, 3, "green"},
      {"digit 0 is a colour too", "0dark\r", 0, 0, 0, "dark"},
      {"digit 9 is text", "9 lives\r", 0, 0, 7, "9 lives"},
      {"100 characters show 77", hundred + "\r", 0, 0, 7, hundred.substr(0, 77)},
      {"high bytes skipped at the start", "\x80\xFF\t5tab\r", 0, 0, 5, "tab"},
      {"skipping stops at CR", "\n\rnext\r", 0, 0, 7, ""},
      {"only the first digit is the colour", "21\r", 0, 0, 2, "1"},
      {"bytes inside a line are kept", "a\tb\r", 0, 0, 7, "a\tb"},
      {"upper-cased when asked", "2Mixed case\r", 0, 1, 2, "MIXED CASE"},
      {"own case otherwise", "Mixed\r", 0, 0, 7, "Mixed"},
      {"text after the last CR", "a\rtail", 1, 0, 7, "tail"},
      {"line past the end", "a\r", 5, 0, 7, ""},
      {"empty text", "", 0, 0, 7, ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    char buf[kMaxLineChars + 1];
    std::memset(buf, '#', sizeof buf);
    const s16 colour = text_getline(c.text.data(), s16(c.text.size()), c.line, buf, c.upper);
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(std::string(buf), c.shown);
  }
}

TEST(TextFormat, LinesAreCountedByTheirCrBytes) {
  struct Case {
    std::string text;
    s16 lines;
  };
  for (const Case& c : {Case{"", 0}, Case{"no end", 0}, Case{"\r", 1}, Case{"a\r\nb\r\n", 2},
                        Case{"a\rb\rtail", 2}}) {
    EXPECT_EQ(text_numlines(c.text.data(), s16(c.text.size())), c.lines) << c.text;
  }
  EXPECT_EQ(text_numlines(nullptr, 5), 0);
  // Only the first len bytes count.
  EXPECT_EQ(text_numlines("a\rb\r", 2), 1);
  char buf[kMaxLineChars + 1];
  EXPECT_EQ(text_getline("a\rsecond\r", 4, 1, buf, 0), 7);
  EXPECT_EQ(std::string(buf), "se");
}

// --- the game window on a machine with the volume's shapes ---

struct Panels : ::testing::Test {
  std::filesystem::path drive;
  std::unique_ptr<pc::Machine> machine;

  Panels() {
    namespace fs = std::filesystem;
    drive = own_test_dir("panels_drive");
    fs::remove_all(drive);
    fs::create_directories(drive);
    fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / xshafile, drive / xshafile);
    pc::MachineConfig cfg;
    cfg.drive = drive;
    machine = std::make_unique<pc::Machine>(cfg);
  }
  ~Panels() override {
    gc_exit();
    snd_exit();
    shm_exit();
    if (textmsg != nullptr) pc::dos_free(textmsg);
    textmsg = nullptr;
    textmsglen = 0;
    gamevp = cmdvp = statvp = nullptr;  // other tests refresh without panels
    machine.reset();
    std::filesystem::remove_all(drive);
  }

  void start(u8 mode) {
    x_ourmode = mode;
    gr_init();
    shm_init(xshafile);
    for (int t : {1, 2, 6, 14}) shm_want[t] = 1;
    shm_do();
    if (mode == kModeVga) install_face();
    defwin(&ourwin, 0, 0, 19, 10, 4, 5, 1);
    gamevp = &ourwin.inner;
    cmdvp = &ourwin.upper;
    statvp = &ourwin.lower;
    botvp = {.x = 0, .y = 188, .width = 320, .height = 12, .originx = 0, .originy = 0};
    if (facetable != 0 && x_ourmode == kModeVga) {
      defwin(&levelwin, 12, 48, 11, 4, 4, 0, 0);
      levelwin.upper.y = levelwin.inner.y;
      levelwin.upper.height = levelwin.inner.height;
    } else {
      defwin(&levelwin, 13, 48, 8, 4, 0, 0, 0);
    }
    initobjinfo();
    initobjs();
    gc_init();
    botmsg[0] = 0;
    botcol = 0;
    pl.hurt = 0;
    setpagemode(0);
  }

  // The face picture: 16 shapes of 16 by 16 in VGA's linear layout, each its own colour.
  static void install_face() {
    constexpr u32 kShapes = 16, kPixels = 256;
    const u32 size = kShapes * 4 + kShapes * kPixels;
    u8* block = static_cast<u8*>(pc::dos_alloc(size + 16));
    ASSERT_NE(block, nullptr);
    for (u32 i = 0; i < kShapes; ++i) {
      const u32 at = kShapes * 4 + i * kPixels;
      block[4 * i] = u8(at);
      block[4 * i + 1] = u8(at >> 8);
      block[4 * i + 2] = 16;
      block[4 * i + 3] = 16;
      for (u32 p = 0; p < kPixels; ++p) block[at + p] = u8(32 + i);
    }
    shm_tbladdr[facetable] = block;
    shm_flags[facetable] = 0;
    shm_want[facetable] = 1;
  }

  // Colour index of pixel (x, y) on the shown page.
  int pixel(int x, int y) const {
    pc::Video& v = machine->video();
    switch (x_ourmode) {
      case kModeCga: {
        const u8 b = v.text_byte(0xB8000 + u32((y & 1) * 0x2000 + (y >> 1) * 80 + x / 4));
        return (b >> (6 - 2 * (x & 3))) & 3;
      }
      case kModeEga: {
        const u16 off = u16(pageshow * 0x2000 + y * 40 + x / 8);
        int c = 0;
        for (int p = 0; p < 4; ++p) c |= ((v.plane_byte(p, off) >> (7 - (x & 7))) & 1) << p;
        return c;
      }
      default: return v.plane_byte(x & 3, u16(pageshow * 0x4000 + y * 80 + x / 4));
    }
  }
  // Shape i of the face fills the pane's cell (i & 3, i >> 2).
  bool face_shown() const {
    for (int i = 0; i < 16; ++i) {
      const vptype& pane = levelwin.upper;
      const int x0 = pane.x + 16 * (i & 3), y0 = pane.y + 16 * (i >> 2);
      for (int y = y0; y < y0 + 16; ++y)
        for (int x = x0; x < x0 + 16; ++x)
          if (pixel(x, y) != 32 + i) return false;
    }
    return true;
  }
  // Pixels of a viewport's rectangle [x0, x1) x [y0, y1) whose colour is not `back`.
  int ink(const vptype* vp, int x0, int y0, int x1, int y1, int back) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pixel(vp->x + x, vp->y + y) != back;
    return n;
  }
  int count_colour(const vptype* vp, int colour) const {
    int n = 0;
    for (int y = 0; y < vp->height; ++y)
      for (int x = 0; x < vp->width; ++x) n += pixel(vp->x + x, vp->y + y) == colour;
    return n;
  }
  std::vector<int> area_pixels(const vptype* vp) const {
    std::vector<int> out;
    for (int y = 0; y < vp->height; ++y)
      for (int x = 0; x < vp->width; ++x) out.push_back(pixel(vp->x + x, vp->y + y));
    return out;
  }
  void save_png(const std::string& name) const {
    pc::Frame frame;
    machine->video().render(frame);
    host::write_png(std::filesystem::path(TEST_OUT_DIR) / (name + ".png"), frame);
  }
  pc::Scheduler::EventId at_ms(std::uint64_t ms, std::function<void()> fn) {
    return machine->scheduler().at(machine->now() + pc::ticks_from_ms(ms), std::move(fn));
  }
  // A key typed at ms; held for 100 ms, so that a poll once a tick sees a held Shift.
  void key_at(std::uint64_t ms, Key k) {
    at_ms(ms, [this, k] { machine->keyboard().host_key(k, true); });
    at_ms(ms + 100, [this, k] { machine->keyboard().host_key(k, false); });
  }
  // Enter at ms ends a viewer that the key under test left open, so that the case fails on its
  // times instead of waiting for ever; end_rescue takes it back once the viewer has closed.
  void rescue_at(std::uint64_t ms) {
    rescue_ids = {at_ms(ms, [this] { machine->keyboard().host_key(Key::Enter, true); }),
                  at_ms(ms + 100, [this] { machine->keyboard().host_key(Key::Enter, false); })};
  }
  void end_rescue() {
    for (pc::Scheduler::EventId id : rescue_ids) machine->scheduler().cancel(id);
    rescue_ids.clear();
  }
  std::vector<pc::Scheduler::EventId> rescue_ids;
  // A text as the library delivers it: text 1 of a library on the drive, opened as the program
  // opens it, and the current text (a block of the emulated memory).
  void set_text(const std::string& text) {
    std::vector<u8> library(vcl::kHeaderBytes);
    vcl::Header h;
    h.textposn[1] = vcl::kHeaderBytes;
    h.textlen[1] = s16(text.size());
    vcl::write_header(h, std::span<u8, vcl::kHeaderBytes>(library.data(), vcl::kHeaderBytes));
    library.insert(library.end(), text.begin(), text.end());
    std::ofstream(drive / "texts.vcl", std::ios::binary)
        .write(reinterpret_cast<const char*>(library.data()), std::streamsize(library.size()));
    snd_exit();
    snd_init("texts.vcl");
    textmsg = static_cast<char*>(pc::dos_alloc(u32(text.size() + 1)));
    ASSERT_NE(textmsg, nullptr);
    std::memcpy(textmsg, text.data(), text.size());
    textmsglen = s16(text.size());
  }
  static void set_player(s16 health, std::vector<s16> items, s32 score, s16 level) {
    pl.health = health;
    pl.numinv = s16(items.size());
    for (size_t i = 0; i < items.size(); ++i) pl.inv[i] = items[i];
    pl.score = score;
    pl.level = level;
    objs[0].kind = PLAYER;
  }
  // The panel's background in the mode (CGA has four colours).
  static int panel_back(int c) { return x_ourmode == kModeCga ? c & 3 : c; }
};

TEST_F(Panels, GameWindowWithItsPanelsInEveryMode) {
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    SCOPED_TRACE(mode_label(mode));
    start(mode);
    set_player(5, {INV_KEY, INV_KNIFE, INV_GEM, INV_SHIELD}, 123456, 3);
    putbotmsg("PRESS F1 FOR HELP!", 4);
    drawgamewin();
    drawcmds();
    save_png(std::string("panels_gamewin_") + mode_label(mode));
    // Titles in the frame, labels and keys in the control panel, the play area cleared.
    EXPECT_GT(ink(&ourwin.whole, 100, 0, 300, 16, pixel(ourwin.whole.x + 2, ourwin.whole.y + 2)), 0);
    EXPECT_GT(ink(cmdvp, 0, 43, 8, 83, panel_back(8)), 0);
    EXPECT_EQ(ink(gamevp, 0, 0, gamevp->width, gamevp->height, panel_back(8)), 0);
    EXPECT_GT(ink(&botvp, 100, 0, 220, 12, 0), 0);
    if (mode != kModeCga) {
      EXPECT_EQ(pixel(statvp->x + statvp->width - 1, statvp->y + statvp->height - 1), 8);
      EXPECT_EQ(statmodflg & CELL_MARKS, CELL_MARKS);
    }
    shm_exit();
  }
}

TEST_F(Panels, StatusPanelShowsHealthScoreLevelAndInventory) {
  start(kModeVga);
  drawgamewin();
  struct Case {
    const char* name;
    s16 health;
    std::vector<s16> items;
    s32 score;
    s16 level;
  };
  const Case cases[] = {
      {"full health, four items", 6, {INV_KEY, INV_KNIFE, INV_GEM, INV_BLADE}, 1000000, 7},
      {"one point, three items", 1, {INV_KEY, INV_GEM, INV_JUMP}, 5, MAP_LEVEL},
      {"no items, damaged health", 40, {}, 0, 12},
      {"item numbers out of range", 2, {99, -3, INV_KEY}, 70000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_player(c.health, c.items, c.score, c.level);
    drawstats();
    save_png(std::string("panels_stats_") + std::to_string(&c - cases));
    const int back = 8;
    // Score right-aligned to x 63, nothing between the level figure and the score.
    const int digits = int(std::to_string(c.score).size());
    EXPECT_GT(ink(statvp, 63 - 6 * digits, 16, 63 - 6 * digits + 6, 22, back), 0);
    EXPECT_EQ(ink(statvp, 20, 16, 63 - 6 * digits, 22, back), 0);
    // Inventory: three to a column, 14 pixels apart; item numbers out of range draw nothing.
    const auto panel = area_pixels(statvp);
    set_player(c.health, {}, c.score, c.level);
    drawstats();
    for (size_t i = 0; i < c.items.size(); ++i) {
      const s16 item = c.items[i];
      if (item < 0 || item >= NUM_ITEMS) continue;
      drawshape(statvp, s16(0xE00 + inv_shape[item]), s16(1 + 14 * (i / 3)), s16(26 + 14 * (i % 3)));
    }
    EXPECT_EQ(panel, area_pixels(statvp));
  }
  // "MAP" and numbers differ in the level figure.
  set_player(3, {}, 0, MAP_LEVEL);
  drawstats();
  const auto map_picture = area_pixels(statvp);
  set_player(3, {}, 0, 1);
  drawstats();
  EXPECT_NE(area_pixels(statvp), map_picture);
}

// The health bar: h - 1 segments at x 42 + 3i and the end piece at x 40 + 3(h - 1), both
// 3 pixels wide with their top rows in colour 12; the panel holds a bar of 8 at most.
TEST_F(Panels, HealthBarHasItsSegmentsAndItsEndPiece) {
  start(kModeVga);
  drawgamewin();
  struct Case {
    s16 health;
    std::vector<int> pieces;  // x of every piece drawn, the end piece last
  } cases[] = {
      {0, {37}},
      {1, {40}},
      {2, {42, 43}},
      {6, {42, 45, 48, 51, 54, 55}},
      {8, {42, 45, 48, 51, 54, 57, 60, 61}},
      {9, {42, 45, 48, 51, 54, 57, 60, 61}},   // a damaged board's health: the full bar
      {40, {42, 45, 48, 51, 54, 57, 60, 61}},
      {-3, {37}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    set_player(c.health, {}, 0, 1);
    drawstats();
    // One character a column of the panel: '#' where the bar's colour is.
    std::string want(size_t(statvp->width), '.');
    for (int x : c.pieces) want.replace(size_t(x), 3, "###");
    std::string got;
    for (int x = 0; x < statvp->width; ++x) got += pixel(statvp->x + x, statvp->y + 3) == 12 ? '#' : '.';
    EXPECT_EQ(got, want);
  }
}

// "SCORE" and the score print in the bar's colour 4 (12 in VGA), not the title's 5.
TEST_F(Panels, ScoreTakesTheColourOfTheHealthBar) {
  start(kModeVga);
  drawgamewin();
  set_player(3, {}, 4567, 1);
  drawstats();
  auto count = [&](int colour, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 33; x < statvp->width; ++x) n += pixel(statvp->x + x, statvp->y + y) == colour;
    return n;
  };
  EXPECT_GT(count(12, 10, 22), 0);
  EXPECT_EQ(count(13, 10, 22), 0);
}

TEST_F(Panels, HurtPlayerFlashesThePanelInColour4) {
  for (u8 mode : {kModeEga, kModeVga}) {
    SCOPED_TRACE(mode_label(mode));
    start(mode);
    set_player(3, {}, 0, 1);
    pl.hurt = 1;
    drawstats();
    EXPECT_EQ(pixel(statvp->x + statvp->width - 1, statvp->y + statvp->height - 1), 4);
    pl.hurt = 0;
    drawstats();
    EXPECT_EQ(pixel(statvp->x + statvp->width - 1, statvp->y + statvp->height - 1), 8);
    shm_exit();
  }
}

TEST_F(Panels, BottomLineIsCentredAndKeptTo59Characters) {
  start(kModeVga);
  statmodflg = 0;
  putbotmsg("HELLO", 3);
  EXPECT_STREQ(botmsg, "HELLO");
  EXPECT_EQ(botcol, 3);
  EXPECT_EQ(bottime, 80);
  EXPECT_EQ(statmodflg, CELL_MARKS);
  set_player(3, {}, 0, 1);
  drawstats();
  // Five characters centred on 320: x 145 to 175.
  EXPECT_GT(ink(&botvp, 145, 2, 151, 10, 0), 0);
  EXPECT_GT(ink(&botvp, 169, 2, 175, 10, 0), 0);
  EXPECT_EQ(ink(&botvp, 0, 0, 145, 12, 0), 0);
  EXPECT_EQ(ink(&botvp, 175, 0, 320, 12, 0), 0);

  const std::string longer(100, 'W');
  putbotmsg(longer.c_str(), 7);
  EXPECT_EQ(std::string(botmsg), longer.substr(0, 59));
  drawstats();
  EXPECT_GT(ink(&botvp, 160 - 3 * 59, 2, 160 - 3 * 59 + 6, 10, 0), 0);
}

TEST_F(Panels, ActionLabelsFollowThePlayersForm) {
  struct Case {
    const char* name;
    s8 kind;
    std::vector<s16> items;
    s16 page;
    bool drawn;
    int colour;  // ink of the label on a VGA screen (fontcolor brightens 1-7 to 9-15)
  };
  const Case cases[] = {
      {"player, no weapon", PLAYER, {}, 0, true, 15},
      {"player with a knife", PLAYER, {INV_KNIFE}, 0, true, 15},
      {"player with the blade", PLAYER, {INV_KNIFE, INV_BLADE}, 0, true, 15},
      {"fish on page 1", RYSAFISH, {}, 1, true, 9},
      {"bird on page 1", RYSABIRD, {}, 1, true, 11},
      {"frog on page 0", RYSAFROG, {}, 0, true, 15},
      {"tiny", TINY, {}, 0, true, 15},
      {"other kind", APPLE, {}, 0, false, 0},
  };
  start(kModeVga);
  std::vector<std::vector<int>> pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fontcolor(cmdvp, 6, 14);
    clearvp(cmdvp);
    set_player(3, c.items, 0, 1);
    objs[0].kind = c.kind;
    pagedraw = c.page;
    setpages();
    pageshow = c.page;
    drawkeys();
    const int label_ink = ink(cmdvp, 33, 10, 64, 26, 14);
    if (!c.drawn) {
      EXPECT_EQ(label_ink, 0);
      continue;
    }
    EXPECT_GT(label_ink, 0);  // the background 8 covers the old label at least
    int coloured = 0;
    for (int y = 10; y < 26; ++y)
      for (int x = 33; x < 64; ++x) coloured += pixel(cmdvp->x + x, cmdvp->y + y) == c.colour;
    if (c.kind == TINY) {
      EXPECT_EQ(coloured, 0);  // blanks only
    } else {
      EXPECT_GT(coloured, 0);
    }
    std::vector<int> pic;
    for (int y = 10; y < 26; ++y)
      for (int x = 33; x < 64; ++x) pic.push_back(pixel(cmdvp->x + x, cmdvp->y + y));
    pictures.push_back(pic);
  }
  // Weapons change the second label.
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  pagedraw = 0;
  pageshow = 0;
  setpages();
}

// --- level-entry texts ---

TEST_F(Panels, LevelEntryTextInTheLevelWindow) {
  start(kModeVga);
  putlevelmsg(21);
  save_png("panels_level21_vga");
  // "21": the 2 is the colour, "1" is shown alone, centred.
  vptype* area = &levelwin.inner;
  EXPECT_GT(count_colour(area, 10), 0);
  EXPECT_EQ(count_colour(area, 15), 0);
  const int x = (area->width - 6) / 2;
  EXPECT_EQ(ink(area, 0, 0, x, area->height, 1), 0);
  EXPECT_EQ(ink(area, x + 6, 0, area->width, area->height, 1), 0);
  // The face picture fills the pane.
  EXPECT_TRUE(face_shown());

  putlevelmsg(0);
  save_png("panels_level0_vga");
  EXPECT_GT(count_colour(area, 15), 0);
}

TEST_F(Panels, EmptyLevelTextStillShowsTheWindowAndFace) {
  start(kModeVga);
  putlevelmsg(30);  // an empty text: no lines
  vptype* area = &levelwin.inner;
  EXPECT_EQ(ink(area, 0, 0, area->width, area->height, 1), 0);
  EXPECT_TRUE(face_shown());

  start(kModeEga);  // no face outside VGA; the window has no pane
  putlevelmsg(2);
  save_png("panels_level2_ega");
  EXPECT_EQ(levelwin.panew, 0);
  EXPECT_GT(count_colour(&levelwin.inner, 15), 0);
}

TEST_F(Panels, LevelNumbersFrom32ShowNothingButStartTheClock) {
  start(kModeVga);
  clearvp(&mainvp);
  machine->idle(pc::ticks_from_ms(500));
  putlevelmsg(MAP_LEVEL);
  EXPECT_EQ(levelmsgclock, s16(*myclock));
  EXPECT_EQ(ink(&mainvp, 0, 0, 320, 200, 0), 0);
  putlevelmsg(-1);
  EXPECT_EQ(ink(&mainvp, 0, 0, 320, 200, 0), 0);
}

TEST_F(Panels, LevelTextClosesByKeyOrByItself) {
  struct Case {
    const char* name;
    Key key;
    std::uint64_t at_ms;
    double min_s, max_s;
  };
  const Case cases[] = {
      {"Escape at once", Key::Escape, 300, 0.25, 0.5},
      {"Enter at once", Key::Enter, 300, 0.25, 0.5},
      {"another key waits for 2 s", Key::A, 300, 1.9, 2.3},
      {"a key after 2 s", Key::A, 2500, 2.4, 2.7},
      {"none: 4 s", Key::F10, 9000, 3.9, 4.3},
  };
  start(kModeVga);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putlevelmsg(1);
    const pc::Ticks t0 = machine->now();
    key_at(c.at_ms, c.key);
    if (c.key == Key::A && c.at_ms < 2000) key_at(2100, Key::B);
    donelevelmsg();
    const double s = double(machine->now() - t0) / pc::kPitHz;
    EXPECT_GE(s, c.min_s);
    EXPECT_LE(s, c.max_s);
    machine->idle(pc::ticks_from_ms(10000));
    while (k_pressed()) k_read();
  }
}

// --- the text viewer ---

// A title and n body lines, each "LINE i" in a colour of its own.
std::string numbered_text(int n, bool crlf) {
  std::string t = "5Help\r";
  if (crlf) t += "\n";
  for (int i = 1; i <= n; ++i) {
    t += char('1' + i % 7);
    t += "Line " + std::to_string(i) + "\r";
    if (crlf) t += "\n";
  }
  return t;
}

TEST_F(Panels, TextWithoutLibraryShowsNothing) {
  start(kModeVga);
  textmsg = nullptr;
  const pc::Ticks t0 = machine->now();
  dotextmsg(1);
  EXPECT_LT(machine->now() - t0, pc::ticks_from_ms(5));
}

// The viewer's text area: the window dotextmsg builds over the play area.
vptype viewer_area() {
  wintype w{};
  defwin(&w, s16(gamevp->x / 8 + 2), s16(gamevp->y + 16), s16(gamevp->width / 16 - 3),
         s16(gamevp->height / 16 - 4), 0, 0, 0);
  return w.inner;
}

TEST_F(Panels, LongTextScrollsOneLinePerPressAndMatchesAFreshDrawing) {
  for (u8 mode : {kModeEga, kModeVga}) {
    SCOPED_TRACE(mode_label(mode));
    start(mode);
    vptype area = viewer_area();
    const s16 rows = s16(area.height / 6);
    ASSERT_EQ(rows, 16);
    const int body = 19;  // 20 lines with the title: four steps down reach the end
    const std::string text = numbered_text(body, false);
    set_text(text);

    // Steps: down, PgDn, down x3 (the last two stop at the end), up, PgUp; then Space (no
    // effect), then Escape closes.
    const std::vector<std::pair<Key, int>> steps = {
        {Key::Down, 1}, {Key::PageDown, 2}, {Key::Down, 3}, {Key::Down, 4}, {Key::Down, 4},
        {Key::Up, 3},   {Key::PageUp, 2},   {Key::Space, 2}};
    std::vector<std::vector<int>> seen(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      key_at(400 + 300 * i, steps[i].first);
      at_ms(400 + 300 * i + 200, [&, i] { seen[i] = area_pixels(&area); });
    }
    key_at(400 + 300 * steps.size(), Key::Escape);
    dotextmsg(1);
    EXPECT_EQ(textmsg, nullptr);

    // A fresh drawing of each top line on the same page.
    set_text(text);
    setpagemode(0);
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      const int top = steps[i].second;
      fontcolor(&area, 7, 1);
      clearvp(&area);
      for (s16 r = 0; r < rows; ++r) printline(&area, s16(6 * r), s16(top + 1 + r));
      EXPECT_EQ(seen[i], area_pixels(&area));
    }
    if (mode == kModeVga) save_png("panels_long_text_end");
    pc::dos_free(textmsg);
    textmsg = nullptr;
    shm_exit();
  }
}

TEST_F(Panels, LongTextClosesOnEnterAndFireButNotSpace) {
  start(kModeVga);
  for (Key closer : {Key::Enter, Key::LeftShift}) {
    SCOPED_TRACE(pc::key_name(closer));
    set_text(numbered_text(30, true));
    key_at(400, Key::Space);
    const pc::Ticks t0 = machine->now();
    key_at(800, closer);
    rescue_at(2000);
    dotextmsg(1);
    end_rescue();
    const double s = double(machine->now() - t0) / pc::kPitHz;
    EXPECT_GE(s, 0.79);
    EXPECT_LE(s, 1.0);
    machine->idle(pc::ticks_from_ms(300));
  }
}

TEST_F(Panels, ShortTextIsCentredAndClosesOnSpaceEnterOrFireNotEscape) {
  start(kModeVga);
  const std::string text = numbered_text(3, true);
  vptype area = viewer_area();
  for (Key closer : {Key::Space, Key::Enter, Key::LeftShift}) {
    SCOPED_TRACE(pc::key_name(closer));
    set_text(text);
    key_at(300, Key::Escape);
    key_at(600, closer);
    std::vector<int> shown;
    at_ms(450, [&] {
      if (closer == Key::Space) save_png("panels_short_text");
      shown = area_pixels(&area);
    });
    const pc::Ticks t0 = machine->now();
    rescue_at(2000);
    dotextmsg(1);
    end_rescue();
    EXPECT_GE(machine->now() - t0, pc::ticks_from_ms(600));
    EXPECT_LT(machine->now() - t0, pc::ticks_from_ms(800));
    EXPECT_EQ(textmsg, nullptr);  // freed
    EXPECT_EQ(key, 0);

    // Lines 1 to 3 centred on the area's height: from y (96 - 12) / 2.
    set_text(text);
    fontcolor(&area, 7, 1);
    clearvp(&area);
    for (s16 i = 1; i <= 3; ++i) printline(&area, s16(42 + 6 * (i - 1)), i);
    EXPECT_EQ(shown, area_pixels(&area));
    pc::dos_free(textmsg);
    textmsg = nullptr;
    machine->idle(pc::ticks_from_ms(300));
  }
}

}  // namespace
}  // namespace rysa::test
