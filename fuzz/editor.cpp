// The level editor's Load: the input is a file that the editor loads by name (a board or not),
// then saves under a new name and over its own name (refused when the file is no board), before
// Escape leaves it. The keys are typed ahead, as a quick typist would; more Escapes follow in
// case a prompt is still waiting.
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/target.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/keyboard.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "shell/design.h"
#include "shell/rvol.h"
#include "shell/verdan_board.h"
#include "shell/verdan.h"
#include "world/rinfo.h"
#include "world/rman.h"

namespace rysa::fuzz {
namespace {

constexpr std::string_view kTyped = "LF\rSG\rSF\r\x1b";

void setup() {
  start_world(xshafile);
  gc_init();
}

std::vector<pc::Scheduler::EventId> typed;

void type_ahead() {
  pc::Machine& m = machine();
  pc::Ticks at = m.now() + pc::ticks_from_ms(5);
  typed.clear();
  auto press = [&](pc::Key key, bool down) {
    typed.push_back(m.scheduler().at(at, [&m, key, down] { m.keyboard().host_key(key, down); }));
    at += pc::ticks_from_ms(2);
  };
  for (char c : kTyped)
    for (auto [key, down] : pc::keys_for_char(c)) press(key, down);
  for (int i = 0; i < 3; ++i) {
    at += pc::ticks_from_ms(300);
    press(pc::Key::Escape, true);
    press(pc::Key::Escape, false);
  }
}

void input(Bytes bytes) {
  const int open_before = files_open();
  put_file("F", bytes);
  remove_file("G");
  curlevel[0] = 0;
  type_ahead();
  design();
  check(designflag == 0 && key == 0, "the editor did not end");
  const bool board = checkboardfile("F") == BoardCheck::Whole;
  check(board == (std::strcmp(curlevel, "F") == 0), "a whole board was not loaded, or something else was");
  check(!board || isboardfile("G"), "the board loaded was not saved under a new name");
  check_blocks_owned();
  check(files_open() == open_before, "a file was left open");
  // The rescue keys still to come go, with what is left in the buffer.
  for (pc::Scheduler::EventId id : typed) machine().scheduler().cancel(id);
  machine().keyboard().release_all();
  machine().idle(pc::ticks_from_ms(20));
  while (k_pressed()) k_read();
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)
