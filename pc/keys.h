// Keys of a US 101-key keyboard, named by their set-1 scan code (E0h-prefixed keys add 100h).
#pragma once
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/types.h"

namespace pc {

enum class Key : u16 {
  Escape = 0x01, D1 = 0x02, D2, D3, D4, D5, D6, D7, D8, D9, D0 = 0x0B, Minus = 0x0C, Equals = 0x0D,
  Backspace = 0x0E, Tab = 0x0F,
  Q = 0x10, W, E, R, T, Y, U, I, O, P = 0x19, LeftBracket = 0x1A, RightBracket = 0x1B,
  Enter = 0x1C, LeftCtrl = 0x1D,
  A = 0x1E, S, D, F, G, H, J, K, L = 0x26, Semicolon = 0x27, Apostrophe = 0x28, Grave = 0x29,
  LeftShift = 0x2A, Backslash = 0x2B,
  Z = 0x2C, X, C, V, B, N, M = 0x32, Comma = 0x33, Period = 0x34, Slash = 0x35,
  RightShift = 0x36, KpMultiply = 0x37, LeftAlt = 0x38, Space = 0x39, CapsLock = 0x3A,
  F1 = 0x3B, F2, F3, F4, F5, F6, F7, F8, F9, F10 = 0x44,
  NumLock = 0x45, ScrollLock = 0x46,
  Kp7 = 0x47, Kp8 = 0x48, Kp9 = 0x49, KpMinus = 0x4A, Kp4 = 0x4B, Kp5 = 0x4C, Kp6 = 0x4D,
  KpPlus = 0x4E, Kp1 = 0x4F, Kp2 = 0x50, Kp3 = 0x51, Kp0 = 0x52, KpPeriod = 0x53,
  F11 = 0x57, F12 = 0x58,
  KpEnter = 0x11C, RightCtrl = 0x11D, KpDivide = 0x135, RightAlt = 0x138,
  Home = 0x147, Up = 0x148, PageUp = 0x149, Left = 0x14B, Right = 0x14D, End = 0x14F,
  Down = 0x150, PageDown = 0x151, Insert = 0x152, Delete = 0x153,
  Break = 0x146,  // what the Pause key sends while Ctrl is held
};

inline constexpr u8 scan_code(Key k) { return u8(u16(k) & 0x7F); }
inline constexpr bool is_extended(Key k) { return (u16(k) & 0x100) != 0; }

// Script names: the enumerator's name ("Escape", "A", "D1", "Kp8", "Up", "F1"), any case.
std::optional<Key> key_from_name(std::string_view name);
std::string_view key_name(Key k);

// The character a key types on the US layout with Caps Lock off, or 0 for none.
char typed_char(Key k, bool shifted);

// The presses (true) and releases (false) that type c on the US layout with Caps Lock off:
// 'a' = A down, A up; 'A' = LeftShift down, A down, A up, LeftShift up. Enter for '\r' and
// '\n', Tab, Backspace, Escape for their control characters, and the other characters 1 to 26
// as Ctrl plus a letter. Empty for a character no key types.
std::vector<std::pair<Key, bool>> keys_for_char(char c);

}  // namespace pc
