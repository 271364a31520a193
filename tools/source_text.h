// Small pieces the sound tools share for reading their readable sources.
#pragma once
#include <stdexcept>
#include <string>

namespace source_text {

[[noreturn]] inline void fail(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

// A whole word as a number from lo to hi.
inline int number(const std::string& s, const std::string& where, int lo, int hi) {
  std::size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(s, &used);
  } catch (const std::exception&) {
    fail(where, "not a number: " + s);
  }
  if (used != s.size() || v < lo || v > hi)
    fail(where, s + " is not a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

// Where a comment starts: a '#' at the start of a word (so C#5 is a note).
inline std::size_t comment_start(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return i;
  return s.size();
}

}  // namespace source_text
