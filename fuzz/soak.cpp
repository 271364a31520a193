// Random play over every sample board of the volume and build this program is linked with:
// arrows, fire and jump keys held and let go at random, each board played for the virtual
// seconds given (default 5), a new game whenever one ends early. After every board the object
// table is checked and every DOS block must have one owner in the game's tables; at the end
// nothing is held, the configuration file is as it was but for the names of saves, and every
// saved game on the drive loads.
//   soak_VB [SECONDS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "fuzz/rig.h"
#include "fuzz/song.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/shm.h"
#include "game/sound.h"
#include "game/win.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_panels.h"
#include "shell/verdan_play.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::fuzz {
namespace {

namespace fs = std::filesystem;
using pc::Key;

const Key kKeys[] = {Key::Left, Key::Right, Key::Up,       Key::Down,    Key::Kp7,
                     Key::Kp9,  Key::Kp1,   Key::Kp3,      Key::LeftCtrl, Key::LeftAlt,
                     Key::LeftShift, Key::Space, Key::Enter};

// The boards of this volume on the drive, by name.
std::vector<std::string> boards() {
  const std::string ext = fs::path(introboard).extension().string();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(drive()))
    if (e.path().extension() == ext && e.path().stem().string().find("save") == std::string::npos)
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Keys typed from `at` on, 120 ms apart, each let go before the next; Alt held over a run of
// keypad keys composes one character, the BIOS's way.
std::uint64_t type_keys(pc::Machine& m, std::uint64_t at, std::initializer_list<Key> keys) {
  const pc::Ticks start = m.now();
  for (Key k : keys) {
    const bool alt = k == Key::LeftAlt;
    m.scheduler().at(start + pc::ticks_from_ms(at), [&m, k] { m.keyboard().host_key(k, true); });
    if (!alt) m.scheduler().at(start + pc::ticks_from_ms(at + 60), [&m, k] { m.keyboard().host_key(k, false); });
    at += 120;
  }
  m.scheduler().at(start + pc::ticks_from_ms(at), [&m] { m.keyboard().host_key(Key::LeftAlt, false); });
  return at + 120;
}

// Random keys from now for `ms` milliseconds of virtual time; the game is ended at the end. The
// first board begins with a save made as random play once made one: jump held while the
// keypad's diagonals type 3 3 9 gives 'S', then the first slot, and 7 9 ('O') names the save.
void schedule_keys(pc::Machine& m, std::mt19937& rng, std::uint64_t ms, bool& over, bool save) {
  const pc::Ticks start = m.now();
  std::uint64_t first = 100;
  if (save) {
    first = type_keys(m, first, {Key::LeftAlt, Key::Kp3, Key::Kp3, Key::Kp9});
    first = type_keys(m, first, {Key::Enter, Key::LeftAlt, Key::Kp7, Key::Kp9});
    first = type_keys(m, first, {Key::Enter});
  }
  for (std::uint64_t t = first; t < ms; t += 50 + rng() % 250) {
    const Key k = kKeys[rng() % std::size(kKeys)];
    const std::uint64_t hold = 30 + rng() % 1500;
    m.scheduler().at(start + pc::ticks_from_ms(t), [&m, k] { m.keyboard().host_key(k, true); });
    m.scheduler().at(start + pc::ticks_from_ms(std::min(t + hold, ms)),
                     [&m, k] { m.keyboard().host_key(k, false); });
  }
  m.scheduler().at(start + pc::ticks_from_ms(ms), [&over] {
    over = true;
    gameover = 1;
  });
}

void check_objects() {
  check(numobjs > 0 && numobjs <= OBJ_TABLE, "the object count is outside the table");
  for (s16 o = 0; o < numobjs; ++o)
    check(objs[o].kind >= 0 && objs[o].kind < NUM_KINDS, "an object of no kind");
  check_blocks_owned();
}

// One board played for `seconds` of virtual time; games that end early start again on it.
// Returns the games played; `moved` is set when the player went somewhere.
int soak_board(pc::Machine& m, const std::string& board, int seconds, std::mt19937& rng, bool& moved,
               bool save) {
  bool over = false;
  schedule_keys(m, rng, std::uint64_t(seconds) * 1000, over, save);
  int games = 0;
  while (!over) {
    zapobjs();
    stopmac();
    gameover = turtle = debug = swrite = 0;
    gamecount = 0;
    setpagemode(0);
    drawgamewin();
    loadboard(board.c_str());
    p_reenter(0);
    pl.numinv = 0;
    pl.score = 0;
    drawboard();
    const s16 x = objs[0].x, y = objs[0].y;
    play(0);
    moved = moved || objs[0].x != x || objs[0].y != y;
    ++games;
    check_objects();
  }
  // Keys still held go up before the next board.
  for (Key k : kKeys) m.keyboard().host_key(k, false);
  return games;
}

int run(int seconds) {
  pc::MachineConfig config;
  config.drive = drive();
  pc::Machine m(config);
  start_screen(kModeVga, xshafile);
  initinfo();
  initobjinfo();
  initobjs();
  gc_init();
  vocflag = musicflag = 1;
  loadcfg();
  for (s32& s : hiscore) s = 0x7FFFFFFF;  // no score makes the table: no name is asked for
  savecfg();
  char slot[kBoardNameBytes];
  saveslotname(slot, 1);
  fs::copy_file(drive() / mapboard, drive() / slot, fs::copy_options::overwrite_existing);
  const std::vector<u8> cfg_before = file_bytes(cfgfname);
  char names_before[kSaveSlots][kSaveNameBytes];
  std::memcpy(names_before, savename, sizeof savename);

  std::mt19937 rng(12345);
  int boards_played = 0, games = 0, moved = 0;
  for (const std::string& board : boards()) {
    bool went = false;
    games += soak_board(m, board, seconds, rng, went, boards_played == 0);
    ++boards_played;
    moved += went;
  }

  // Jump (Alt) held while keypad keys are typed composes a character in the BIOS, as on any
  // PC: 3 3 9 is 'S', and the game saves, which is right. Save names may change, nothing else.
  loadcfg();
  int renamed = 0;
  for (s16 n = 0; n < kSaveSlots; ++n) renamed += std::memcmp(savename[n], names_before[n], kSaveNameBytes) != 0;
  check(renamed > 0, "the save typed on the first board was not made");
  std::memcpy(savename, names_before, sizeof savename);
  savecfg();
  check(file_bytes(cfgfname) == cfg_before, "the configuration file changed");
  for (s16 n = 0; n < kSaveSlots; ++n) {
    saveslotname(slot, n);
    if (!fs::exists(drive() / slot)) continue;
    zapobjs();
    loadboard(slot);
    check_objects();
  }
  gc_exit();
  zapobjs();
  stopmac();
  shm_exit();
  release_song_block();
  const std::set<const void*> held = blocks_held();
  for (infotype& rec : info)
    if (held.contains(rec.name)) pc::dos_free(const_cast<char*>(rec.name));
  if (textmsg != nullptr) pc::dos_free(textmsg);
  textmsg = nullptr;
  check(blocks_held().empty(), "a block is held after the end");
  std::printf("%s: %d boards (the player moved on %d), %d games, %d save names changed, %.1f virtual minutes, no finding\n",
              pgmname, boards_played, moved, games, renamed, double(m.now()) / double(pc::ticks_from_ms(60000)));
  return 0;
}

}  // namespace
}  // namespace rysa::fuzz

int main(int argc, char** argv) { return rysa::fuzz::run(argc > 1 ? std::atoi(argv[1]) : 5); }
