/*
 * Translates between keys, their script names and the characters they type, by linear search
 * through two constant tables. kKeyNames serves both name directions. kUsLayout serves both
 * character directions: typed_char looks a key up and reads its character, while keys_for_char
 * looks for the character and builds the presses and releases that produce it. The first matching
 * row wins, so the row order of kUsLayout is part of the behaviour. Nothing here keeps state
 * between calls.
 */
#include "pc/keys.h"

#include <array>
#include <cctype>
#include <utility>

namespace pc {

namespace {

// A new enumerator of Key needs a row here: without one, key_from_name cannot find it and key_name
// gives an empty string. The names must stay distinct even when case is ignored, because a lookup
// stops at the first match. They view string literals, so what key_name returns stays valid for
// the whole run.
constexpr std::array kKeyNames = {
    std::pair{Key::Escape, std::string_view("Escape")},
    std::pair{Key::D1, std::string_view("D1")},
    std::pair{Key::D2, std::string_view("D2")},
    std::pair{Key::D3, std::string_view("D3")},
    std::pair{Key::D4, std::string_view("D4")},
    std::pair{Key::D5, std::string_view("D5")},
    std::pair{Key::D6, std::string_view("D6")},
    std::pair{Key::D7, std::string_view("D7")},
    std::pair{Key::D8, std::string_view("D8")},
    std::pair{Key::D9, std::string_view("D9")},
    std::pair{Key::D0, std::string_view("D0")},
    std::pair{Key::Minus, std::string_view("Minus")},
    std::pair{Key::Equals, std::string_view("Equals")},
    std::pair{Key::Backspace, std::string_view("Backspace")},
    std::pair{Key::Tab, std::string_view("Tab")},
    std::pair{Key::Q, std::string_view("Q")},
    std::pair{Key::W, std::string_view("W")},
    std::pair{Key::E, std::string_view("E")},
    std::pair{Key::R, std::string_view("R")},
    std::pair{Key::T, std::string_view("T")},
    std::pair{Key::Y, std::string_view("Y")},
    std::pair{Key::U, std::string_view("U")},
    std::pair{Key::I, std::string_view("I")},
    std::pair{Key::O, std::string_view("O")},
    std::pair{Key::P, std::string_view("P")},
    std::pair{Key::LeftBracket, std::string_view("LeftBracket")},
    std::pair{Key::RightBracket, std::string_view("RightBracket")},
    std::pair{Key::Enter, std::string_view("Enter")},
    std::pair{Key::LeftCtrl, std::string_view("LeftCtrl")},
    std::pair{Key::A, std::string_view("A")},
    std::pair{Key::S, std::string_view("S")},
    std::pair{Key::D, std::string_view("D")},
    std::pair{Key::F, std::string_view("F")},
    std::pair{Key::G, std::string_view("G")},
    std::pair{Key::H, std::string_view("H")},
    std::pair{Key::J, std::string_view("J")},
    std::pair{Key::K, std::string_view("K")},
    std::pair{Key::L, std::string_view("L")},
    std::pair{Key::Semicolon, std::string_view("Semicolon")},
    std::pair{Key::Apostrophe, std::string_view("Apostrophe")},
    std::pair{Key::Grave, std::string_view("Grave")},
    std::pair{Key::LeftShift, std::string_view("LeftShift")},
    std::pair{Key::Backslash, std::string_view("Backslash")},
    std::pair{Key::Z, std::string_view("Z")},
    std::pair{Key::X, std::string_view("X")},
    std::pair{Key::C, std::string_view("C")},
    std::pair{Key::V, std::string_view("V")},
    std::pair{Key::B, std::string_view("B")},
    std::pair{Key::N, std::string_view("N")},
    std::pair{Key::M, std::string_view("M")},
    std::pair{Key::Comma, std::string_view("Comma")},
    std::pair{Key::Period, std::string_view("Period")},
    std::pair{Key::Slash, std::string_view("Slash")},
    std::pair{Key::RightShift, std::string_view("RightShift")},
    std::pair{Key::KpMultiply, std::string_view("KpMultiply")},
    std::pair{Key::LeftAlt, std::string_view("LeftAlt")},
    std::pair{Key::Space, std::string_view("Space")},
    std::pair{Key::CapsLock, std::string_view("CapsLock")},
    std::pair{Key::F1, std::string_view("F1")},
    std::pair{Key::F2, std::string_view("F2")},
    std::pair{Key::F3, std::string_view("F3")},
    std::pair{Key::F4, std::string_view("F4")},
    std::pair{Key::F5, std::string_view("F5")},
    std::pair{Key::F6, std::string_view("F6")},
    std::pair{Key::F7, std::string_view("F7")},
    std::pair{Key::F8, std::string_view("F8")},
    std::pair{Key::F9, std::string_view("F9")},
    std::pair{Key::F10, std::string_view("F10")},
    std::pair{Key::NumLock, std::string_view("NumLock")},
    std::pair{Key::ScrollLock, std::string_view("ScrollLock")},
    std::pair{Key::Kp7, std::string_view("Kp7")},
    std::pair{Key::Kp8, std::string_view("Kp8")},
    std::pair{Key::Kp9, std::string_view("Kp9")},
    std::pair{Key::KpMinus, std::string_view("KpMinus")},
    std::pair{Key::Kp4, std::string_view("Kp4")},
    std::pair{Key::Kp5, std::string_view("Kp5")},
    std::pair{Key::Kp6, std::string_view("Kp6")},
    std::pair{Key::KpPlus, std::string_view("KpPlus")},
    std::pair{Key::Kp1, std::string_view("Kp1")},
    std::pair{Key::Kp2, std::string_view("Kp2")},
    std::pair{Key::Kp3, std::string_view("Kp3")},
    std::pair{Key::Kp0, std::string_view("Kp0")},
    std::pair{Key::KpPeriod, std::string_view("KpPeriod")},
    std::pair{Key::F11, std::string_view("F11")},
    std::pair{Key::F12, std::string_view("F12")},
    std::pair{Key::KpEnter, std::string_view("KpEnter")},
    std::pair{Key::RightCtrl, std::string_view("RightCtrl")},
    std::pair{Key::KpDivide, std::string_view("KpDivide")},
    std::pair{Key::RightAlt, std::string_view("RightAlt")},
    std::pair{Key::Home, std::string_view("Home")},
    std::pair{Key::Up, std::string_view("Up")},
    std::pair{Key::PageUp, std::string_view("PageUp")},
    std::pair{Key::Left, std::string_view("Left")},
    std::pair{Key::Right, std::string_view("Right")},
    std::pair{Key::End, std::string_view("End")},
    std::pair{Key::Down, std::string_view("Down")},
    std::pair{Key::PageDown, std::string_view("PageDown")},
    std::pair{Key::Insert, std::string_view("Insert")},
    std::pair{Key::Delete, std::string_view("Delete")},
    std::pair{Key::Break, std::string_view("Break")},
};

// What each key types on the US layout (Caps Lock off): unshifted, shifted. Main block first,
// so a character that is also on the keypad is typed with the main key.
struct Typed {
  Key key;
  char normal;
  // 0 where the key with Shift types no character, as for Tab.
  char shifted;
};

// Keys without a row, such as the keypad digits, KpEnter and the function keys, type nothing. The
// keypad rows must stay last: '*' is met first as the shifted character of D8, so it comes out as
// LeftShift and D8, and KpMultiply is used only in the other direction, by typed_char.
constexpr auto kUsLayout = std::to_array<Typed>({
    {Key::Escape, 0x1B, 0x1B},      {Key::D1, '1', '!'},          {Key::D2, '2', '@'},
    {Key::D3, '3', '#'},            {Key::D4, '4', '$'},          {Key::D5, '5', '%'},
    {Key::D6, '6', '^'},            {Key::D7, '7', '&'},          {Key::D8, '8', '*'},
    {Key::D9, '9', '('},            {Key::D0, '0', ')'},          {Key::Minus, '-', '_'},
    {Key::Equals, '=', '+'},        {Key::Backspace, 0x08, 0x08}, {Key::Tab, 0x09, 0},
    {Key::Q, 'q', 'Q'},             {Key::W, 'w', 'W'},           {Key::E, 'e', 'E'},
    {Key::R, 'r', 'R'},             {Key::T, 't', 'T'},           {Key::Y, 'y', 'Y'},
    {Key::U, 'u', 'U'},             {Key::I, 'i', 'I'},           {Key::O, 'o', 'O'},
    {Key::P, 'p', 'P'},             {Key::LeftBracket, '[', '{'}, {Key::RightBracket, ']', '}'},
    {Key::Enter, 0x0D, 0x0D},       {Key::A, 'a', 'A'},           {Key::S, 's', 'S'},
    {Key::D, 'd', 'D'},             {Key::F, 'f', 'F'},           {Key::G, 'g', 'G'},
    {Key::H, 'h', 'H'},             {Key::J, 'j', 'J'},           {Key::K, 'k', 'K'},
    {Key::L, 'l', 'L'},             {Key::Semicolon, ';', ':'},   {Key::Apostrophe, '\'', '"'},
    {Key::Grave, '`', '~'},         {Key::Backslash, '\\', '|'},  {Key::Z, 'z', 'Z'},
    {Key::X, 'x', 'X'},             {Key::C, 'c', 'C'},           {Key::V, 'v', 'V'},
    {Key::B, 'b', 'B'},             {Key::N, 'n', 'N'},           {Key::M, 'm', 'M'},
    {Key::Comma, ',', '<'},         {Key::Period, '.', '>'},      {Key::Slash, '/', '?'},
    {Key::Space, ' ', ' '},         {Key::KpMultiply, '*', '*'},  {Key::KpMinus, '-', '-'},
    {Key::KpPlus, '+', '+'},
});

// Compares without regard to case, one character at a time. The length check comes first because
// the loop indexes b by the length of a. The casts matter as well: std::tolower is undefined for
// negative values other than EOF, which a plain char above 7Fh can be.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// The whole name has to match: "kp8" finds Kp8, while "Kp" or an empty name finds nothing and
// gives nullopt.
std::optional<Key> key_from_name(std::string_view name) {
  for (const auto& [key, n] : kKeyNames)
    if (same_name(n, name)) return key;
  return std::nullopt;
}

// Gives the spelling of the table, which key_from_name turns back into the same key. A value with
// no row, such as a Key cast from an unused code, gives an empty string.
std::string_view key_name(Key k) {
  for (const auto& [key, n] : kKeyNames)
    if (key == k) return n;
  return "";
}

// With Shift, D2 gives '@' and without it '2'. A result of 0 means either that the key has no row
// or, for Tab with Shift, that its row holds 0.
char typed_char(Key k, bool shifted) {
  for (const Typed& t : kUsLayout)
    if (t.key == k) return shifted ? t.shifted : t.normal;
  return 0;
}

// Works in stages, and their order decides between several ways to type a character: newline
// first, then the layout table, then Ctrl with a letter. Tab (9) is thus the Tab key and not
// Ctrl-I, and Backspace (8) is not Ctrl-H.
std::vector<std::pair<Key, bool>> keys_for_char(char c) {
  auto tap = [](Key k) { return std::vector<std::pair<Key, bool>>{{k, true}, {k, false}}; };
  // The modifier goes down first and comes up last, so it is held for both the press and the
  // release of the key.
  auto with = [](Key modifier, Key k) {
    return std::vector<std::pair<Key, bool>>{{modifier, true}, {k, true}, {k, false}, {modifier, false}};
  };
  // Must come before the table search, where 0 would match the shifted entry of Tab and come out
  // as LeftShift and Tab.
  if (c == 0) return {};
  // The table holds only 0Dh for Enter; without this line '\n' (10) would fall through to Ctrl-J.
  if (c == '\n') return tap(Key::Enter);
  for (const Typed& t : kUsLayout) {
    // The unshifted character is tried first, so a key that types the same either way, such as
    // Space, is tapped without Shift.
    if (t.normal == c) return tap(t.key);
    if (t.shifted == c) return with(Key::LeftShift, t.key);
  }
  // Only codes that no row types get this far. For c = 3, 'a' + 2 is 'c', so the result is
  // LeftCtrl down, C down, C up, LeftCtrl up.
  if (c >= 1 && c <= 26) {  // Ctrl-A to Ctrl-Z
    for (const Typed& t : kUsLayout)
      if (t.normal == 'a' + (c - 1)) return with(Key::LeftCtrl, t.key);
  }
  // Reached by characters outside ASCII, for example, and by control codes above 26 other than
  // Escape, which the table has already matched.
  return {};
}

}  // namespace pc
