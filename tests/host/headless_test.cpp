/*
 * Runs small programs on the headless host and checks that scripted keys, frames, sound files and
 * stops take effect at the right virtual time. The programs talk to the machine through video
 * memory, ports and BIOS calls; beeper and letter_changer never return, so a script must stop
 * them, while key_reader ends at Enter. What the programs saw comes back through the globals
 * g_keys and g_first_screen, so g_keys is cleared before each test that looks at it. Some tests
 * use run_headless; others call start, run_program and, where needed, finish themselves to inspect
 * the machine afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/png_file.h"
#include "host/wav_file.h"
#include "pc/api.h"
#include "pc/mixer.h"
#include "pc/video.h"

namespace host {
namespace {

std::filesystem::path out_dir(const std::string& name) {
  auto dir = std::filesystem::path(TEST_BINARY_DIR) / "host_test_out" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<char> bytes_of(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Writes a line of text, starts a speaker tone and waits to be stopped.
int beeper(int, char**) {
  const char* text = "Beep";
  for (int i = 0; text[i]; ++i) {
    // A text cell takes two bytes: the character at the even offset and its colours at the odd
    // one.
    pc::pokeb(0xB800, pc::u16(i * 2), pc::u8(text[i]));
    pc::pokeb(0xB800, pc::u16(i * 2 + 1), 0x1E);
  }
  pc::outportb(0x43, 0xB6);  // channel 2, square wave
  pc::outportb(0x42, 0xA9);  // 1193182 / 0x04A9: about 1 kHz
  pc::outportb(0x42, 0x04);
  // Bits 0 and 1 open the timer's gate and connect it to the speaker; reading the port first keeps
  // its other bits. The endless port reads that follow let virtual time move on until the script
  // stops the program.
  pc::outportb(0x61, pc::u8(pc::inportb(0x61) | 3));
  while (true) pc::inportb(0x61);
}

// Reads keys through BIOS interrupt 16h up to Enter.
std::vector<pc::u16> g_keys;
int key_reader(int, char**) {
  while (true) {
    pc::Regs r;
    // Function 0 waits for a key and takes it out of the buffer. The key is stored before the test
    // for Enter, so Enter is the last entry in g_keys.
    r.ax = 0x0000;
    pc::int86(0x16, r);
    g_keys.push_back(r.ax);
    if (r.al() == '\r') return 0;
  }
}

TEST(Headless, SameScriptGivesByteIdenticalFramesAndAudio) {
  const std::string script =
      "at 100ms frame a.png\n"
      "at 150ms wav sound/a.wav\n"
      "at 200ms stop 0\n";
  // Two complete runs in separate folders; the same bytes in both show that nothing from the wall
  // clock or the first run leaks into the output.
  std::filesystem::path dirs[2] = {out_dir("same1"), out_dir("same2")};
  for (const auto& dir : dirs) {
    HeadlessConfig config;
    config.machine.drive = dir;
    config.script = script;
    config.out = dir;
    EXPECT_EQ(run_headless(beeper, {"BEEPER"}, config), 0);
  }
  for (const char* name : {"a.png", "sound/a.wav"}) {
    auto first = bytes_of(dirs[0] / name);
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_EQ(first, bytes_of(dirs[1] / name)) << name;
  }
  // The WAV holds exactly the samples finished at its time, and the tone is in them.
  auto samples = read_wav(dirs[0] / "sound" / "a.wav");
  EXPECT_EQ(samples.size(), pc::samples_complete(pc::ticks_from_ms(150)));
  // Silence would repeat one value throughout, so finding a sample that differs from the first
  // proves that the tone was recorded.
  EXPECT_NE(std::count(samples.begin(), samples.end(), samples.front()), std::ptrdiff_t(samples.size()));
}

TEST(Headless, FrameFileShowsWhatTheAdapterRenders) {
  auto dir = out_dir("frame");
  HeadlessHost host(parse_script("at 50ms frame shot.png\nat 100ms stop\n"), dir);
  pc::MachineConfig mc;
  mc.drive = dir;
  mc.host = &host;
  pc::Machine m(mc);
  host.start(m);
  pc::run_program(m, beeper, {"BEEPER"});
  host.finish(m);
  pc::Frame now;
  // beeper writes its text once at the start and then leaves the screen alone, so a render after
  // the stop must match the picture taken at 50 ms.
  m.video().render(now);
  pc::Frame saved = read_png(dir / "shot.png");
  EXPECT_GT(saved.width, 0);
  EXPECT_EQ(saved.width, now.width);
  EXPECT_EQ(saved.height, now.height);
  EXPECT_EQ(saved.rgb, now.rgb);
}

// Shows 'A', and from 100 ms on 'B'.
pc::Frame g_first_screen;
int letter_changer(int, char**) {
  pc::pokeb(0xB800, 0, 'A');
  // Keeps the picture with 'A' for the test, which could not get at it once 'B' has been written.
  pc::machine().video().render(g_first_screen);
  while (pc::machine().now() < pc::ticks_from_ms(100)) pc::inportb(0x80);
  pc::pokeb(0xB800, 0, 'B');
  while (true) pc::inportb(0x80);
}

TEST(Headless, FrameIsTakenAtTheFirstRetraceAfterItsTime) {
  auto dir = out_dir("retrace");
  // The frame event runs at 100 ms, before the program writes 'B'; the retrace comes later.
  HeadlessHost host(parse_script("at 100ms frame f.png\nat 200ms stop\n"), dir);
  pc::MachineConfig mc;
  mc.host = &host;
  pc::Machine m(mc);
  host.start(m);
  pc::run_program(m, letter_changer, {"LETTERS"});
  pc::Frame last;
  m.video().render(last);
  // If 'A' and 'B' rendered alike, the comparison below would hold whichever moment the frame was
  // taken at.
  ASSERT_NE(last.rgb, g_first_screen.rgb);
  EXPECT_EQ(read_png(dir / "f.png").rgb, last.rgb);
}

TEST(Headless, TypedTextAndKeyPressesReachTheProgram) {
  g_keys.clear();
  HeadlessConfig config;
  config.script =
      "at 10ms key press Escape\n"
      "at 100ms type \"Hi!\\r\"\n"
      "at 5s stop 9\n";
  // Status 0 means the program returned at Enter; had a key been lost, it would have waited until
  // the stop at 5 s and ended with 9.
  EXPECT_EQ(run_headless(key_reader, {"KEYS"}, config), 0);
  // Scan code high, character low, as interrupt 16h gives them.
  EXPECT_EQ(g_keys, (std::vector<pc::u16>{0x011B, 0x2348, 0x1769, 0x0221, 0x1C0D}));
}

TEST(Headless, StopEndsTheProgramAtItsTimeWithItsStatus) {
  struct Case {
    const char* script;
    int status;
    pc::Ticks at;
  };
  const Case cases[] = {
      {"at 100ms stop\n", kScriptStopStatus, pc::ticks_from_ms(100)},
      {"at 2.5s stop 7\n", 7, pc::ticks_from_ms(2500)},
      {"at 0ms stop 0\n", 0, 0},
  };
  for (const Case& c : cases) {
    HeadlessHost host(parse_script(c.script), ".");
    pc::MachineConfig mc;
    mc.host = &host;
    pc::Machine m(mc);
    host.start(m);
    EXPECT_EQ(pc::run_program(m, beeper, {"BEEPER"}), c.status) << c.script;
    EXPECT_GE(m.now(), c.at) << c.script;
    // The stop may come late by one yield_cost at most, the allowance for the step the program is
    // in when the time is reached.
    EXPECT_LE(m.now(), c.at + mc.yield_cost) << c.script;
  }
}

// Writes a line and reads keys up to Enter.
int say_and_read(int argc, char** argv) {
  for (int i = 0; i < 5; ++i) pc::pokeb(0xB800, pc::u16(i * 2), pc::u8("Done."[i]));
  return key_reader(argc, argv);
}

TEST(Headless, EventsAfterTheProgramEndsDoNotRunButItsFramesShowTheLastPicture) {
  auto dir = out_dir("late");
  g_keys.clear();
  // Enter ends the program at 10 ms, long before the other three events. The stop must then have
  // no effect, so the status stays 0 rather than 4, yet both frames are still written by finish,
  // even the one placed after the stop.
  HeadlessHost host(parse_script("at 10ms type \"\\r\"\nat 1s frame late.png\nat 2s stop 4\nat 3s frame later.png\n"), dir);
  pc::MachineConfig mc;
  mc.drive = dir;
  mc.host = &host;
  pc::Machine m(mc);
  host.start(m);
  EXPECT_EQ(pc::run_program(m, say_and_read, {"KEYS"}), 0);
  const pc::Ticks ended = m.now();
  host.finish(m);
  EXPECT_EQ(host.events_run(), 1u);
  EXPECT_EQ(m.now(), ended) << "no time passes for the late frames";
  pc::Frame last;
  m.video().render(last);
  for (const char* name : {"late.png", "later.png"}) {
    ASSERT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_EQ(read_png(dir / name).rgb, last.rgb) << name;
  }
}

TEST(Headless, BadScriptIsRefusedBeforeTheProgramRuns) {
  HeadlessConfig config;
  config.script = "at 1s key down Nope\n";
  // Cleared first, so an empty list at the end shows that key_reader never got a key.
  g_keys.clear();
  EXPECT_THROW(run_headless(key_reader, {"KEYS"}, config), ScriptError);
  EXPECT_TRUE(g_keys.empty());
}

}  // namespace
}  // namespace host
