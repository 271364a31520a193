#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pc/api.h"
#include "pc/bda.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pic.h"

namespace pc {
namespace {

using Script = std::vector<std::pair<Key, bool>>;

// A program's keyboard handler: records every byte of port 60h and chains to the BIOS.
std::vector<u8>* g_seen = nullptr;
Isr g_bios_int9 = nullptr;

void recording_int9() {
  g_seen->push_back(inportb(0x60));
  g_bios_int9();
}

// Records port 60h but never ends the interrupt.
void int9_without_eoi() { g_seen->push_back(inportb(0x60)); }

struct KeyboardTest : ::testing::Test {
  Machine m;
  std::vector<u8> seen;

  KeyboardTest() {
    g_seen = &seen;
    g_bios_int9 = getvect(9);
    setvect(9, &recording_int9);
  }
  ~KeyboardTest() override { g_seen = nullptr; }

  void play(const Script& script) {
    for (auto [key, down] : script) {
      m.keyboard().host_key(key, down);
      m.idle(ticks_from_ms(5));
    }
    m.idle(ticks_from_ms(20));
  }
  void type(const std::string& text) {
    for (char c : text) play(keys_for_char(c));
  }

  Regs bios(u8 function) {
    Regs r;
    r.set_ah(function);
    int86(0x16, r);
    return r;
  }
  // Every key waiting, as function 00h (or 10h) returns them.
  std::vector<u16> drain(bool enhanced) {
    std::vector<u16> keys;
    while (!bios(enhanced ? 0x11 : 0x01).zero) keys.push_back(bios(enhanced ? 0x10 : 0x00).ax);
    return keys;
  }
  u8 shift_flags() { return bios(0x02).al(); }
};

Script tap(Key k) { return {{k, true}, {k, false}}; }
Script with(Key modifier, Script inner) {
  inner.insert(inner.begin(), {modifier, true});
  inner.push_back({modifier, false});
  return inner;
}
Script then(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct KeyCase {
  const char* name;
  Script script;
  std::vector<u8> port_bytes;
  std::vector<u16> standard;  // functions 00h/01h
  std::vector<u16> enhanced;  // functions 10h/11h
};

const std::vector<KeyCase> kKeyCases = {
    {"ShiftA", with(Key::LeftShift, tap(Key::A)), {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}, {0x1E41}},
    {"LowerA", tap(Key::A), {0x1E, 0x9E}, {0x1E61}, {0x1E61}},
    {"CtrlA", with(Key::LeftCtrl, tap(Key::A)), {0x1D, 0x1E, 0x9E, 0x9D}, {0x1E01}, {0x1E01}},
    {"RightCtrlZ", with(Key::RightCtrl, tap(Key::Z)), {0xE0, 0x1D, 0x2C, 0xAC, 0xE0, 0x9D}, {0x2C1A}, {0x2C1A}},
    {"AltX", with(Key::LeftAlt, tap(Key::X)), {0x38, 0x2D, 0xAD, 0xB8}, {0x2D00}, {0x2D00}},
    {"GreyUp", tap(Key::Up), {0xE0, 0x48, 0xE0, 0xC8}, {0x4800}, {0x48E0}},
    {"GreyRight", tap(Key::Right), {0xE0, 0x4D, 0xE0, 0xCD}, {0x4D00}, {0x4DE0}},
    {"KeypadUp", tap(Key::Kp8), {0x48, 0xC8}, {0x4800}, {0x4800}},
    {"KeypadLeft", tap(Key::Kp4), {0x4B, 0xCB}, {0x4B00}, {0x4B00}},
    {"NumLockKeypad8", then(tap(Key::NumLock), tap(Key::Kp8)), {0x45, 0xC5, 0x48, 0xC8}, {0x4838}, {0x4838}},
    {"ShiftGreyUp", with(Key::LeftShift, tap(Key::Up)), {0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xAA}, {0x4800}, {0x48E0}},
    {"F1", tap(Key::F1), {0x3B, 0xBB}, {0x3B00}, {0x3B00}},
    {"ShiftF1", with(Key::RightShift, tap(Key::F1)), {0x36, 0x3B, 0xBB, 0xB6}, {0x5400}, {0x5400}},
    {"F11OnlyForEnhanced", tap(Key::F11), {0x57, 0xD7}, {}, {0x8500}},
    {"Escape", tap(Key::Escape), {0x01, 0x81}, {0x011B}, {0x011B}},
    {"Enter", tap(Key::Enter), {0x1C, 0x9C}, {0x1C0D}, {0x1C0D}},
    {"KeypadEnter", tap(Key::KpEnter), {0xE0, 0x1C, 0xE0, 0x9C}, {0x1C0D}, {0xE00D}},
    {"KeypadDivide", tap(Key::KpDivide), {0xE0, 0x35, 0xE0, 0xB5}, {0x352F}, {0xE02F}},
    {"Backspace", tap(Key::Backspace), {0x0E, 0x8E}, {0x0E08}, {0x0E08}},
    {"ShiftTab", with(Key::LeftShift, tap(Key::Tab)), {0x2A, 0x0F, 0x8F, 0xAA}, {0x0F00}, {0x0F00}},
    {"ShiftDigit", with(Key::LeftShift, tap(Key::D1)), {0x2A, 0x02, 0x82, 0xAA}, {0x0221}, {0x0221}},
    {"CapsLockLetter", then(tap(Key::CapsLock), tap(Key::Q)), {0x3A, 0xBA, 0x10, 0x90}, {0x1051}, {0x1051}},
    {"CapsLockShiftLetter", then(tap(Key::CapsLock), with(Key::LeftShift, tap(Key::Q))),
     {0x3A, 0xBA, 0x2A, 0x10, 0x90, 0xAA}, {0x1071}, {0x1071}},
    {"CapsLockLeavesDigits", then(tap(Key::CapsLock), tap(Key::D5)), {0x3A, 0xBA, 0x06, 0x86}, {0x0635}, {0x0635}},
    {"AltBracketOnlyForEnhanced", with(Key::LeftAlt, tap(Key::LeftBracket)), {0x38, 0x1A, 0x9A, 0xB8}, {}, {0x1A00}},
    {"AltKeypadDigitsTypeACode", with(Key::LeftAlt, then(tap(Key::Kp6), tap(Key::Kp5))),
     {0x38, 0x4D, 0xCD, 0x4C, 0xCC, 0xB8}, {0x0041}, {0x0041}},
    {"CtrlGreyLeft", with(Key::LeftCtrl, tap(Key::Left)), {0x1D, 0xE0, 0x4B, 0xE0, 0xCB, 0x9D}, {0x7300}, {0x73E0}},
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ScriptedKeys : public KeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ScriptedKeys, GivePortBytesAndBiosCodes) {
  const KeyCase& c = GetParam();
  play(c.script);
  EXPECT_EQ(seen, c.port_bytes);
  EXPECT_EQ(drain(false), c.standard);
  EXPECT_EQ(m.pic().eoi_count(1), c.port_bytes.size());
}

TEST_P(ScriptedKeys, GiveEnhancedBiosCodes) {
  const KeyCase& c = GetParam();
  play(c.script);
  EXPECT_EQ(drain(true), c.enhanced);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, ScriptedKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(KeyboardTest, BufferHoldsFifteenKeysAndDropsTheRest) {
  type("abcdefghijklmnopqrst");
  std::vector<u16> keys = drain(false);
  ASSERT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys.front(), 0x1E61);  // a
  EXPECT_EQ(keys.back(), 0x186F);   // o
  // Each of the 40 interrupts ended exactly once.
  EXPECT_EQ(seen.size(), 40u);
  EXPECT_EQ(m.pic().eoi_count(1), 40u);
  EXPECT_EQ(m.pic().spurious_eoi_count(), 0u);
  // The buffer wrapped and is usable again.
  type("z");
  EXPECT_EQ(drain(false), (std::vector<u16>{0x2C7A}));
  u16 head = peek(0x40, 0x1A);
  EXPECT_GE(head, 0x1E);
  EXPECT_LT(head, 0x3E);
}

TEST_F(KeyboardTest, HeldKeyRepeatsMakeCodesAfterHalfASecond) {
  m.keyboard().host_key(Key::A, true);
  m.idle(ticks_from_ms(495));
  EXPECT_EQ(seen, (std::vector<u8>{0x1E}));
  m.idle(ticks_from_ms(10));
  EXPECT_EQ(seen, (std::vector<u8>{0x1E, 0x1E}));
  m.idle(ticks_from_ms(500));  // 1005 ms held: about 10.9 repeats a second after the first
  EXPECT_EQ(seen.size(), 7u);
  m.keyboard().host_key(Key::A, false);
  m.idle(ticks_from_ms(1000));
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen.back(), 0x9E);
  EXPECT_EQ(drain(false), std::vector<u16>(7, 0x1E61));
}

TEST_F(KeyboardTest, OnlyTheLastKeyPressedRepeats) {
  m.keyboard().host_key(Key::Right, true);
  m.idle(ticks_from_ms(100));
  m.keyboard().host_key(Key::Space, true);
  m.idle(ticks_from_ms(700));
  EXPECT_EQ(seen, (std::vector<u8>{0xE0, 0x4D, 0x39, 0x39, 0x39, 0x39}));
  m.keyboard().host_key(Key::Space, false);  // Right is still held but does not start again
  m.idle(ticks_from_ms(1000));
  EXPECT_EQ(seen.back(), 0xB9);
  EXPECT_EQ(seen.size(), 7u);
}

TEST_F(KeyboardTest, GreyKeyRepeatsWithItsPrefix) {
  m.keyboard().host_key(Key::Down, true);
  m.idle(ticks_from_ms(600));
  EXPECT_EQ(seen, (std::vector<u8>{0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50}));
}

TEST_F(KeyboardTest, NextByteWaitsForTheEndOfInterrupt) {
  setvect(9, &int9_without_eoi);
  m.keyboard().host_key(Key::Up, true);
  m.idle(ticks_from_ms(50));
  EXPECT_EQ(seen, (std::vector<u8>{0xE0}));
  // The latch keeps its byte however often it is read; status shows it was taken.
  EXPECT_EQ(inportb(0x60), 0xE0);
  EXPECT_EQ(inportb(0x60), 0xE0);
  EXPECT_EQ(inportb(0x64) & 1, 0);
  outportb(0x20, 0x20);
  m.idle(ticks_from_ms(5));
  EXPECT_EQ(seen, (std::vector<u8>{0xE0, 0x48}));
}

TEST_F(KeyboardTest, BytesWaitWhileInterruptsAreOff) {
  disable();
  m.keyboard().host_key(Key::A, true);
  m.keyboard().host_key(Key::A, false);
  m.idle(ticks_from_ms(50));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(inportb(0x64) & 1, 1);  // first byte latched, not read
  enable();
  m.idle(ticks_from_ms(10));
  EXPECT_EQ(seen, (std::vector<u8>{0x1E, 0x9E}));
}

TEST_F(KeyboardTest, RepeatedHostPressesAndStrayReleasesSendNothing) {
  m.keyboard().host_key(Key::B, true);
  m.keyboard().host_key(Key::B, true);
  m.keyboard().host_key(Key::C, false);
  m.idle(ticks_from_ms(20));
  EXPECT_EQ(seen, (std::vector<u8>{0x30}));
  m.keyboard().release_all();
  m.idle(ticks_from_ms(20));
  EXPECT_EQ(seen, (std::vector<u8>{0x30, 0xB0}));
  EXPECT_FALSE(m.keyboard().is_down(Key::B));
}

TEST_F(KeyboardTest, ShiftFlagsFollowHeldKeys) {
  play({{Key::LeftShift, true}, {Key::RightCtrl, true}, {Key::LeftAlt, true}});
  EXPECT_EQ(shift_flags(), 0x02 | 0x04 | 0x08);
  EXPECT_EQ(peekb(0x40, 0x17), 0x0E);
  Regs ext = bios(0x12);
  EXPECT_EQ(ext.al(), 0x0E);
  EXPECT_EQ(ext.ah(), 0x04 | 0x02);  // right Ctrl, left Alt
  play({{Key::LeftShift, false}, {Key::RightCtrl, false}, {Key::LeftAlt, false}, {Key::RightShift, true}});
  EXPECT_EQ(shift_flags(), 0x01);
}

TEST_F(KeyboardTest, CtrlAndAltStayWhileTheOtherSideIsHeld) {
  play({{Key::LeftCtrl, true}, {Key::RightCtrl, true}, {Key::LeftCtrl, false}});
  EXPECT_EQ(shift_flags() & 0x04, 0x04);
  play({{Key::RightCtrl, false}});
  EXPECT_EQ(shift_flags() & 0x04, 0);
}

TEST_F(KeyboardTest, LocksToggleOncePerPressEvenWhenHeldAndRepeating) {
  m.keyboard().host_key(Key::CapsLock, true);
  m.idle(ticks_from_ms(1200));  // repeats of the make code while held
  EXPECT_GT(seen.size(), 3u);
  EXPECT_EQ(shift_flags(), 0x40);
  EXPECT_EQ(bios(0x12).ah() & 0x40, 0x40);  // held
  play({{Key::CapsLock, false}});
  EXPECT_EQ(shift_flags(), 0x40);
  play(tap(Key::CapsLock));
  play(then(tap(Key::NumLock), tap(Key::ScrollLock)));
  EXPECT_EQ(shift_flags(), 0x20 | 0x10);
  EXPECT_EQ(bios(0x12).ah(), 0);
}

TEST_F(KeyboardTest, InsertTogglesOnlyWhenTheKeyActsAsInsert) {
  play(tap(Key::Insert));
  EXPECT_EQ(shift_flags(), 0x80);
  play(tap(Key::Kp0));  // Num Lock off: the keypad key is Insert too
  EXPECT_EQ(shift_flags(), 0x00);
  play(then(tap(Key::NumLock), tap(Key::Kp0)));  // a digit now
  EXPECT_EQ(shift_flags(), 0x20);
  EXPECT_EQ(drain(false), (std::vector<u16>{0x5200, 0x5200, 0x5230}));
}

TEST_F(KeyboardTest, StatusCallDoesNotConsumeTheKey) {
  EXPECT_TRUE(bios(0x01).zero);
  type("q");
  Regs first = bios(0x01);
  Regs second = bios(0x01);
  EXPECT_FALSE(first.zero);
  EXPECT_EQ(first.ax, 0x1071);
  EXPECT_EQ(second.ax, 0x1071);
  EXPECT_EQ(bios(0x00).ax, 0x1071);
  EXPECT_TRUE(bios(0x01).zero);
}

TEST_F(KeyboardTest, StandardStatusDropsKeysItCannotReturn) {
  play(then(tap(Key::F12), tap(Key::F2)));
  EXPECT_EQ(bios(0x01).ax, 0x3C00);
  EXPECT_EQ(drain(true), (std::vector<u16>{0x3C00}));
}

TEST_F(KeyboardTest, ReadWaitsWithInterruptsOnUntilAKeyArrives) {
  Ticks pressed_at = m.now() + ticks_from_ms(30);
  m.scheduler().at(pressed_at, [this] { m.keyboard().host_key(Key::Escape, true); });
  Regs r = bios(0x00);
  EXPECT_EQ(r.ax, 0x011B);
  EXPECT_GE(m.now(), pressed_at);
  EXPECT_LT(m.now(), pressed_at + ticks_from_ms(5));
}

TEST_F(KeyboardTest, ReadTakesTheKeyAsItsInterruptEndsWhileTheClockGoesOn) {
  const u32 ticks_before = m.read32(bda::kTicks);
  const Ticks pressed_at = m.now() + ticks_from_ms(300);
  m.scheduler().at(pressed_at, [this] { m.keyboard().host_key(Key::Q, true); });
  EXPECT_EQ(bios(0x00).ax, 0x1071);
  // The key's byte reaches the controller one byte time after the press; the read returns
  // as soon as its interrupt has put the key in the buffer, not at some later poll.
  EXPECT_EQ(seen, (std::vector<u8>{0x10}));
  EXPECT_LE(m.now(), pressed_at + Keyboard::kByteTime + 16) << m.now() - pressed_at - Keyboard::kByteTime;
  EXPECT_EQ(m.read32(bda::kTicks) - ticks_before, 5u);  // 300 ms of timer ticks meanwhile
}

TEST_F(KeyboardTest, StoreKeyFillsTheBufferLikeTyping) {
  Regs r;
  r.set_ah(0x05);
  r.cx = 0x1F73;
  int86(0x16, r);
  EXPECT_EQ(r.al(), 0);
  for (int i = 0; i < 14; ++i) int86(0x16, r);
  r.set_ah(0x05);
  int86(0x16, r);
  EXPECT_EQ(r.al(), 1);  // full
  EXPECT_EQ(drain(false).size(), 15u);
}

TEST_F(KeyboardTest, EveryTypedCharacterComesBackFromTheBios) {
  std::string text;
  for (int c = 1; c < 127; ++c)
    if (c != '\n' && c != 0x1C && c != 0x1D && c != 0x1E && c != 0x1F) text.push_back(char(c));
  for (size_t start = 0; start < text.size(); start += 15) {
    std::string chunk = text.substr(start, 15);
    type(chunk);
    std::string back;
    for (u16 key : drain(false)) back.push_back(char(key & 0xFF));
    EXPECT_EQ(back, chunk);
  }
}

TEST(KeysForChar, ShiftsCapitalsAndUsesCtrlForControlCharacters) {
  EXPECT_EQ(keys_for_char('A'),
            (Script{{Key::LeftShift, true}, {Key::A, true}, {Key::A, false}, {Key::LeftShift, false}}));
  EXPECT_EQ(keys_for_char('a'), (Script{{Key::A, true}, {Key::A, false}}));
  EXPECT_EQ(keys_for_char('\n'), keys_for_char('\r'));
  EXPECT_EQ(keys_for_char('*'), with(Key::LeftShift, tap(Key::D8)));
  EXPECT_EQ(keys_for_char('\x01'), with(Key::LeftCtrl, tap(Key::A)));
  EXPECT_TRUE(keys_for_char('\0').empty());
  EXPECT_TRUE(keys_for_char('\x7F').empty());
  EXPECT_TRUE(keys_for_char(char(0xE9)).empty());
}

}  // namespace
}  // namespace pc
