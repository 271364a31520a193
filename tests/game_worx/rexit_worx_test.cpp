// The fatal-error exit of the WORX build, reached through a missing shape file.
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
  // A cell is two bytes with the character first, so row 4 starts at offset 4 * 80 * 2 = 640. On a
  // blank row the search gives npos, and npos + 1 wraps to 0, which yields an empty string.
  std::string s;
  for (int col = 0; col < 80; ++col) s += char(pc::peekb(0xB800, u16((row * 80 + col) * 2)));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(FatalExit, MissingShapeFileEndsWithCode115AndFreeMemory) {
  fs::path drive = fs::path(TEST_OUT_DIR) / "rexit_worx_test_drive";
  // The drive starts out empty, so there is no shape file to find.
  fs::remove_all(drive);
  fs::create_directories(drive);
  host::HeadlessHost host(host::parse_script("at 1s type \"ynkV\"\nat 10s stop 99\n"), drive);
  pc::MachineConfig mc;
  mc.drive = drive;
  mc.host = &host;
  pc::Machine m(mc);
  const pc::Isr bios_int9 = pc::getvect(9);
  vocflag = 1;
  host.start(m);

  EXPECT_EQ(pc::run_program(m, &rysa::main, {"RYSA1"}), 1);
  EXPECT_EQ(pc::peekb(0x40, 0x49), 3) << "text mode not restored";
  EXPECT_EQ(pc::getvect(9), bios_int9) << "keyboard handler left installed";
  // The free memory is read here, after the program has ended, so the row matches only if the
  // figure it printed equals what is free now.
  EXPECT_EQ(text_row(4), " Yikes!  An error has occured.  Please report this code:  115-" +
                         std::to_string(pc::dos_free_memory()));
  EXPECT_EQ(text_row(6), erroraddr);
  EXPECT_EQ(text_row(8), " The problem may be due to not enough free RAM or disk space.");
  EXPECT_EQ(text_row(9), "");
}

}  // namespace
}  // namespace rysa
