// The level editor on a fresh machine in VGA: a board with the player at a chosen cell, keys and
// typed text fed at virtual times, and readers for what the status panel shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamectrl.h"
#include "game/win.h"
#include "pc/keys.h"
#include "shell/design.h"
#include "shell/verdan.h"
#include "tests/game/menu_fixture.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::test {

// One input: a key, a key with Shift held, or a text typed character by character.
struct In {
  pc::Key key = pc::Key::Escape;
  const char* text = nullptr;
  bool shift = false;
};
inline In k(pc::Key key) { return {key, nullptr, false}; }
inline In sh(pc::Key key) { return {key, nullptr, true}; }
inline In t(const char* text) { return {pc::Key::Escape, text, false}; }

// Tiles of the sample tile file used by the tests.
inline constexpr u16 kBrick = 34;

struct Editor : Menu {
  static constexpr s16 kCol = 20, kRow = 30;  // the player's cell, where the cursor starts

  void SetUp() override {
    Menu::SetUp();
    designflag = 0;
    copyobj = 0;
    board_with_player(kCol, kRow);
  }

  static void board_with_player(s16 col, s16 row) {
    initboard();
    zapobjs();
    objs[0].x = s16(16 * col);
    objs[0].y = s16(16 * row);
  }

  static s16 put(s8 kind, s16 col, s16 row) {
    const s16 o = addobj(kind, s16(16 * col), s16(16 * row));
    EXPECT_NE(o, 0) << "the table is full";
    return o;
  }

  // Schedules the inputs from ms on; returns the time after the last.
  std::uint64_t feed(std::uint64_t ms, const std::vector<In>& inputs) {
    for (const In& in : inputs) {
      if (in.text != nullptr) {
        for (char c : std::string_view(in.text))
          for (const auto& press : pc::keys_for_char(c)) {
            at_ms(ms, [this, press] { machine->keyboard().host_key(press.first, press.second); });
            ms += 15;
          }
        ms += 150;
      } else if (in.shift) {
        at_ms(ms, [this] { machine->keyboard().host_key(pc::Key::LeftShift, true); });
        hold_at(ms + 20, in.key);
        at_ms(ms + 100, [this] { machine->keyboard().host_key(pc::Key::LeftShift, false); });
        ms += 200;
      } else {
        type_at(ms, in.key);
        ms += 150;
      }
    }
    return ms;
  }

  // Runs the editor on the inputs followed by Escape.
  void edit(const std::vector<In>& inputs) {
    const std::uint64_t end = feed(200, inputs);
    type_at(end, pc::Key::Escape);
    for (int i = 1; i <= 3; ++i) rescue_at(end + 3000 * i, pc::Key::Escape);
    design();
    EXPECT_FALSE(rescued) << "the editor did not end on the inputs' Escape";
    EXPECT_EQ(designflag, 0);
    EXPECT_EQ(key, 0);
    end_case();
  }

  static u16 tile(int col, int row) { return u16(bd[col][row] & CELL_TILE); }

  // The pixels of the status panel's second text line (where messages go).
  std::vector<int> message_line() const {
    return block(statvp->x, statvp->y + 8, statvp->width, 8);
  }
  // Whether the status panel shows `text` as a message.
  bool shows(const char* text) {
    const std::vector<int> seen = message_line();
    designmsg(text);
    return message_line() == seen;
  }
};

}  // namespace rysa::test
