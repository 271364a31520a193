// recdemo: records one of a volume's demo macros by playing its demo board with scripted keys.
//
//   recdemoN DRIVE ENTRY NAME SCRIPT
//
// Puts up entry ENTRY of volume N's demo table as the demos do (its board from DRIVE, its
// level, Rysa at her checkpoint, the demo banner) and plays it with the keys of SCRIPT, a
// script of the headless host, while the game records them. Just after the script's last
// event the game ends and the recording is written into DRIVE under the entry's macro name,
// which must be NAME. The demo's first frame is played at 1 s (clock tick 18); a demo replays
// from its first recorded input, so a script holds a key from before then.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/sound.h"
#include "host/headless.h"
#include "pc/machine.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_menu.h"
#include "shell/verdan_panels.h"
#include "shell/verdan_play.h"
#include "tools/vga_world.h"
#include "world/rman.h"

namespace {

using namespace rysa;

constexpr u16 kStartTick = 18;  // the clock when the demo starts

int record(int argc, char** argv) {
  if (argc < 2) return 2;
  demonum = s16(std::atoi(argv[1]));
  start_vga_world();
  for (s32& s : hiscore) s = std::numeric_limits<s32>::max();  // no high-score entry at the end

  setpagemode(1);
  gamecount = 0;
  drawgamewin();
  drawcmds();
  demo_enter();
  // A demo's play loop adds the banner in its first pass, before anything moves.
  addobj(MAPDEMO, objs[0].x, objs[0].y);
  while (*myclock < kStartTick) {
  }
  recordmac(demoname[demonum]);
  play(0);
  const bool recorded = macrecord != 0;
  macrecend();
  end_vga_world();
  return recorded ? 0 : 3;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "recdemo: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return fail("usage: recdemoN DRIVE ENTRY NAME SCRIPT");
  const int entry = std::atoi(argv[2]);
  if (entry < 0 || entry >= kDemoEntries || demolvl[entry] == 0)
    return fail(std::string("no demo entry ") + argv[2]);
  if (std::strcmp(demoname[entry], argv[3]) != 0)
    return fail(std::string("entry ") + argv[2] + " is " + demoname[entry] + ", not " + argv[3]);
  std::ifstream in(argv[4]);
  if (!in) return fail(std::string("cannot read ") + argv[4]);
  std::stringstream text;
  text << in.rdbuf();

  try {
    std::vector<host::ScriptEvent> events = host::parse_script(text.str());
    pc::Ticks last = 0;
    for (const auto& e : events) last = std::max(last, e.at);
    host::HeadlessHost host(std::move(events), ".");
    pc::MachineConfig config;
    config.drive = argv[1];
    config.host = &host;
    pc::Machine machine(config);
    host.start(machine);
    machine.scheduler().at(last + pc::ticks_from_ms(200), [] { gameover = 1; });
    const int status = pc::run_program(machine, record, {"RECDEMO", argv[2]});
    host.finish(machine);
    if (status == 3) return fail(std::string(argv[4]) + ": the recording ended before the script");
    if (status != 0) return fail("the game ended with status " + std::to_string(status));
  } catch (const std::exception& e) {
    return fail(std::string(argv[4]) + ": " + e.what());
  }
  return 0;
}
