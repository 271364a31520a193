// Macro files: played to the end (or for a bounded number of polls), the controller values
// they give checked, and the buffer given back.
#include "fuzz/target.h"
#include "game/gamectrl.h"
#include "game/macro.h"

namespace rysa::fuzz {
namespace {

constexpr int kMaxPolls = 4096;

void setup() {}

void input(Bytes bytes) {
  put_file("fuzz.mac", bytes);
  playmac("fuzz.mac");
  for (int poll = 0; poll < kMaxPolls && macplay; ++poll) {
    getmac();
    ++gamecount;
    check(macofs <= maclen || !macplay, "playback ran past the macro");
  }
  stopmac();
  check(blocks_held().empty(), "the macro buffer is held after playback");
  check(files_open() == 0, "a file was left open");
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)
