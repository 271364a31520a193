// A whole volume program as a user meets it (built once per volume and sound build): the main
// menu, the demos after the idle time, every page, a new game saved and restored, quitting;
// and the demos replayed pass by pass, the same on every run (and, compared by
// demo_builds.cmake, in both builds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/random.h"
#include "game/shm.h"
#include "game/sound.h"
#include "host/headless.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_menu.h"
#include "shell/verdan_play.h"
#include "tests/game/test_dirs.h"
#include "tools/vga_world.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/robj_util.h"
#include "world/rplayer.h"

namespace rysa::test {
namespace {

namespace fs = std::filesystem;

fs::path fresh_drive(const std::string& name) {
  fs::path dir = own_test_dir(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(fs::path(TEST_BINARY_DIR) / "drive"))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
  return dir;
}

// Pixels of the shown page in the bright colours 10 to 15 that texts are printed in (VGA).
int bright_pixels() {
  const pc::Video& v = pc::machine().video();
  int n = 0;
  for (int y = 16; y < 184; ++y) {
    for (int x = 16; x < 304; ++x) {
      const u8 c = v.plane_byte(x & 3, u16(pageshow * 0x4000 + y * 80 + x / 4));
      n += c >= 10 && c <= 15;
    }
  }
  return n;
}

bool has_ebbs() { return std::strchr(menu2, 'E') != nullptr; }

// The checkpoint that marks page n of the menu board; 0 for none.
s16 page_mark(s16 n) {
  s16 found = 0;
  for (s16 o = 1; o < numobjs; ++o)
    if (objs[o].kind == CHECKPT && objs[o].cnt == n) found = o;
  return found;
}

// The colour of the shown page's pixel at (x, y) (VGA).
u8 shown_pixel(int x, int y) {
  return pc::machine().video().plane_byte(x & 3, u16(pageshow * 0x4000 + y * 80 + x / 4));
}

// The page shown is page `steps` of the chain that starts at page `first`: the screen shows the
// board from that page's checkpoint on, so each text of the board there is seen in its place
// and in its ink.
void expect_page(s16 first, int steps) {
  s16 c = page_mark(first);
  for (int i = 0; i < steps && c != 0; ++i) c = page_mark(objs[c].xd);
  ASSERT_NE(c, 0) << "page " << steps << " of the chain from " << first << " is missing";
  const int px = objs[c].x, py = objs[c].y;
  int texts = 0;
  for (s16 o = 1; o < numobjs; ++o) {
    const objtype& t = objs[o];
    if ((t.kind != TEXT6 && t.kind != TEXT8) || t.xd == t.yd) continue;
    const int x = t.x - px, y = t.y - py;
    if (x < 0 || y < 0 || x + t.xl > 320 || y + t.yl > 200) continue;
    ++texts;
    const int ink = t.xd == 0 ? 8 : (std::abs(t.xd) & 7) + 8;  // what the font colour makes of it
    int inked = 0;
    for (int j = y; j < y + t.yl; ++j)
      for (int i = x; i < x + t.xl; ++i) inked += shown_pixel(i, j) == ink;
    EXPECT_GT(inked, t.xl / 2) << "\"" << t.text << "\" is not where page " << objs[c].cnt << " has it";
  }
  EXPECT_GT(texts, 0) << "page " << objs[c].cnt << " has no text to look for";
}

// --- the whole program ---

// One step of the user's session: an event of the host's script at a time, a picture, and
// what must hold then.
struct Step {
  double at;          // seconds
  std::string event;  // "key press S", "type \"TEST\\r\"", "stop 99", or empty
  std::string frame;  // PNG name, or empty
  std::function<void()> check;
};

TEST(WholeProgram, MenuDemosPagesGameSaveRestoreAndQuit) {
  const fs::path drive = fresh_drive("program_drive");
  const fs::path out = own_test_dir("program");
  fs::remove_all(out);
  fs::create_directories(out);
  std::string slot_board;
  {
    char name[kBoardNameBytes];
    saveslotname(name, 0);
    slot_board = name;
  }
  auto in_menu = [] { EXPECT_STREQ(curlevel, introboard) << "not at the menu"; };

  std::vector<Step> steps;
  double t = 1;
  auto add = [&](double dt, std::string event, std::string frame = "", std::function<void()> check = {}) {
    t += dt;
    steps.push_back({t, std::move(event), std::move(frame), std::move(check)});
  };
  add(0, "type \"nnkv\"");  // set-up: no digital sound, no music, keyboard, VGA
  add(3, "", "01_menu.png", in_menu);
  // No key: after 300 ticks the demos start; a key ends them.
  add(20, "", "02_demo.png", [] {
    EXPECT_EQ(macplay, 1) << "no demo playing";
    EXPECT_STREQ(curlevel, demoboard[0]);
    EXPECT_EQ(countobj(MAPDEMO), 1);
  });
  add(1, "key press Space");
  add(3, "", "", [&] {
    EXPECT_EQ(macplay, 0);
    in_menu();
  });
  // The pages: the story with its how-to-play page, ordering, credits, (bulletin), noise maker.
  // Each key's chain starts at its page: story 0, ordering 8, credits 12, bulletin 20.
  struct Chain {
    std::string key;
    s16 first;
    int pages;
  };
  const Chain chains[] = {{"S", 0, 3}, {"O", 8, 2}, {"C", 12, 1}, {"E", 20, 1}};
  for (const Chain& chain : chains) {
    const std::string& k = chain.key;
    if (k == "E" && !has_ebbs()) continue;
    add(1, "key press " + k);
    for (int p = 0; p < chain.pages; ++p) {
      add(2.5, "", "03_page_" + k + std::to_string(p + 1) + ".png", [first = chain.first, p] {
        EXPECT_EQ(scrnxs, 20);
        expect_page(first, p);
        EXPECT_GT(bright_pixels(), 2000) << "a page without its text";
      });
      add(0.5, "key press Space");
    }
    add(2.5, "", "", [] { EXPECT_EQ(scrnxs, 15) << "the page chain did not end"; });
  }
  add(1, "key press N");
  add(2.5, "", "04_noise_maker.png", [] {
    EXPECT_EQ(scrnxs, 20);
    expect_page(99, 0);
  });
  add(0.2, "key press D1");
  add(0.3, "key press Q");
  add(0.5, "key press Escape");
  add(2.5, "", "", [&] {
    EXPECT_EQ(scrnxs, 15);
    in_menu();
  });
  // The help text from the menu's Instructions; it fits its window, so Space closes it.
  add(1, "key press I");
  add(1, "", "04_help.png", [] { EXPECT_NE(textmsg, nullptr) << "no help text shown"; });
  add(0.5, "key press Space");
  add(1, "", "", [&] {
    EXPECT_EQ(textmsg, nullptr) << "Space did not close the help text";
    in_menu();
  });
  // A new game, saved in the first slot under a name, and quit.
  add(1, "key press P");
  add(3, "", "05_new_game.png", [] {
    EXPECT_STREQ(curlevel, mapboard);
    EXPECT_EQ(gameover, 0);
  });
  // The same help text on F1 in play.
  add(0.5, "key press F1");
  add(1, "", "05_help_in_play.png", [] { EXPECT_NE(textmsg, nullptr) << "no help text shown"; });
  add(0.5, "key press Enter");
  add(1, "", "", [] {
    EXPECT_EQ(textmsg, nullptr) << "Enter did not close the help text";
    EXPECT_EQ(gameover, 0);
  });
  add(1, "key press S");
  add(1, "", "06_save_window.png");
  add(0.2, "key press Enter");
  add(0.5, "type \"TEST\\r\"");
  add(1.5, "", "", [] { EXPECT_STREQ(savename[0], "TEST"); });
  add(0.5, "key press Q");
  add(1, "", "07_quit_question.png", [] { EXPECT_EQ(gameover, 0); });
  add(0.2, "key press Y");
  add(2, "", "08_menu_after_game.png", in_menu);
  // The saved game restored from the menu.
  add(1, "key press R");
  add(1, "", "09_restore_window.png");
  add(0.2, "key press Enter");
  add(3, "", "10_restored_game.png", [&] {
    EXPECT_EQ(std::string(curlevel), slot_board);
    EXPECT_EQ(gameover, 0);
  });
  add(0.5, "key press Escape");
  add(0.5, "key press Y");
  add(2, "", "", in_menu);
  add(1, "key press Escape");  // the menu's quit leaves the program
  add(5, "stop 99");

  std::ostringstream script;
  for (const Step& s : steps) {
    if (!s.event.empty()) script << "at " << s.at << "s " << s.event << "\n";
    if (!s.frame.empty()) script << "at " << s.at << "s frame " << s.frame << "\n";
  }

  default_vgapal(vgapal);
  host::HeadlessHost host(host::parse_script(script.str()), out);
  pc::MachineConfig config;
  config.drive = drive;
  config.host = &host;
  pc::Machine machine(config);
  host.start(machine);
  for (const Step& s : steps)
    if (s.check) machine.scheduler().at(pc::ticks_from_ms(std::uint64_t(s.at * 1000)), s.check);
  const int status = pc::run_program(machine, &rysa::main, {pgmname});
  host.finish(machine);

  EXPECT_EQ(status, 0) << "the program did not end on the menu's quit; frames in " << out;
  EXPECT_EQ(pc::peekb(0x40, 0x49), 3) << "no text mode at the end";
  EXPECT_TRUE(fs::exists(drive / slot_board)) << "no saved game";
  for (const Step& s : steps) {
    if (s.frame.empty()) continue;
    EXPECT_TRUE(fs::exists(out / s.frame)) << s.frame;
  }
}

// --- the demos, pass by pass ---

using Digest = std::uint64_t;
constexpr Digest kFnvStart = 14695981039346656037ull;

Digest fnv(Digest h, u8 byte) { return (h ^ byte) * 1099511628211ull; }
Digest fnv16(Digest h, int v) { return fnv(fnv(h, u8(v)), u8(v >> 8)); }

Digest world_digest() {
  Digest h = fnv16(kFnvStart, numobjs);
  for (s16 i = 0; i < numobjs; ++i) {
    const objtype& o = objs[i];
    for (int v : {int(o.kind), int(o.x), int(o.y), int(o.xd), int(o.yd), int(o.stat), int(o.substat),
                  int(o.statcount), int(o.cnt)})
      h = fnv16(h, v);
  }
  for (int v : {int(pl.level), int(pl.health), int(pl.score), int(pl.score >> 16), int(invheld())})
    h = fnv16(h, v);
  for (const auto& column : bd)
    for (u16 cell : column) h = fnv16(h, cell & 0x3FFF);
  return h;
}

Digest shown_page_digest(const pc::Video& v) {
  Digest h = kFnvStart;
  const u16 base = u16(pageshow * 0x4000);
  for (int plane = 0; plane < 4; ++plane)
    for (u16 off = 0; off < 16000; ++off) h = fnv(h, v.plane_byte(plane, u16(base + off)));
  return h;
}

// Keeps, for each pass of each demo, the world and the picture shown as they are at the last
// retrace of the pass (while it waits for the clock, with its work done). Once every demo of
// the volume has run, it types a key that stops the next one.
class DemoWatcher : public host::HeadlessHost {
 public:
  DemoWatcher() : HeadlessHost({}, ".") {}

  struct Pass {
    s16 demo, count;
    Digest world, picture;
    bool operator==(const Pass&) const = default;
  };
  std::vector<Pass> passes;
  bool cycle_done = false;
  s16 min_x[kDemoEntries] = {}, max_x[kDemoEntries] = {}, min_y[kDemoEntries] = {}, max_y[kDemoEntries] = {};

  void retrace(pc::Machine& m) override {
    HeadlessHost::retrace(m);
    if (cycle_done) return;
    if (macplay != 0) started_ = true;
    if (started_ && demonum > 0) left_first_ = true;
    if (left_first_ && demonum == 0) {
      cycle_done = true;
      m.keyboard().host_key(pc::Key::Space, true);
      m.scheduler().at(m.now() + pc::ticks_from_ms(30), [&m] { m.keyboard().host_key(pc::Key::Space, false); });
      return;
    }
    if (macplay == 0) return;
    const Pass p{demonum, gamecount, world_digest(), shown_page_digest(m.video())};
    if (passes.empty() || passes.back().demo != demonum) {
      min_x[demonum] = max_x[demonum] = objs[0].x;
      min_y[demonum] = max_y[demonum] = objs[0].y;
    }
    min_x[demonum] = std::min(min_x[demonum], objs[0].x);
    max_x[demonum] = std::max(max_x[demonum], objs[0].x);
    min_y[demonum] = std::min(min_y[demonum], objs[0].y);
    max_y[demonum] = std::max(max_y[demonum], objs[0].y);
    if (!passes.empty() && passes.back().demo == p.demo && passes.back().count == p.count)
      passes.back() = p;
    else
      passes.push_back(p);
  }

 private:
  bool started_ = false;
  bool left_first_ = false;
};

// The demos as a fresh program set up without music shows them: every first-time hint still
// to come, no song (the sound is not set up here, so no song of an earlier run is left).
// Then, after demo_start_ticks, drawing random numbers and counting passes meanwhile as a
// menu might: a demo must play the same wherever the clock, the generator and the pass count
// stand when it starts.
u16 demo_start_ticks = 0;

int run_demos(int, char**) {
  inithints();
  first_knife = 1;
  first_hitknight = 1;
  musicflag = 0;
  start_vga_world();
  const u16 start = *myclock;
  while (u16(*myclock - start) < demo_start_ticks) {
    rnd();
    ++gamecount;
  }
  dodemo();
  end_vga_world();
  return 0;
}

std::vector<DemoWatcher::Pass> replay(const fs::path& drive, DemoWatcher& watcher, u16 start_ticks = 0) {
  demo_start_ticks = start_ticks;
  pc::MachineConfig config;
  config.drive = drive;
  config.host = &watcher;
  pc::Machine machine(config);
  watcher.start(machine);
  machine.scheduler().at(pc::ticks_from_ms(300000), [&machine] {
    ADD_FAILURE() << "the demos did not end";
    machine.keyboard().host_key(pc::Key::Escape, true);
  });
  default_vgapal(vgapal);
  EXPECT_EQ(pc::run_program(machine, run_demos, {pgmname}), 0);
  EXPECT_TRUE(watcher.cycle_done);
  return watcher.passes;
}

TEST(DemoReplay, EveryDemoPlaysTheSamePassesOnEveryRunWheneverItStarts) {
  const fs::path drive = fresh_drive("demo_drive");
  DemoWatcher one, two;
  const auto first = replay(drive, one);
  const auto second = replay(drive, two, 23);  // started later

  int demos = 0;
  while (demos < kDemoEntries && demolvl[demos] != 0) ++demos;
  for (int d = 0; d < demos; ++d) {
    int n = 0;
    for (const auto& p : first) n += p.demo == d;
    EXPECT_GT(n, 100) << "demo " << d << " is too short to show real play";
    // Rysa gets about: she walks and jumps a fair way.
    EXPECT_GE(one.max_x[d] - one.min_x[d], 96) << "demo " << d;
    EXPECT_GE(one.max_y[d] - one.min_y[d], 32) << "demo " << d;
  }
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i)
    ASSERT_TRUE(first[i] == second[i]) << "pass " << first[i].count << " of demo " << first[i].demo
                                       << " differs in a run started 23 ticks later";

  // What demo_builds.cmake compares between the two builds.
  const char* out = std::getenv("DEMO_DIGEST_FILE");
  const fs::path file = out != nullptr ? fs::path(out) : own_test_dir("digest") / "passes.txt";
  fs::create_directories(file.parent_path());
  std::ofstream f(file);
  for (const auto& p : first) f << p.demo << ' ' << p.count << ' ' << std::hex << p.world << ' ' << p.picture << std::dec << '\n';
}

}  // namespace
}  // namespace rysa::test
