/*
 * Runs pixwrite() on an emulated machine whose drive is a fresh temporary folder, then reads back
 * the screenN.raw and screenN.map files it leaves there. The fixture sets the VGA mode and a known
 * palette before each test. The page, palette and draw offset are globals shared with the code
 * under test, so tests set them before the call and compare them afterwards.
 */
#include "game/pixwrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/gr.h"
#include "pc/api.h"
#include "pc/machine.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

// The colour index drawn at (x, y) of a page in these tests.
u8 pattern(int page, int x, int y) { return u8(x + 3 * y + 101 * page); }

class PixWrite : public ::testing::Test {
 protected:
  PixWrite() {
    std::string folder = (fs::temp_directory_path() / "pixwrite_test_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    if (!::mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
    drive_ = folder;
    pc::MachineConfig cfg;
    cfg.drive = drive_;
    machine_ = std::make_unique<pc::Machine>(cfg);
    x_ourmode = kModeVga;
    gr_init();
    // Components stay within 0 to 63, so four times any of them still fits a byte; entry 70 is 6,
    // 17, 57.
    for (int i = 0; i < 256; ++i) {
      vgapal[i][0] = u8(i % 64);
      vgapal[i][1] = u8((i / 4) % 64);
      vgapal[i][2] = u8(63 - i % 64);
    }
  }
  ~PixWrite() override {
    // The machine goes first, while the folder serving as its drive still exists.
    machine_.reset();
    fs::remove_all(drive_);
  }

  // Draws pattern(page, ...) into both pages of the unchained 256-colour memory.
  void draw_pages() {
    // The map mask lets writes reach one plane at a time. Pixel (5, 1) is in plane 1 at offset 81
    // of its page.
    for (int plane = 0; plane < 4; ++plane) {
      pc::outportb(0x3C4, 0x02);
      pc::outportb(0x3C5, u8(1 << plane));
      for (int page = 0; page < 2; ++page) {
        for (int y = 0; y < 200; ++y) {
          for (int x = plane; x < 320; x += 4) {
            pc::pokeb(0xA000, u16(page * pagelen + y * 80 + x / 4), pattern(page, x, y));
          }
        }
      }
    }
  }

  // A file that cannot be opened reads as an empty string, so it fails the size checks.
  std::string get(const std::string& name) {
    std::ifstream in(drive_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path drive_;
  std::unique_ptr<pc::Machine> machine_;
};

TEST_F(PixWrite, PictureFileHoldsThePageOnDisplay) {
  draw_pages();
  // Showing one page while drawing to the other exposes a capture of the wrong one.
  pageshow = 1;
  pagedraw = 0;
  setpages();
  const s16 drawofs_before = drawofs;

  pixwrite(3);

  const std::string raw = get("screen3.raw");
  ASSERT_EQ(raw.size(), 64000u);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(u8(raw[std::size_t(y * 320 + x)]), pattern(1, x, y)) << x << "," << y;
    }
  }
  // Drawing goes on to the page it was going to.
  EXPECT_EQ(pagedraw, 0);
  EXPECT_EQ(pageshow, 1);
  EXPECT_EQ(drawofs, drawofs_before);
}

TEST_F(PixWrite, PaletteFileHasOneLineAColourTimesFour) {
  vgapal[0][0] = vgapal[0][1] = vgapal[0][2] = 0;
  vgapal[255][0] = vgapal[255][1] = vgapal[255][2] = 63;
  pixwrite(0);

  std::string expected;
  for (int i = 0; i < 256; ++i) {
    expected += std::to_string(vgapal[i][0] * 4) + " " + std::to_string(vgapal[i][1] * 4) + " " +
                std::to_string(vgapal[i][2] * 4) + "\r\n";
  }
  const std::string map = get("screen0.map");
  EXPECT_EQ(map, expected);
  EXPECT_EQ(map.substr(0, 7), "0 0 0\r\n");
  // Thirteen characters are the eleven of the last colour plus CR and LF.
  EXPECT_EQ(map.substr(map.size() - 13), "252 252 252\r\n");
  EXPECT_EQ(get("screen0.raw").size(), 64000u);
}

TEST_F(PixWrite, NegativeNumberInTheNames) {
  pixwrite(-21);
  EXPECT_TRUE(fs::exists(drive_ / "screen-21.raw"));
  EXPECT_TRUE(fs::exists(drive_ / "screen-21.map"));
}

TEST_F(PixWrite, ExistingCapturesAreOverwritten) {
  // Longer than any palette file (at most 256 lines of 13 bytes), so a missing truncation would
  // leave x's at the end.
  std::ofstream(drive_ / "screen7.map") << std::string(10000, 'x');
  pixwrite(7);
  EXPECT_EQ(get("screen7.map").find('x'), std::string::npos);
  EXPECT_EQ(get("screen7.raw").size(), 64000u);
}

TEST_F(PixWrite, PictureFileThatCannotBeCreatedStillGivesThePalette) {
  fs::create_directory(drive_ / "screen5.raw");  // a folder of that name refuses the create
  const s16 drawofs_before = drawofs;
  pixwrite(5);
  EXPECT_TRUE(fs::is_directory(drive_ / "screen5.raw"));
  const std::string map = get("screen5.map");
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = map.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 256u);
  EXPECT_EQ(drawofs, drawofs_before);
}

}  // namespace
}  // namespace rysa
