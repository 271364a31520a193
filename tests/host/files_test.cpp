/*
 * Checks the host's PNG and WAV files, picture geometry and start-up options by calling the
 * functions directly, with no machine running. File tests write into a folder emptied beforehand
 * and read the result back, once byte by byte, so that a mistake shared by writer and reader shows
 * too. Geometry and option tests walk tables of cases and print the failing case's input. Options
 * are read through a lookup function passed in, so the process's real environment plays no part.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "host/letterbox.h"
#include "host/options.h"
#include "host/png_file.h"
#include "host/wav_file.h"

namespace host {
namespace {

// Deletes the folder before making it, so a file left by an earlier run cannot satisfy a test. The
// tests in headless_test.cpp use the same parent folder: a name used twice would let one test wipe
// another's files.
std::filesystem::path out_dir(const char* name) {
  auto dir = std::filesystem::path(TEST_BINARY_DIR) / "host_test_out" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<unsigned char> bytes_of(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(PngFile, RoundTripsEveryPixel) {
  auto dir = out_dir("png");
  pc::Frame f;
  f.width = 7;
  f.height = 3;
  // 37 is odd, so the 63 bytes all differ even after wrapping at 256 (i = 7 gives 259, stored as
  // 3). A swapped channel, pixel or row therefore cannot go unnoticed.
  for (int i = 0; i < 7 * 3 * 3; ++i) f.rgb.push_back(pc::u8(i * 37));
  write_png(dir / "f.png", f);
  pc::Frame back = read_png(dir / "f.png");
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.rgb, f.rgb);
}

TEST(PngFile, RefusesAFrameWithoutPixelsAndAMissingFolder) {
  auto dir = out_dir("png_bad");
  pc::Frame empty;
  EXPECT_THROW(write_png(dir / "e.png", empty), std::runtime_error);
  pc::Frame f;
  f.width = 1;
  f.height = 1;
  f.rgb = {1, 2, 3};
  // The folder "no" does not exist, since out_dir has just emptied its parent; write_png has to
  // throw rather than create it.
  EXPECT_THROW(write_png(dir / "no" / "such.png", f), std::runtime_error);
  EXPECT_THROW(read_png(dir / "none.png"), std::runtime_error);
}

TEST(WavFile, HeaderIsLittleEndianPcmMonoAtTheAudioRate) {
  auto dir = out_dir("wav");
  const std::int16_t samples[] = {0, 1, -1, 32767, -32768};
  write_wav(dir / "a.wav", samples);
  auto b = bytes_of(dir / "a.wav");
  // 44 header bytes, then five samples of two bytes each.
  ASSERT_EQ(b.size(), 44u + 10u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file: 54 - 8 = 46. It fits in the low byte,
  // so one byte is enough to check.
  EXPECT_EQ(b[4], 36 + 10);  // RIFF size
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(b[22], 1);                                 // mono
  EXPECT_EQ(b[24] | b[25] << 8 | b[26] << 16, 44100);  // rate
  EXPECT_EQ(b[34], 16);                                // bits
  EXPECT_EQ(b[40], 10);                                // data bytes
  EXPECT_EQ(b[44 + 4], 0xFF);                          // -1, low byte first
  // -32768 is 0x8000, whose two bytes differ, so this pair pins down the byte order: 00 first,
  // then 80.
  EXPECT_EQ(b[44 + 8], 0x00);                          // -32768
  EXPECT_EQ(b[44 + 9], 0x80);
  EXPECT_EQ(read_wav(dir / "a.wav"), std::vector<std::int16_t>(std::begin(samples), std::end(samples)));
}

TEST(Letterbox, FourThreeWithWholeMultiplesWhereTheyFit) {
  struct Case {
    int out_w, out_h, frame_w;
    Rect want;
  };
  // The picture is shown at 4:3 whatever the frame's own height, so a 320-pixel frame counts as
  // 320x240. Four times that is 1280x960, and in a 1920x1080 window the bars are (1920 - 1280) / 2
  // = 320 and (1080 - 960) / 2 = 60. Where no whole multiple fits, sizes and bars round down: a
  // height of 200 gives a width of 266 and a left bar of 67. A window without width gives an empty
  // rectangle.
  const Case cases[] = {
      {960, 720, 320, {0, 0, 960, 720}},       // exactly three times 320x240
      {1920, 1080, 320, {320, 60, 1280, 960}},  // four times, bars on every side
      {1000, 2000, 320, {20, 640, 960, 720}},   // tall window: bars above and below
      {720, 540, 720, {0, 0, 720, 540}},        // a 720-pixel text frame, once
      {960, 720, 720, {0, 0, 960, 720}},        // once would leave a quarter black: fill
      {1280, 960, 400, {40, 30, 1200, 900}},    // three times wastes only 1/16
      {300, 300, 320, {0, 37, 300, 225}},       // smaller than one: largest 4:3 area
      {400, 200, 320, {67, 0, 266, 200}},
      {0, 480, 320, {0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(letterbox(c.out_w, c.out_h, c.frame_w), c.want) << c.out_w << "x" << c.out_h;
}

TEST(ChangedArea, BoundsTheDifferingPixels) {
  pc::Frame a;
  a.resize(16, 10);
  struct Case {
    std::vector<std::pair<int, int>> changed;  // pixels (x, y) made to differ
    Rect want;
  };
  // The wanted rectangle is left, top, width, height. In the last case x runs from 3 to 9 and y
  // from 2 to 6, hence 7 wide and 5 high, though no changed pixel sits on a corner.
  const Case cases[] = {
      {{}, {0, 0, 0, 0}},
      {{{5, 3}}, {5, 3, 1, 1}},
      {{{0, 0}, {15, 9}}, {0, 0, 16, 10}},
      {{{7, 2}, {3, 6}, {9, 4}}, {3, 2, 7, 5}},
  };
  for (const Case& c : cases) {
    pc::Frame b = a;
    // Changes just the middle byte of the pixel's three, so a comparison that looked at the first
    // channel alone would miss it.
    for (auto [x, y] : c.changed) b.rgb[(size_t(y) * 16 + size_t(x)) * 3 + 1] = 0x80;
    EXPECT_EQ(changed_area(a, b), c.want) << c.changed.size() << " pixels";
  }
  pc::Frame other;
  other.resize(8, 4);
  EXPECT_EQ(changed_area(a, other), (Rect{0, 0, 8, 4}));  // another size: all of it
  // Rows the render did not write are not looked at.
  pc::Frame b = a;
  // Row 2 lies above the drawn rows 5 to 9 and must be ignored; row 7 lies within them, so the
  // answer is that single pixel.
  b.rgb[(2 * 16 + 4) * 3] = 0x80;
  b.rgb[(7 * 16 + 9) * 3] = 0x80;
  b.drawn_top = 5;
  b.drawn_bottom = 10;
  EXPECT_EQ(changed_area(a, b), (Rect{9, 7, 1, 1}));
}

TEST(ScaledSpan, WindowPixelsThatShowAPartOfThePicture) {
  struct Case {
    int from, to, size, out;
    Span want;
  };
  // Window pixel i shows picture pixel i * size / out, rounded down, so both ends of a span are
  // from * out / size and to * out / size rounded up. For 6 to 7 of 720 in 960 that is 8 and 9.33,
  // giving 8 to 10. For 3 to 4 of 400 in 300 it is 2.25 and 3, giving the empty span 3 to 3. An
  // empty part gives 0 to 0.
  const Case cases[] = {
      {0, 320, 320, 960, {0, 960}},  // all of it, three times
      {5, 6, 320, 960, {15, 18}},    // one pixel, three wide
      {5, 6, 720, 960, {7, 8}},      // text pixels to 4/3 of a window pixel: one or two
      {6, 7, 720, 960, {8, 10}},
      {0, 1, 400, 300, {0, 1}},      // shrunk: some picture pixels show nowhere
      {1, 2, 400, 300, {1, 2}},
      {2, 3, 400, 300, {2, 3}},
      {3, 4, 400, 300, {3, 3}},
      {4, 4, 320, 960, {0, 0}},      // nothing
  };
  for (const Case& c : cases) {
    Span s = scaled_span(c.from, c.to, c.size, c.out);
    EXPECT_EQ(s.first, c.want.first) << c.from << "-" << c.to << " of " << c.size << " in " << c.out;
    EXPECT_EQ(s.last, c.want.last) << c.from << "-" << c.to << " of " << c.size << " in " << c.out;
    // Every window pixel in the span shows a picture pixel of the part, and its neighbours
    // outside do not.
    for (int i = s.first; i < s.last; ++i) {
      EXPECT_GE(i * c.size / c.out, c.from);
      EXPECT_LT(i * c.size / c.out, c.to);
    }
    // A span that touches the window's edge has no neighbour on that side, and an empty span has
    // no pixels to compare with.
    if (s.first < s.last && s.first > 0) {
      EXPECT_LT((s.first - 1) * c.size / c.out, c.from);
    }
    if (s.first < s.last && s.last < c.out) {
      EXPECT_GE(s.last * c.size / c.out, c.to);
    }
  }
}

TEST(Options, ComeFromTheEnvironment) {
  auto dir = out_dir("options");
  // The map owns the strings and outlives the read_options call, so the pointers the lookup hands
  // out stay valid throughout.
  std::map<std::string, std::string> env = {
      {"PC_HOST", "headless"}, {"PC_DRIVE", dir.string()}, {"PC_SCRIPT", "s.txt"},
      {"PC_OUT", "frames"},    {"PC_MONO", "1"},          {"PC_SDL_QUIT_MS", "1500"},
      {"PC_SDL_SHOT", "w.png"}, {"PC_DRIVE_FREE", "18000"}, {"PC_PRINTER_OFFLINE", "1"},
      {"PC_BUILD", "sb"},
  };
  auto getenv = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  HostOptions o = read_options(getenv);
  EXPECT_EQ(o.kind, HostKind::Headless);
  EXPECT_EQ(o.drive, dir);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.out, "frames");
  EXPECT_TRUE(o.monochrome);
  EXPECT_EQ(o.sdl_quit_ms, 1500u);
  EXPECT_EQ(o.sdl_shot, "w.png");
  EXPECT_EQ(o.drive_free, 18000u);
  EXPECT_TRUE(o.printer_offline);
  EXPECT_EQ(o.volume_build, VolumeBuild::SoundBlaster);

  // A null from the lookup means the variable is not set; with none set, the defaults must be
  // accepted without an error.
  HostOptions defaults = read_options([](const char*) -> const char* { return nullptr; });
  EXPECT_EQ(defaults.kind, HostKind::Sdl);
  EXPECT_EQ(defaults.drive, ".");
  EXPECT_FALSE(defaults.sdl_quit_ms);
  EXPECT_FALSE(defaults.drive_free);
  EXPECT_FALSE(defaults.printer_offline);
  EXPECT_EQ(defaults.volume_build, VolumeBuild::Worx);
}

TEST(Options, RejectUnknownValues) {
  struct Case {
    const char* name;
    const char* value;
  };
  const Case cases[] = {{"PC_HOST", "window"}, {"PC_DRIVE", "/no/such/folder"}, {"PC_SDL_QUIT_MS", "0"},
                        {"PC_SDL_QUIT_MS", "12x"}, {"PC_MONO", "yes"}, {"PC_SDL_SCALE", "9"},
                        {"PC_DRIVE_FREE", "-1"}, {"PC_PRINTER_OFFLINE", "2"},
                        {"PC_BUILD", "WORX"}};
  for (const Case& c : cases) {
    // Sets one variable and leaves the others unset, which the test above shows to be accepted, so
    // the error can come from the bad value alone.
    auto getenv = [&](const char* name) -> const char* {
      return std::string(name) == c.name ? c.value : nullptr;
    };
    EXPECT_THROW(read_options(getenv), OptionError) << c.name << "=" << c.value;
  }
}

TEST(Options, DosProgramNameIsTheUpperCaseBaseName) {
  // Only the first argument loses its folders and is put in upper case; the others keep their case
  // and spaces. The arrays are writable because argv holds plain char pointers.
  char a0[] = "build/host/pcdemo", a1[] = "/d", a2[] = "Data Dir";
  char* argv[] = {a0, a1, a2, nullptr};
  EXPECT_EQ(dos_args(3, argv), (std::vector<std::string>{"PCDEMO", "/d", "Data Dir"}));
}

}  // namespace
}  // namespace host
