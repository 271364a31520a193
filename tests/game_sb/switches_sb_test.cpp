// The "/SB" switch names the card's port and interrupt for the card scan; without it they are
// 0, whatever they were, and the scan finds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/config.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/sbkit.h"

namespace rysa {
namespace {

int run_switches(int argc, char** argv) {
  cfg_getpath(argc, argv);
  cfg_init(argc, argv);
  return 0;
}

TEST(SbSwitch, NamesThePortAndInterruptBeforeTheScan) {
  struct Case {
    std::vector<std::string> args;
    u16 port, interrupt;
  };
  for (const Case& c : {Case{{"RYSA1SB", "/sb"}, 0x220, 3}, Case{{"RYSA1SB", "/SB"}, 0x220, 3},
                        Case{{"RYSA1SB"}, 0, 0}, Case{{"RYSA1SB", "/SBX"}, 0, 0}}) {
    SCOPED_TRACE(c.args.back());
    pc::Machine m;
    pc::ct_io_addx = 0x240;
    pc::ct_int_num = 5;
    ASSERT_EQ(pc::run_program(m, run_switches, c.args), 0);
    EXPECT_EQ(pc::ct_io_addx, c.port);
    EXPECT_EQ(pc::ct_int_num, c.interrupt);
  }
  pc::ct_io_addx = pc::ct_int_num = 0;
}

}  // namespace
}  // namespace rysa
