/*
 * Turns script text into a list of events in line order, not sorted by time. parse_script cuts the
 * text at newlines, split breaks a line into words, and parse_event checks them and fills one
 * ScriptEvent with the help of parse_time and the small value parsers. The line number is passed
 * down so that errors can name it. The first mistake throws ScriptError, so a caller gets either
 * the whole list or nothing.
 */
#include "host/script.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>

namespace host {

namespace {

struct Words {
  std::vector<std::string> list;
  // Being optional, it tells an empty string "" from no string at all.
  std::optional<std::string> quoted;  // the one quoted string of the line, if any
};

[[noreturn]] void fail(int line, const std::string& what) {
  throw ScriptError("script line " + std::to_string(line) + ": " + what);
}

char unescape(char c, int line) {
  switch (c) {
    case 'r': return '\r';
    case 'n': return '\n';
    case 't': return '\t';
    case 'e': return '\x1B';
    case 'b': return '\b';
    case '\\': return '\\';
    case '"': return '"';
    // fail does not return, so no path runs off the end of the function.
    default: fail(line, std::string("unknown escape \\") + c);
  }
}

// Splits a line into words; a quoted string becomes one word "\"" and its text goes to quoted.
Words split(std::string_view s, int line) {
  Words w;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    // A carriage return counts as space too, so lines ending in \r\n parse the same.
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      // Only reached outside quotes: the string branch below consumes a # inside quotes as text.
      break;
    } else if (c == '"') {
      if (w.quoted) fail(line, "more than one quoted string");
      std::string text;
      ++i;
      while (true) {
        if (i >= s.size()) fail(line, "unterminated string");
        if (s[i] == '"') break;
        // Handled after the test for the closing quote, so \" adds a quote here without ending the
        // string.
        if (s[i] == '\\') {
          if (++i >= s.size()) fail(line, "unterminated string");
          text += unescape(s[i], line);
        } else {
          text += s[i];
        }
        ++i;
      }
      ++i;
      w.quoted = std::move(text);
      w.list.emplace_back("\"");
    } else {
      // A quote inside a bare word is an ordinary character: ab"c stays one word. A bare word
      // cannot begin with one, so a list entry of a lone quote always stands for the quoted
      // string.
      size_t start = i;
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '#') ++i;
      w.list.emplace_back(s.substr(start, i - start));
    }
  }
  return w;
}

// Compares without regard to case. The casts matter because tolower is undefined for negative char
// values.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// from_chars takes no leading space or plus sign and reports overflow through ec. The end test
// rejects leftovers, as in "3x".
int parse_int(std::string_view word, int lo, int hi, int line, const char* what) {
  int v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || v < lo || v > hi)
    fail(line, std::string("bad ") + what + " '" + std::string(word) + "' (" + std::to_string(lo) +
                   " to " + std::to_string(hi) + ")");
  return v;
}

double parse_axis(std::string_view word, int line) {
  std::string s(word);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // Written as a negated range so that "nan", which strtod accepts, fails as well: comparisons
  // with NaN are false.
  if (s.empty() || *end != '\0' || !(v >= -1.0 && v <= 1.0))
    fail(line, "bad stick position '" + s + "' (-1.0 to 1.0)");
  return v;
}

bool parse_switch(std::string_view word, const char* on, const char* off, int line) {
  if (same(word, on)) return true;
  if (same(word, off)) return false;
  fail(line, "expected " + std::string(on) + " or " + off + ", not '" + std::string(word) + "'");
}

// The count includes "at" and the time, so "at 1s key down Left" makes 5.
void need(const Words& w, size_t count, int line, const char* form) {
  if (w.list.size() != count) fail(line, std::string("expected: at TIME ") + form);
}

ScriptEvent parse_event(const Words& w, int line) {
  ScriptEvent ev;
  ev.line = line;
  // Guarantees that words 0 to 2 exist; each branch below checks its own count before reading
  // further.
  if (w.list.size() < 3 || !same(w.list[0], "at")) fail(line, "expected: at TIME EVENT ...");
  try {
    // parse_time knows no line number, so its error is caught and thrown again with one.
    ev.at = parse_time(w.list[1]);
  } catch (const ScriptError& e) {
    fail(line, e.what());
  }
  std::string_view verb = w.list[2];
  if (w.quoted && !same(verb, "type") && !same(verb, "frame") && !same(verb, "wav"))
    fail(line, "unexpected quoted string");
  if (same(verb, "key")) {
    need(w, 5, line, "key down|up|press NAME");
    std::string_view how = w.list[3];
    if (same(how, "down")) ev.kind = EventKind::KeyDown;
    else if (same(how, "up")) ev.kind = EventKind::KeyUp;
    else if (same(how, "press")) ev.kind = EventKind::KeyPress;
    else fail(line, "expected key down, up or press, not '" + std::string(how) + "'");
    auto key = pc::key_from_name(w.list[4]);
    if (!key) fail(line, "unknown key '" + w.list[4] + "'");
    ev.key = *key;
  } else if (same(verb, "type")) {
    need(w, 4, line, "type \"TEXT\"");
    if (!w.quoted || w.list[3] != "\"") fail(line, "type needs a quoted string");
    ev.kind = EventKind::Type;
    ev.text = *w.quoted;
    // Checks the characters while parsing, so text that cannot be typed is reported before any
    // event is returned.
    for (char c : ev.text)
      if (pc::keys_for_char(c).empty()) fail(line, "no key types character " + std::to_string(int(static_cast<unsigned char>(c))));
  } else if (same(verb, "stick")) {
    need(w, 6, line, "stick N X Y");
    ev.kind = EventKind::Stick;
    ev.index = parse_int(w.list[3], 0, 1, line, "joystick");
    ev.x = parse_axis(w.list[4], line);
    ev.y = parse_axis(w.list[5], line);
  } else if (same(verb, "button")) {
    need(w, 5, line, "button N down|up");
    ev.kind = EventKind::Button;
    ev.index = parse_int(w.list[3], 0, 3, line, "button");
    ev.on = parse_switch(w.list[4], "down", "up", line);
  } else if (same(verb, "joystick")) {
    need(w, 5, line, "joystick N on|off");
    ev.kind = EventKind::Joystick;
    ev.index = parse_int(w.list[3], 0, 1, line, "joystick");
    ev.on = parse_switch(w.list[4], "on", "off", line);
  } else if (same(verb, "frame") || same(verb, "wav")) {
    need(w, 4, line, same(verb, "frame") ? "frame FILE.png" : "wav FILE.wav");
    ev.kind = same(verb, "frame") ? EventKind::Frame : EventKind::Wav;
    // Quotes allow a file name with spaces or a #, which would split or cut short a bare word.
    ev.text = w.list[3] == "\"" && w.quoted ? *w.quoted : w.list[3];
    if (ev.text.empty()) fail(line, "empty file name");
  } else if (same(verb, "stop")) {
    // With three words ev.status keeps its default, kScriptStopStatus.
    if (w.list.size() != 3) need(w, 4, line, "stop [STATUS]");
    ev.kind = EventKind::Stop;
    if (w.list.size() == 4) ev.status = parse_int(w.list[3], 0, 255, line, "exit status");
  } else {
    fail(line, "unknown event '" + std::string(verb) + "'");
  }
  return ev;
}

}  // namespace

// Splits the word after its leading digits and dots: "1.25s" gives "1.25" and "s". The whole part
// makes 1000000 us; the fraction adds 2 * 100000 and 5 * 10000, for 1250000 us, which is then
// converted to ticks.
pc::Ticks parse_time(std::string_view word) {
  size_t digits = 0;
  while (digits < word.size() && (std::isdigit(static_cast<unsigned char>(word[digits])) || word[digits] == '.'))
    ++digits;
  std::string_view number = word.substr(0, digits), unit = word.substr(digits);
  std::uint64_t us_per_unit = 0;
  // Units are matched exactly, so unlike event names they must be in lower case.
  if (unit == "us") us_per_unit = 1;
  else if (unit == "ms") us_per_unit = 1000;
  else if (unit == "s") us_per_unit = 1000000;
  else throw ScriptError("time '" + std::string(word) + "' needs a unit: us, ms or s");

  // Whole part and fraction in microseconds, in integers so the time is exact.
  size_t dot = number.find('.');
  std::string_view whole = number.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
  // Rejects ".5s", "2.s" and "1.2.3s", and whole parts of more than nine digits.
  if (whole.empty() || (dot != std::string_view::npos && frac.empty()) ||
      frac.find('.') != std::string_view::npos || whole.size() > 9)
    throw ScriptError("bad time '" + std::string(word) + "'");
  std::uint64_t us = 0;
  for (char c : whole) us = us * 10 + std::uint64_t(c - '0');
  us *= us_per_unit;
  std::uint64_t scale = us_per_unit;
  for (char c : frac) {
    // No whole microsecond is left for this digit, so only zeros pass: "1.0us" is accepted,
    // "1.5us" is not.
    if (scale < 10) {
      if (c != '0') throw ScriptError("time '" + std::string(word) + "' finer than 1us");
      continue;
    }
    scale /= 10;
    us += std::uint64_t(c - '0') * scale;
  }
  // Multiplying first keeps the precision; the division rounds down to a whole tick.
  return us * pc::kPitHz / 1000000;
}

std::vector<ScriptEvent> parse_script(std::string_view text) {
  std::vector<ScriptEvent> events;
  int line = 0;
  size_t pos = 0;
  // With <= the text after the last newline is still read, even if empty; pos then becomes size +
  // 1 and ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    Words w = split(text.substr(pos, end - pos), line);
    // Blank and comment lines give no event but have already been counted, so line numbers match
    // the script.
    if (!w.list.empty()) events.push_back(parse_event(w, line));
    pos = end + 1;
  }
  return events;
}

}  // namespace host
