/*
 * Presses host keys on an emulated machine, lets emulated time run until they are handled, then
 * checks what the game's keyboard routines report. The first tests read the typed keys and the
 * shift state with the BIOS's own interrupt 9 handler in place. The later ones put the game's
 * handler in front with installhandler, follow the held keys in keydown, and end with
 * removehandler. The table and the status flags are globals that outlive a test's machine, so
 * tests set or clear the entries they depend on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "game/build.h"
#include "game/keyboard.h"
#include "pc/api.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace rysa {
namespace {

using pc::Key;

struct KeyboardModule : ::testing::Test {
  pc::Machine m;

  // The 5 ms after each event let its scan code be handled before the next key or check.
  void key(Key k, bool down) {
    m.keyboard().host_key(k, down);
    m.idle(pc::ticks_from_ms(5));
  }
  // Presses the keys in order, then releases them in reverse.
  void chord(std::initializer_list<Key> keys) {
    // A modifier listed first is down for the whole stroke of the key after it, so {LeftShift, A}
    // reads as 'A'.
    for (Key k : keys) key(k, true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) key(*it, false);
  }
  void set_num_lock(bool on) {
    // Bit 5 (0x20) of the BIOS flag byte at 0040:0017 is Num Lock; the other bits keep their
    // state.
    u8 flags = pc::peekb(0x40, 0x17);
    pc::pokeb(0x40, 0x17, on ? u8(flags | 0x20) : u8(flags & ~0x20));
  }
};

struct CodeCase {
  const char* name;
  std::initializer_list<Key> keys;
  // Keys without a character give their scan code plus 128: F1 is 0x3B, so 59 + 128 = 187.
  u16 code;
};

TEST_F(KeyboardModule, ReadGivesCharacterElseScanCodeWithBit7) {
  const CodeCase cases[] = {
      {"letter", {Key::A}, 'a'},
      {"shifted letter", {Key::LeftShift, Key::A}, 'A'},
      {"ctrl A", {Key::LeftCtrl, Key::A}, 1},
      {"ctrl Z", {Key::LeftCtrl, Key::Z}, 26},
      {"backspace", {Key::Backspace}, 8},
      {"tab", {Key::Tab}, 9},
      {"enter", {Key::Enter}, 13},
      {"keypad enter", {Key::KpEnter}, 13},
      {"escape", {Key::Escape}, 27},
      {"space", {Key::Space}, 32},
      {"digit 6", {Key::D6}, 54},
      {"F1", {Key::F1}, 187},
      {"grey up", {Key::Up}, 200},
      {"grey page up", {Key::PageUp}, 201},
      {"grey left", {Key::Left}, 203},
      {"grey right", {Key::Right}, 205},
      {"grey down", {Key::Down}, 208},
      {"grey page down", {Key::PageDown}, 209},
      {"keypad 8 as up", {Key::Kp8}, 200},
      {"keypad 6 as right", {Key::Kp6}, 205},
      {"alt A", {Key::LeftAlt, Key::A}, 0x1E | 0x80},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    chord(c.keys);
    EXPECT_EQ(k_read(), c.code);
    // Modifiers and releases must queue nothing of their own, or the next case would read a
    // leftover.
    EXPECT_EQ(k_pressed(), 0);
  }
}

TEST_F(KeyboardModule, PressedPeeksWithoutConsuming) {
  EXPECT_EQ(k_pressed(), 0);
  chord({Key::Q});
  chord({Key::Down});
  EXPECT_EQ(k_pressed(), 'q');
  EXPECT_EQ(k_pressed(), 'q');
  EXPECT_EQ(k_read(), 'q');
  EXPECT_EQ(k_pressed(), 208);
  EXPECT_EQ(k_read(), 208);
  EXPECT_EQ(k_pressed(), 0);
}

TEST_F(KeyboardModule, ReadWaitsForAKey) {
  // Scheduled beforehand, because k_read does not return until a key arrives.
  m.scheduler().at(m.now() + pc::ticks_from_ms(300),
                   [this] { m.keyboard().host_key(Key::X, true); });
  pc::Ticks start = m.now();
  EXPECT_EQ(k_read(), 'x');
  EXPECT_GE(m.now() - start, pc::ticks_from_ms(300));
}

TEST_F(KeyboardModule, StatusReportsEitherShiftAndAlt) {
  struct Case {
    const char* name;
    std::initializer_list<Key> held;
    u8 shift, alt;
  };
  const Case cases[] = {
      {"nothing", {}, 0, 0},
      {"left shift", {Key::LeftShift}, 1, 0},
      {"right shift", {Key::RightShift}, 1, 0},
      {"alt", {Key::LeftAlt}, 0, 1},
      {"shift and alt", {Key::RightShift, Key::LeftAlt}, 1, 1},
      {"ctrl only", {Key::LeftCtrl}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 7 is neither answer, so a flag that k_status failed to write shows up even when 0 is
    // expected.
    k_shift = 7;
    k_alt = 7;
    for (Key k : c.held) key(k, true);
    k_status();
    EXPECT_EQ(k_shift, c.shift);
    EXPECT_EQ(k_alt, c.alt);
    for (Key k : c.held) key(k, false);
  }
}

TEST_F(KeyboardModule, InstallClearsTableSavesVectorAndRemoveRestoresIt) {
  std::fill(std::begin(keydown), std::end(keydown), u8(1));
  key(Key::Right, true);  // held while installing: reads as released
  pc::Isr bios = pc::getvect(9);
  installhandler(1);
  EXPECT_TRUE(std::all_of(std::begin(keydown), std::end(keydown), [](u8 v) { return v == 0; }));
  EXPECT_EQ(oldint9, bios);
  EXPECT_EQ(bioscall, 1);
  EXPECT_EQ(pc::getvect(9), build.keyhandler);

  installhandler(1);  // again: must not chain to itself
  // Saving the vector a second time would put the game's handler in oldint9, and removehandler
  // could not bring the BIOS one back.
  EXPECT_EQ(oldint9, bios);
  removehandler();
  EXPECT_EQ(pc::getvect(9), bios);
}

TEST_F(KeyboardModule, GreyArrowAndKeypadKeyShareTheirEntry) {
  installhandler(1);
  // With Num Lock on, keypad 6 would be buffered as the digit instead of 205, which is 77 + 128.
  set_num_lock(false);
  for (Key k : {Key::Right, Key::Kp6}) {
    SCOPED_TRACE(pc::key_name(k));
    key(k, true);
    EXPECT_EQ(keydown[77], 1);
    key(k, false);
    EXPECT_EQ(keydown[77], 0);
    EXPECT_EQ(k_read(), 205);  // the BIOS still buffers the key
  }
  removehandler();
}

TEST_F(KeyboardModule, TableFollowsHeldKeysAndPrefixTouchesNothing) {
  installhandler(1);
  keydown[0xE0 & 0x7F] = 1;  // the entry a prefix taken as a break code would clear
  key(Key::Up, true);
  key(Key::Left, true);
  EXPECT_EQ(keydown[72], 1);
  EXPECT_EQ(keydown[75], 1);
  key(Key::Up, false);
  EXPECT_EQ(keydown[72], 0);
  EXPECT_EQ(keydown[75], 1);
  key(Key::Left, false);
  EXPECT_EQ(keydown[75], 0);
  EXPECT_EQ(keydown[0x60], 1);
  // No key release clears this entry, and the comparison of all 128 entries below expects it to be
  // 0.
  keydown[0x60] = 0;

  // While a chord is held exactly its keys' entries are set (Right Ctrl shares Ctrl's entry);
  // released, none is. Make and break codes reach entries 0 to 127 only.
  std::fill(keydown + 128, keydown + 512, u8(7));
  for (Key k : {Key::LeftShift, Key::RightCtrl, Key::F12, Key::Kp9}) key(k, true);
  std::vector<u8> want(128, 0);
  for (int entry : {0x2A, 0x1D, 0x58, 0x49}) want[size_t(entry)] = 1;
  EXPECT_EQ(std::vector<u8>(keydown, keydown + 128), want);
  for (Key k : {Key::Kp9, Key::F12, Key::RightCtrl, Key::LeftShift}) key(k, false);
  EXPECT_EQ(std::vector<u8>(keydown, keydown + 128), std::vector<u8>(128, 0));
  EXPECT_TRUE(std::all_of(keydown + 128, keydown + 512, [](u8 v) { return v == 7; }));
  std::fill(keydown + 128, keydown + 512, u8(0));
  removehandler();
}

TEST_F(KeyboardModule, HeldKeyRepeatsReachTheBufferThroughTheHandler) {
  installhandler(1);
  key(Key::A, true);
  m.idle(pc::ticks_from_ms(700));  // past the repeat delay
  EXPECT_EQ(keydown[0x1E], 1);
  // Released before counting, so that no further repeats arrive while the loop empties the buffer.
  key(Key::A, false);
  int typed = 0;
  while (k_pressed() == 'a') {
    k_read();
    ++typed;
  }
  // The first press and at least one repeat; the exact number depends on the repeat rate.
  EXPECT_GE(typed, 2);
  EXPECT_EQ(keydown[0x1E], 0);
  removehandler();
}

}  // namespace
}  // namespace rysa
