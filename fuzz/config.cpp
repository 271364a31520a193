// The configuration file: loaded, its high-score table shown, saved; the saved file, loaded
// and saved again, gives the same bytes. The input's length picks the video mode.
#include "fuzz/target.h"
#include "game/config.h"
#include "game/gr.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_cfg.h"

namespace rysa::fuzz {
namespace {

void setup() { start_screen(kModeVga, xshafile); }

void input(Bytes bytes) {
  screen_in_mode(mode_of(bytes), xshafile);
  path[0] = 0;
  put_file(cfgfname, bytes);
  loadcfg();
  printhi(0);
  check(savecfg(), "the configuration was not written");
  const std::vector<u8> first = file_bytes(cfgfname);
  loadcfg();
  check(savecfg(), "the configuration was not written");
  check(file_bytes(cfgfname) == first, "a saved configuration, read back and saved again, differs");
  check(files_open() == 1, "a file was left open");  // the shape file stays open
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)
