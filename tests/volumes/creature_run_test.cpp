// The volume's program run whole as a user would play it: past the set-up summary, a new game,
// then a saved game restored into a level full of creatures, of hazards, or of crawlers and
// texts. Every creature that comes into view is drawn where it is, they move from frame to
// frame, and the same script gives the same frames again.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/grl.h"
#include "host/headless.h"
#include "host/png_file.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "tests/game/test_dirs.h"
#include "world/rman.h"
#include "world/robj_util.h"

namespace rysa::test {
namespace {

namespace fs = std::filesystem;

// The set-up summary confirmed, a new game, the restore key and the first slot, the hidden
// sequence that gives a shield (so that the run never ends in a death), a look at the level,
// then a few steps to the right. The looks fall where the creatures move in both builds: the
// WORX build's clock runs at 19.4 ticks a second, the Sound Blaster build's at 18.2, so the
// same pass comes at different times.
std::string script(double look) {
  auto at = [](double s) { return "at " + std::to_string(s) + "s"; };
  return "at 1s key press Enter\n"
         "at 3s type \"p\"\n"
         "at 4.5s frame start.png\n"
         "at 5s type \"r\"\n"
         "at 6s key press Enter\n"
         "at 7s type \"xxx\"\n" +
         at(look) + " frame a.png\n" + at(look + 0.5) + " frame b.png\n" + at(look + 1) +
         " frame c.png\n"
         "at 10s key down Right\n"
         "at 10.6s key up Right\n"
         "at 11s frame d.png\n"
         "at 12s stop\n";
}
const char* const kFrames[] = {"start.png", "a.png", "b.png", "c.png", "d.png"};
constexpr double kLastLookSeconds = 11.5;  // creatures seen later may not be drawn yet

std::vector<char> bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Pixels that differ inside the play viewport (the game window's inner area).
int play_area_changes(const pc::Frame& a, const pc::Frame& b) {
  int n = 0;
  for (int y = 16; y < 184; ++y)
    for (int x = 80; x < 312; ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

// The kinds whose handlers draw through the shared drawing helper, and the table each draws.
const std::map<s16, s16>& creature_tables() {
  static const std::map<s16, s16> tables = [] {
    std::map<s16, s16> t;
    for (s16 k : {BIGANT, ANT, INCHWORM, BOBSLUG, FATSO, ROMAN, CRAB, BUNNY, FROG, EXPL1, EXPL2, FLY,
                  PHOENIX, BAT, DEMON, FIREBALL, BEENEST, BEESWARM, EYE, JELLYFISH, BADFISH, BUBBLE,
                  SEAROCK, ZAPPER, FIRE, BOLL, LUMA, KNIGHT, SKULL, VINECLIMB, SNAKE, CROC, PAC})
      t[k] = kindtable[k];
    t[CLOUD] = t[BOULDER] = 14;  // pictures of the items table
    t[SCORE] = 4;                // the digits
    return t;
  }();
  return tables;
}

struct Draw {
  s16 table, x, y;
};
std::vector<Draw> draws;  // since the last retrace
void note_draw(s16 code, s16 x, s16 y) {
  draws.push_back({s16((code >> 8) & 63), x, y});
  if (gamevp != nullptr) drawshape(gamevp, code, x, y);
}

// At every retrace: which creature kinds are in view, and which were drawn near an object of
// theirs since the last one.
class Watcher : public host::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  std::set<s16> seen, drawn;

  void retrace(pc::Machine& m) override {
    HeadlessHost::retrace(m);
    if (double(m.now()) / pc::kPitHz < kLastLookSeconds) {
      for (s16 o = 1; o < numobjs && o < MAX_OBJS; ++o) {
        const objtype& obj = objs[o];
        const auto it = creature_tables().find(obj.kind);
        if (it == creature_tables().end() || gamevp == nullptr || onscreen(o) == 0) continue;
        seen.insert(obj.kind);
        for (const Draw& d : draws)
          if (d.table == it->second && d.x >= obj.x - 16 && d.x <= obj.x + obj.xl + 16 && d.y >= obj.y - 16 &&
              d.y <= obj.y + obj.yl + 16)
            drawn.insert(obj.kind);
      }
    }
    draws.clear();
  }
};

class CreatureRun : public ::testing::TestWithParam<int> {
 protected:
  // The volume's level boards: creatures, hazards, crawlers and texts.
  // By the hazard levels' first half second only a zapper hums; their vine spiders and bolls
  // come into view a little later (volume 3's spider later still).
  struct Level {
    const char* board;
    double look;  // the first of the three looks, half a second apart
  };
  static Level level(int volume, int which) {
    static const Level levels[3][3] = {{{"6.ry1", 7.5}, {"10.ry1", 8}, {"11.ry1", 7.5}},
                                       {{"5.ry2", 7.5}, {"10.ry2", 8}, {"11.ry2", 7.5}},
                                       {{"7.ry3", 7.5}, {"10.ry3", 8.5}, {"11.ry3", 7.5}}};
    return levels[volume - 1][which];
  }
  static int volume() { return introboard[std::strlen(introboard) - 1] - '0'; }

  // A drive with the built volume files, a configuration that names save slot 1 and the level
  // board saved in it.
  static void make_drive(const fs::path& drive, const Level& l) {
    const fs::path built = fs::path(TEST_BINARY_DIR) / "drive";
    fs::create_directories(drive / "data");
    for (const auto& e : fs::directory_iterator(built))
      if (e.is_regular_file()) fs::copy_file(e.path(), drive / e.path().filename());
    std::vector<char> cfg(254, 0);
    const std::string slot = "CRITTERS";
    std::copy(slot.begin(), slot.end(), cfg.begin() + 160);
    cfg[232 + 16] = 4;  // VGA
    const std::string n = std::to_string(volume());
    std::ofstream(drive / "data" / ("rysa" + n + ".cfg"), std::ios::binary).write(cfg.data(), std::streamsize(cfg.size()));
    fs::copy_file(built / l.board, drive / "data" / ("ry" + n + "save.0"));
  }

  struct Run {
    int status;
    std::set<s16> seen, drawn;
    std::map<s16, std::string> names;
  };
  // One run, in a child process of its own so that every run starts from the same state; the
  // creature kinds seen in view and those drawn where they were.
  static Run run(const fs::path& out, const Level& l) {
    fs::create_directories(out);
    make_drive(out / "drive", l);
    const fs::path kinds = out / "kinds";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      Watcher watcher(host::parse_script(script(l.look)), out);
      pc::MachineConfig config;
      config.drive = out / "drive";
      config.host = &watcher;
      pc::Machine machine(config);
      watcher.start(machine);
      default_vgapal(vgapal);
      draws.clear();
      drawspy = note_draw;
      const int status = pc::run_program(machine, &rysa::main, {pgmname, "/pdata\\"});
      drawspy = nullptr;
      watcher.finish(machine);
      std::ofstream file(kinds);
      for (s16 k : watcher.seen) file << "seen " << k << " " << kindname[k] << "\n";
      for (s16 k : watcher.drawn) file << "drawn " << k << " " << kindname[k] << "\n";
      file.close();
      std::fflush(nullptr);
      _exit(status & 255);
    }
    int raw = 0;
    if (child < 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw)) return {-1, {}, {}, {}};
    Run r{WEXITSTATUS(raw), {}, {}, {}};
    std::ifstream file(kinds);
    std::string what, name;
    s16 k = 0;
    while (file >> what >> k >> name) {
      (what == "seen" ? r.seen : r.drawn).insert(k);
      r.names[k] = name;
    }
    return r;
  }
};

TEST_P(CreatureRun, CreaturesAreDrawnAndMoveInARestoredLevelAndTheRunRepeatsExactly) {
  const Level l = level(volume(), GetParam());
  SCOPED_TRACE(l.board);
  const fs::path dir = own_test_dir("creature_runs");
  fs::remove_all(dir);
  const fs::path first = dir / "first", second = dir / "second";
  const Run one = run(first, l);
  ASSERT_EQ(one.status, 255);
  ASSERT_EQ(run(second, l).status, 255);

  EXPECT_GE(one.seen.size(), 3u) << "too few creatures came into view; frames in " << first;
  for (s16 kind : one.seen)
    EXPECT_TRUE(one.drawn.count(kind)) << one.names.at(kind) << " came into view but was never drawn there";
  for (const char* name : kFrames) {
    ASSERT_TRUE(fs::exists(first / name)) << name;
    EXPECT_EQ(bytes(first / name), bytes(second / name)) << name << " differs between the runs";
  }
  const pc::Frame start = host::read_png(first / "start.png");
  const pc::Frame a = host::read_png(first / "a.png");
  const pc::Frame b = host::read_png(first / "b.png");
  const pc::Frame c = host::read_png(first / "c.png");
  EXPECT_GT(play_area_changes(start, a), 10000) << "the level did not replace the start board";
  EXPECT_GT(play_area_changes(a, b), 100) << "nothing moved; frames in " << first;
  EXPECT_GT(play_area_changes(b, c), 100) << "nothing moved; frames in " << first;
}

INSTANTIATE_TEST_SUITE_P(Levels, CreatureRun, ::testing::Values(0, 1, 2), [](const auto& which) {
  return std::string(which.param == 0 ? "Creatures" : which.param == 1 ? "Hazards" : "Crawlers");
});

}  // namespace
}  // namespace rysa::test
