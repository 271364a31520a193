// mksound: readable sound sources to the sound-and-text library and the instrument table.
//
//   mksound library OUT.vcl SOURCE      samples, speaker sequences and texts
//   mksound instruments OUT.KVA SOURCE  the 40 speaker instruments
//   mksound instruments-cpp OUT.cpp SOURCE  the same table as program data (rysa::SOUNDS)
//
// Library source lines ('#' at the start of a word starts a comment, except inside a text):
//   include FILE                 read FILE (relative to this source) in place
//   sample N NAME                digitised sample N (0-49), synthesised from the indented
//                                layer lines that follow (see tools/mksound_synth.h)
//   seq N NAME TOKENS...         speaker sequence N (0-127): notes C5:2 (name, sharp '#' or flat
//                                'b', octave 0-7, ':' duration in units), n96:2 (a note table
//                                index), r:3 (a rest, through the silent instrument 39),
//                                @K (instrument K for the notes that follow), @- (plain notes)
//   fanfares FROM TO STEP TOKENS speaker sequences FROM to TO, each the tokens transposed up by
//                                (N - FROM) x STEP semitones, within the octave
//   text N                       text message N (0-39): the lines that follow, up to a line
//                                "end", each ended by CR in the library
//
// Instrument source: "instrument K step L" (K 0-39, L ticks a step), then indented lines that
// append frequency factors (1024 = the base note, -1 a silent step) until there are 128:
//   ramp A B S       A to B by S        values V...     the values as given
//   thin G V...      G groups of the values, group g with its first g x count / G steps silent
//   noise N LO HI    N pseudo-random factors from LO to HI
//   cycle            what is there, repeated to 128      hold   the last factor to 128
//   loop V...        the values, repeated to 128
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sound/library.h"
#include "sound/sounds.h"
#include "tools/mksound_synth.h"
#include "tools/source_text.h"

namespace {

using source_text::comment_start;
using source_text::fail;
using source_text::number;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Line {
  std::string text;
  std::string where;
  bool indented;
};

// The lines of a source with its includes, comments dropped outside texts.
void read_lines(const fs::path& file, std::vector<Line>& out) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::string s;
  int number = 0;
  bool in_text = false;
  while (std::getline(in, s)) {
    ++number;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    const std::string where = file.string() + ":" + std::to_string(number);
    if (in_text) {
      in_text = s != "end";
      out.push_back({s, where, false});
      continue;
    }
    s.erase(comment_start(s));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    if (s.find_first_not_of(" \t") == std::string::npos) continue;
    const bool indented = s[0] == ' ' || s[0] == '\t';
    std::istringstream words(s);
    std::string first, name;
    words >> first;
    if (first == "include" && words >> name) {
      read_lines(file.parent_path() / name, out);
      continue;
    }
    in_text = first == "text";
    out.push_back({s, where, indented});
  }
}

std::vector<std::string> split(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

// --- speaker sequences ---

constexpr int kRestInstrument = 39;

// A note name such as C5, F#3, Bb4, or n96: its note table index, transposed by `shift`
// semitones within the octave.
int note_index(const std::string& s, const std::string& where, int shift) {
  if (s.size() > 1 && s[0] == 'n') return number(s.substr(1), where, 0, 127);
  static const std::map<char, int> semis = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                            {'G', 7}, {'A', 9}, {'B', 11}};
  if (s.empty() || !semis.count(s[0])) fail(where, "not a note: " + s);
  int semi = semis.at(s[0]);
  std::size_t p = 1;
  if (p < s.size() && s[p] == '#') ++semi, ++p;
  else if (p < s.size() && s[p] == 'b') --semi, ++p;
  int octave = number(s.substr(p), where, 0, 7);
  semi += shift;
  octave += semi >= 12 ? 1 : semi < 0 ? -1 : 0;
  semi = (semi + 12) % 12;
  const int index = octave * 16 + semi;
  if (index < 0 || index > 127) fail(where, "note out of range: " + s);
  return index;
}

Bytes sequence(const std::vector<std::string>& tokens, std::size_t from, const std::string& where,
               int shift) {
  Bytes out;
  int current = -1;  // the instrument in force
  int played = -1;   // the instrument the bytes so far have switched to
  auto use = [&](int k) {
    if (k != played) {
      out.push_back(rysa::sounds::kInstrumentSwitch);
      out.push_back(std::uint8_t(k));
      played = k;
    }
  };
  for (std::size_t i = from; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "@-") {
      current = -1;
      continue;
    }
    if (t[0] == '@') {
      current = number(t.substr(1), where, 0, rysa::sounds::kInstruments - 1);
      continue;
    }
    const std::size_t colon = t.find(':');
    if (colon == std::string::npos) fail(where, "a note needs ':' and a duration: " + t);
    const int d = number(t.substr(colon + 1), where, 0, 127);
    const std::string name = t.substr(0, colon);
    int note = 0;
    if (name == "r") {
      use(kRestInstrument);
      note = 4 * 16;
    } else {
      use(current);
      note = note_index(name, where, shift);
      // A 0 where a pair starts ends the sequence.
      if (note == 0 && !out.empty()) fail(where, "note 0 can only be the first note");
    }
    out.push_back(std::uint8_t(note));
    out.push_back(std::uint8_t(d));
  }
  if (out.empty()) fail(where, "an empty sequence");
  out.push_back(0);
  return out;
}

// --- library ---

using Library = rysa::vcl::Contents;

Library parse_library(const std::vector<Line>& lines) {
  Library lib;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    const std::vector<std::string> w = split(l.text);
    if (l.indented) fail(l.where, "an indented line outside a sample");
    if (w[0] == "sample" && w.size() == 3) {
      const int n = number(w[1], l.where, 0, rysa::vcl::kSamples - 1);
      std::vector<mksound::Layer> layers;
      for (; i + 1 < lines.size() && lines[i + 1].indented; ++i)
        layers.push_back(mksound::parse_layer(lines[i + 1].text, lines[i + 1].where));
      if (layers.empty()) fail(l.where, "a sample without layers");
      lib.samples[n] = mksound::synthesise(layers, unsigned(n));
    } else if (w[0] == "seq" && w.size() >= 4) {
      const int n = number(w[1], l.where, 0, rysa::vcl::kSequences - 1);
      lib.sequences[n] = sequence(w, 3, l.where, 0);
    } else if (w[0] == "fanfares" && w.size() >= 5) {
      const int from = number(w[1], l.where, 0, rysa::vcl::kSequences - 1);
      const int to = number(w[2], l.where, from, rysa::vcl::kSequences - 1);
      const int step = number(w[3], l.where, 0, 11);
      for (int n = from; n <= to; ++n) lib.sequences[n] = sequence(w, 4, l.where, (n - from) * step % 12);
    } else if (w[0] == "text" && w.size() == 2) {
      const int n = number(w[1], l.where, 0, rysa::vcl::kTexts - 1);
      std::string text;
      for (++i; i < lines.size() && lines[i].text != "end"; ++i) text += lines[i].text + "\r";
      if (i == lines.size()) fail(l.where, "a text without \"end\"");
      lib.texts[n] = text;
    } else {
      fail(l.where, "not understood: " + l.text);
    }
  }
  return lib;
}

// --- instruments ---

Bytes build_instruments(const std::vector<Line>& lines) {
  using namespace rysa::sounds;
  std::vector<std::vector<int>> rows(kInstruments);
  std::vector<int> steps(kStepLengths, 0);
  std::vector<bool> seen(kInstruments, false);
  int k = -1;
  std::string started;
  auto finish = [&]() {
    if (k >= 0 && rows[std::size_t(k)].size() != kSteps)
      fail(started, "instrument " + std::to_string(k) + " has " +
                        std::to_string(rows[std::size_t(k)].size()) + " factors, not 128");
  };
  for (const Line& l : lines) {
    const std::vector<std::string> w = split(l.text);
    if (!l.indented) {
      finish();
      if (w.size() != 4 || w[0] != "instrument" || w[2] != "step") fail(l.where, "not understood: " + l.text);
      k = number(w[1], l.where, 0, kInstruments - 1);
      if (seen[std::size_t(k)]) fail(l.where, "instrument " + w[1] + " again");
      seen[std::size_t(k)] = true;
      steps[std::size_t(k)] = number(w[3], l.where, 1, 32767);
      started = l.where;
      continue;
    }
    if (k < 0) fail(l.where, "factors before an instrument");
    std::vector<int>& row = rows[std::size_t(k)];
    auto value = [&](const std::string& s) { return number(s, l.where, -1, 32767); };
    if (w[0] == "ramp" && w.size() == 4) {
      const int a = value(w[1]), b = value(w[2]), s = number(w[3], l.where, 1, 32767);
      for (int v = a; a <= b ? v <= b : v >= b; v += a <= b ? s : -s) row.push_back(v);
    } else if (w[0] == "values" && w.size() > 1) {
      for (std::size_t i = 1; i < w.size(); ++i) row.push_back(value(w[i]));
    } else if (w[0] == "thin" && w.size() > 2) {
      const int groups = number(w[1], l.where, 1, kSteps);
      const int size = int(w.size()) - 2;
      for (int g = 0; g < groups; ++g)
        for (int i = 0; i < size; ++i) row.push_back(i < g * size / groups ? kSilentStep : value(w[std::size_t(i) + 2]));
    } else if (w[0] == "noise" && w.size() == 4) {
      const int n = number(w[1], l.where, 1, kSteps), lo = value(w[2]), hi = value(w[3]);
      if (hi < lo) fail(l.where, "noise from a higher factor to a lower one");
      std::uint32_t state = 12345u + std::uint32_t(k) * 977u;
      for (int i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        row.push_back(lo + int((state >> 16) % std::uint32_t(hi - lo + 1)));
      }
    } else if (w[0] == "cycle" && w.size() == 1 && !row.empty()) {
      for (std::size_t i = 0; row.size() < kSteps; ++i) row.push_back(row[i]);
    } else if (w[0] == "loop" && w.size() > 1) {
      for (std::size_t i = 0; row.size() < kSteps; ++i) row.push_back(value(w[1 + i % (w.size() - 1)]));
    } else if (w[0] == "hold" && w.size() == 1 && !row.empty()) {
      row.resize(kSteps, row.back());
    } else {
      fail(l.where, "not understood: " + l.text);
    }
    if (row.size() > kSteps) fail(l.where, "more than 128 factors");
  }
  finish();
  for (int i = 0; i < kInstruments; ++i)
    if (!seen[std::size_t(i)]) throw std::runtime_error("instrument " + std::to_string(i) + " is missing");
  Bytes out(kTableBytes, 0);
  for (int i = 0; i < kInstruments; ++i)
    for (int f = 0; f < kSteps; ++f) put_factor(out, i, f, std::int16_t(rows[std::size_t(i)][std::size_t(f)]));
  for (int i = 0; i < kStepLengths; ++i) put_steplen(out, i, std::int16_t(steps[std::size_t(i)]));
  return out;
}

// The table's bytes as a C++ definition of rysa::SOUNDS (declared in sound_sb/s.h).
Bytes instruments_source(const Bytes& table) {
  std::ostringstream o;
  o << "// Generated by mksound from the speaker instrument source.\n"
       "#include \"sound_sb/s.h\"\n\nnamespace rysa {\n\n"
       "const std::array<u8, sounds::kTableBytes> SOUNDS = {";
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i % 16 == 0) o << "\n   ";
    o << ' ' << int(table[i]) << ',';
  }
  o << "\n};\n\n}  // namespace rysa\n";
  const std::string text = o.str();
  return Bytes(text.begin(), text.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mksound library|instruments|instruments-cpp OUT SOURCE\n");
    return 2;
  }
  try {
    std::vector<Line> lines;
    read_lines(argv[3], lines);
    const std::string mode = argv[1];
    Bytes out;
    if (mode == "library") {
      out = rysa::vcl::write_library(parse_library(lines));
    } else if (mode == "instruments") {
      out = build_instruments(lines);
    } else if (mode == "instruments-cpp") {
      out = instruments_source(build_instruments(lines));
    } else {
      throw std::runtime_error("unknown mode " + mode);
    }
    std::ofstream f(argv[2], std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!f) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mksound: %s\n", e.what());
    return 1;
  }
  return 0;
}
