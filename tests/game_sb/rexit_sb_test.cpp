// The fatal-error exit of the Sound Blaster build, reached through a missing shape file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/sound.h"
#include "host/headless.h"
#include "pc/api.h"
#include "pc/dos.h"
#include "pc/program.h"
#include "shell/rvol.h"
#include "shell/verdan.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

// Row (0-based) of the colour text screen, trailing blanks dropped.
std::string text_row(int row) {
  std::string s;
  for (int col = 0; col < 80; ++col) s += char(pc::peekb(0xB800, u16((row * 80 + col) * 2)));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The advice names the digital effects only when the set-up dialog turned them on.
TEST(FatalExit, MissingShapeFileEndsWithCode9AndMemoryAdvice) {
  struct Case {
    const char* keys;  // digital sound, music, keyboard, VGA
    bool digital_advice;
  } cases[] = {{"ynkV", true}, {"nnkV", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fs::path drive = fs::path(TEST_OUT_DIR) / "rexit_sb_test_drive";
    fs::remove_all(drive);
    fs::create_directories(drive);
    // The sound library is there (digital sound needs it): only the shape file is missing.
    fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / "rysa1.vcl", drive / "rysa1.vcl");
    host::HeadlessHost host(
        host::parse_script(std::string("at 1s type \"") + c.keys + "\"\nat 10s stop 99\n"), drive);
    pc::MachineConfig mc;
    mc.drive = drive;
    mc.host = &host;
    pc::Machine m(mc);
    const pc::Isr bios_int9 = pc::getvect(9);
    vocflag = 1;
    musicflag = 1;
    host.start(m);

    EXPECT_EQ(pc::run_program(m, &rysa::main, {"RYSA1"}), 1);
    EXPECT_EQ(pc::peekb(0x40, 0x49), 3) << "text mode not restored";
    EXPECT_EQ(pc::getvect(9), bios_int9) << "keyboard handler left installed";
    EXPECT_EQ(text_row(4), " Yikes, this game is goofed!  Please report this code:  <9>");
    EXPECT_EQ(text_row(6), erroraddr);
    std::vector<std::string> advice = {
        "   Problem: You don't have enough free RAM to run this game properly.",
        " Solutions: Boot from a blank floppy disk",
        "            Run this game without any TSR's in memory",
        "            Buy more memory (640K is required)",
    };
    if (c.digital_advice)
      advice.push_back("            Turn off the digital Sound Blaster effects -- they eat up RAM");
    for (size_t i = 0; i < advice.size(); ++i) EXPECT_EQ(text_row(8 + int(i)), advice[i]) << i;
    EXPECT_EQ(text_row(8 + int(advice.size())), "");
  }
}

}  // namespace
}  // namespace rysa
