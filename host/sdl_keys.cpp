/*
 * Translates a key position reported by SDL into the matching key of the emulated keyboard, using
 * one constant table and a linear search over it. The table holds all the knowledge and the lookup
 * adds no rule of its own, so supporting another key means adding a pair here and nothing else.
 * Nothing is stored between calls, and modifier or lock state plays no part: a position gives the
 * same answer whether Shift or Num Lock is active or not.
 */
#include "host/sdl_keys.h"

#include <array>
#include <utility>

namespace host {

namespace {

using pc::Key;

// Scan codes name physical positions, not printed letters: on a German keyboard the key labelled Z
// sits where a US one has Y, so SDL reports SDL_SCANCODE_Y and the program gets Key::Y. The
// mapping is not one to one. The extra key of 102-key keyboards shares Key::Backslash with the
// usual backslash key, so the table cannot be inverted to a single scan code. Keypad digits and
// the separate cursor keys stay distinct, as do the left and right Ctrl, Alt and Shift. Every
// entry must pair an SDL_Scancode with a Key, because the array's element type is deduced from
// them.
constexpr std::array kScancodes = {
    std::pair{SDL_SCANCODE_ESCAPE, Key::Escape},     std::pair{SDL_SCANCODE_1, Key::D1},
    std::pair{SDL_SCANCODE_2, Key::D2},              std::pair{SDL_SCANCODE_3, Key::D3},
    std::pair{SDL_SCANCODE_4, Key::D4},              std::pair{SDL_SCANCODE_5, Key::D5},
    std::pair{SDL_SCANCODE_6, Key::D6},              std::pair{SDL_SCANCODE_7, Key::D7},
    std::pair{SDL_SCANCODE_8, Key::D8},              std::pair{SDL_SCANCODE_9, Key::D9},
    std::pair{SDL_SCANCODE_0, Key::D0},              std::pair{SDL_SCANCODE_MINUS, Key::Minus},
    std::pair{SDL_SCANCODE_EQUALS, Key::Equals},     std::pair{SDL_SCANCODE_BACKSPACE, Key::Backspace},
    std::pair{SDL_SCANCODE_TAB, Key::Tab},           std::pair{SDL_SCANCODE_Q, Key::Q},
    std::pair{SDL_SCANCODE_W, Key::W},               std::pair{SDL_SCANCODE_E, Key::E},
    std::pair{SDL_SCANCODE_R, Key::R},               std::pair{SDL_SCANCODE_T, Key::T},
    std::pair{SDL_SCANCODE_Y, Key::Y},               std::pair{SDL_SCANCODE_U, Key::U},
    std::pair{SDL_SCANCODE_I, Key::I},               std::pair{SDL_SCANCODE_O, Key::O},
    std::pair{SDL_SCANCODE_P, Key::P},               std::pair{SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
    std::pair{SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
    std::pair{SDL_SCANCODE_RETURN, Key::Enter},      std::pair{SDL_SCANCODE_LCTRL, Key::LeftCtrl},
    std::pair{SDL_SCANCODE_A, Key::A},               std::pair{SDL_SCANCODE_S, Key::S},
    std::pair{SDL_SCANCODE_D, Key::D},               std::pair{SDL_SCANCODE_F, Key::F},
    std::pair{SDL_SCANCODE_G, Key::G},               std::pair{SDL_SCANCODE_H, Key::H},
    std::pair{SDL_SCANCODE_J, Key::J},               std::pair{SDL_SCANCODE_K, Key::K},
    std::pair{SDL_SCANCODE_L, Key::L},               std::pair{SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    std::pair{SDL_SCANCODE_APOSTROPHE, Key::Apostrophe},
    std::pair{SDL_SCANCODE_GRAVE, Key::Grave},       std::pair{SDL_SCANCODE_LSHIFT, Key::LeftShift},
    std::pair{SDL_SCANCODE_BACKSLASH, Key::Backslash},
    std::pair{SDL_SCANCODE_NONUSBACKSLASH, Key::Backslash},
    std::pair{SDL_SCANCODE_Z, Key::Z},               std::pair{SDL_SCANCODE_X, Key::X},
    std::pair{SDL_SCANCODE_C, Key::C},               std::pair{SDL_SCANCODE_V, Key::V},
    std::pair{SDL_SCANCODE_B, Key::B},               std::pair{SDL_SCANCODE_N, Key::N},
    std::pair{SDL_SCANCODE_M, Key::M},               std::pair{SDL_SCANCODE_COMMA, Key::Comma},
    std::pair{SDL_SCANCODE_PERIOD, Key::Period},     std::pair{SDL_SCANCODE_SLASH, Key::Slash},
    std::pair{SDL_SCANCODE_RSHIFT, Key::RightShift}, std::pair{SDL_SCANCODE_KP_MULTIPLY, Key::KpMultiply},
    std::pair{SDL_SCANCODE_LALT, Key::LeftAlt},      std::pair{SDL_SCANCODE_SPACE, Key::Space},
    std::pair{SDL_SCANCODE_CAPSLOCK, Key::CapsLock}, std::pair{SDL_SCANCODE_F1, Key::F1},
    std::pair{SDL_SCANCODE_F2, Key::F2},             std::pair{SDL_SCANCODE_F3, Key::F3},
    std::pair{SDL_SCANCODE_F4, Key::F4},             std::pair{SDL_SCANCODE_F5, Key::F5},
    std::pair{SDL_SCANCODE_F6, Key::F6},             std::pair{SDL_SCANCODE_F7, Key::F7},
    std::pair{SDL_SCANCODE_F8, Key::F8},             std::pair{SDL_SCANCODE_F9, Key::F9},
    std::pair{SDL_SCANCODE_F10, Key::F10},           std::pair{SDL_SCANCODE_NUMLOCKCLEAR, Key::NumLock},
    std::pair{SDL_SCANCODE_SCROLLLOCK, Key::ScrollLock},
    std::pair{SDL_SCANCODE_KP_7, Key::Kp7},          std::pair{SDL_SCANCODE_KP_8, Key::Kp8},
    std::pair{SDL_SCANCODE_KP_9, Key::Kp9},          std::pair{SDL_SCANCODE_KP_MINUS, Key::KpMinus},
    std::pair{SDL_SCANCODE_KP_4, Key::Kp4},          std::pair{SDL_SCANCODE_KP_5, Key::Kp5},
    std::pair{SDL_SCANCODE_KP_6, Key::Kp6},          std::pair{SDL_SCANCODE_KP_PLUS, Key::KpPlus},
    std::pair{SDL_SCANCODE_KP_1, Key::Kp1},          std::pair{SDL_SCANCODE_KP_2, Key::Kp2},
    std::pair{SDL_SCANCODE_KP_3, Key::Kp3},          std::pair{SDL_SCANCODE_KP_0, Key::Kp0},
    std::pair{SDL_SCANCODE_KP_PERIOD, Key::KpPeriod},
    std::pair{SDL_SCANCODE_F11, Key::F11},           std::pair{SDL_SCANCODE_F12, Key::F12},
    std::pair{SDL_SCANCODE_KP_ENTER, Key::KpEnter},  std::pair{SDL_SCANCODE_RCTRL, Key::RightCtrl},
    std::pair{SDL_SCANCODE_KP_DIVIDE, Key::KpDivide},
    std::pair{SDL_SCANCODE_RALT, Key::RightAlt},     std::pair{SDL_SCANCODE_HOME, Key::Home},
    std::pair{SDL_SCANCODE_UP, Key::Up},             std::pair{SDL_SCANCODE_PAGEUP, Key::PageUp},
    std::pair{SDL_SCANCODE_LEFT, Key::Left},         std::pair{SDL_SCANCODE_RIGHT, Key::Right},
    std::pair{SDL_SCANCODE_END, Key::End},           std::pair{SDL_SCANCODE_DOWN, Key::Down},
    std::pair{SDL_SCANCODE_PAGEDOWN, Key::PageDown}, std::pair{SDL_SCANCODE_INSERT, Key::Insert},
    std::pair{SDL_SCANCODE_DELETE, Key::Delete},     std::pair{SDL_SCANCODE_PAUSE, Key::Break},
};

}  // namespace

// Takes the SDL scancode, not the keycode, which depends on the keyboard layout. Callers must test
// the result before using it, since several keys of a modern keyboard have no counterpart here.
std::optional<pc::Key> key_from_scancode(SDL_Scancode sc) {
  // The first match wins, so a second entry for the same scan code would never be reached; the
  // order of the pairs matters for nothing else.
  for (const auto& [code, key] : kScancodes)
    if (code == sc) return key;
  // Print Screen and the GUI keys, for example, are not in the table and end up here.
  return std::nullopt;
}

}  // namespace host
