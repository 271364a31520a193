// mksong: a song in a readable step notation to a Creative Music File.
//
//   mksong OUT SOURCE
//
// Source lines ('#' at the start of a word starts a comment, so c#4 is a note):
//   include FILE                 read FILE (relative to this source) in place
//   title TEXT                   the song's title, stored in the file
//   ticks N                      clock ticks a second (the player's timer rate)
//   step N                       clock ticks a step
//   rhythm                       the FM chip's rhythm section: channels 11 bass drum, 12 snare,
//                                13 tom, 14 cymbal, 15 hi-hat
//   instrument NAME              then indented lines:
//     modulator|carrier mult=M level=L attack=A decay=D sustain=S release=R [wave=W] [ksl=K]
//                      [sustained] [vibrato] [tremolo] [ksr]    (level and sustain attenuate)
//     feedback=F [additive]
//   track NAME CHANNEL INSTRUMENT [note=NOTE] [vel=V]   a part on MIDI channel 0-8 or 11-15;
//                                a drum track's hits ("x") sound NOTE; V (1-127, default 127)
//                                is the velocity of its notes (the player sets a drum's
//                                loudness from it)
//   pattern NAME                 then indented lines "TRACK TOKENS...", one token a step: a note
//                                (c4 is middle C, c#4, eb4), "." holds, "-" releases, "x" hits a
//                                drum; "|" is ignored. Every track of a pattern has the same
//                                number of steps; a track left out rests.
//   end                          (optional) closes an instrument or a pattern
//   order NAME...                the patterns in playing order; the song then starts over
//
// The file's events start one tick in and its end falls on the last step's end, so that a
// looping player repeats it exactly every (steps x step) ticks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/source_text.h"

namespace {

using source_text::comment_start;
using source_text::fail;
using source_text::number;

using Bytes = std::vector<std::uint8_t>;

// c4 = 60.
int midi_note(std::string s, const std::string& where) {
  static const std::map<char, int> semis = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5},
                                            {'g', 7}, {'a', 9}, {'b', 11}};
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (s.empty() || !semis.count(s[0])) fail(where, "not a note: " + s);
  int semi = semis.at(s[0]);
  std::size_t p = 1;
  if (p < s.size() && s[p] == '#') ++semi, ++p;
  else if (p < s.size() && s[p] == 'b' && p + 1 < s.size()) --semi, ++p;
  const int note = (number(s.substr(p), where, 0, 9) + 1) * 12 + semi;
  if (note < 0 || note > 127) fail(where, "note out of range: " + s);
  return note;
}

struct Operator {
  int mult = 1, level = 0, attack = 15, decay = 0, sustain = 0, release = 0, wave = 0, ksl = 0;
  bool sustained = false, vibrato = false, tremolo = false, ksr = false;
};

struct Instrument {
  Operator op[2];  // modulator, carrier
  int feedback = 0;
  bool additive = false;
  Bytes record() const {
    Bytes r(16, 0);
    for (int i = 0; i < 2; ++i) {
      const Operator& o = op[i];
      r[std::size_t(i)] = std::uint8_t((o.tremolo << 7) | (o.vibrato << 6) | (o.sustained << 5) |
                                       (o.ksr << 4) | o.mult);
      r[std::size_t(2 + i)] = std::uint8_t((o.ksl << 6) | o.level);
      r[std::size_t(4 + i)] = std::uint8_t((o.attack << 4) | o.decay);
      r[std::size_t(6 + i)] = std::uint8_t((o.sustain << 4) | o.release);
      r[std::size_t(8 + i)] = std::uint8_t(o.wave);
    }
    r[10] = std::uint8_t((feedback << 1) | (additive ? 1 : 0));
    return r;
  }
};

struct Track {
  int channel = 0;
  int instrument = 0;
  int note = 0;  // drum tracks
  int velocity = 127;
  std::vector<std::string> steps;
};

struct Song {
  std::string title;
  int ticks = 0, step = 0;
  bool rhythm = false;
  std::vector<std::string> instrument_names;
  std::vector<Instrument> instruments;
  std::map<std::string, Track> tracks;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> patterns;
  std::vector<std::string> order;
};

void parse_operator(Operator& o, std::istringstream& in, const std::string& where) {
  for (std::string w; in >> w;) {
    const std::size_t eq = w.find('=');
    const std::string key = w.substr(0, eq);
    auto val = [&](int hi) { return number(eq == std::string::npos ? "" : w.substr(eq + 1), where, 0, hi); };
    if (key == "mult") o.mult = val(15);
    else if (key == "level") o.level = val(63);
    else if (key == "attack") o.attack = val(15);
    else if (key == "decay") o.decay = val(15);
    else if (key == "sustain") o.sustain = val(15);
    else if (key == "release") o.release = val(15);
    else if (key == "wave") o.wave = val(3);
    else if (key == "ksl") o.ksl = val(3);
    else if (w == "sustained") o.sustained = true;
    else if (w == "vibrato") o.vibrato = true;
    else if (w == "tremolo") o.tremolo = true;
    else if (w == "ksr") o.ksr = true;
    else fail(where, "not understood: " + w);
  }
}

struct Line {
  std::string text;
  std::string where;
};

// The lines of a source with its includes in place, comments dropped.
void read_lines(const std::filesystem::path& file, std::vector<Line>& out) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    line.erase(comment_start(line));
    std::istringstream words(line);
    std::string first, name;
    if (!(words >> first)) continue;
    if (first == "include" && words >> name) {
      read_lines(file.parent_path() / name, out);
      continue;
    }
    out.push_back({line, file.string() + ":" + std::to_string(n)});
  }
}

Song parse(const char* file) {
  std::vector<Line> lines;
  read_lines(file, lines);
  Song song;
  std::string block, name;
  for (const Line& l : lines) {
    const std::string& line = l.text;
    const std::string& where = l.where;
    std::istringstream words(line);
    std::string first;
    words >> first;
    const bool indented = line[0] == ' ' || line[0] == '\t';
    if (indented) {
      if (block == "instrument") {
        Instrument& ins = song.instruments.back();
        if (first == "modulator" || first == "carrier") {
          parse_operator(ins.op[first == "carrier"], words, where);
        } else {
          std::istringstream all(line);
          for (std::string w; all >> w;) {
            if (w == "additive") ins.additive = true;
            else if (w.rfind("feedback=", 0) == 0) ins.feedback = number(w.substr(9), where, 0, 7);
            else fail(where, "not understood: " + w);
          }
        }
      } else if (block == "pattern") {
        if (!song.tracks.count(first)) fail(where, "no track " + first);
        auto& steps = song.patterns[name][first];
        for (std::string t; words >> t;)
          if (t != "|") steps.push_back(t);
      } else {
        fail(where, "an indented line outside an instrument or pattern");
      }
      continue;
    }
    block.clear();
    if (first == "title") {
      std::getline(words >> std::ws, song.title);
    } else if (first == "ticks" && words >> name) {
      song.ticks = number(name, where, 19, 1000);
    } else if (first == "step" && words >> name) {
      song.step = number(name, where, 1, 1000);
    } else if (first == "rhythm") {
      song.rhythm = true;
    } else if (first == "instrument" && words >> name) {
      block = first;
      song.instrument_names.push_back(name);
      song.instruments.emplace_back();
    } else if (first == "track") {
      std::string channel, instrument, extra;
      if (!(words >> name >> channel >> instrument)) fail(where, "track NAME CHANNEL INSTRUMENT");
      Track t;
      t.channel = number(channel, where, 0, 15);
      if (t.channel > 8 && t.channel < 11) fail(where, "channels 9 and 10 are not used");
      const auto it = std::find(song.instrument_names.begin(), song.instrument_names.end(), instrument);
      if (it == song.instrument_names.end()) fail(where, "no instrument " + instrument);
      t.instrument = int(it - song.instrument_names.begin());
      while (words >> extra) {
        if (extra.rfind("note=", 0) == 0) t.note = midi_note(extra.substr(5), where);
        else if (extra.rfind("vel=", 0) == 0) t.velocity = number(extra.substr(4), where, 1, 127);
        else fail(where, "not understood: " + extra);
      }
      for (const auto& [other, o] : song.tracks)
        if (o.channel == t.channel) fail(where, "channel " + channel + " is taken by " + other);
      song.tracks[name] = t;
    } else if (first == "pattern" && words >> name) {
      block = first;
      song.patterns[name];
    } else if (first == "end") {
      // closes an instrument or a pattern
    } else if (first == "order") {
      for (std::string p; words >> p;) {
        if (!song.patterns.count(p)) fail(where, "no pattern " + p);
        song.order.push_back(p);
      }
    } else {
      fail(where, "not understood: " + line);
    }
  }
  if (song.ticks == 0 || song.step == 0 || song.order.empty() || song.instruments.empty())
    throw std::runtime_error("a song needs ticks, step, an instrument and an order");
  return song;
}

struct Event {
  int tick;
  int rank;  // at one tick: set-up, then note offs, then note ons
  Bytes bytes;
};

void put_vlq(Bytes& out, std::uint32_t v) {
  Bytes tmp{std::uint8_t(v & 0x7F)};
  while (v >>= 7) tmp.push_back(std::uint8_t(0x80 | (v & 0x7F)));
  out.insert(out.end(), tmp.rbegin(), tmp.rend());
}

Bytes music(Song& song) {
  // Every track's steps over the whole order.
  int total = 0;
  for (const std::string& p : song.order) {
    std::size_t length = 0;
    for (const auto& [t, steps] : song.patterns[p]) {
      if (length != 0 && steps.size() != length) throw std::runtime_error("pattern " + p + ": tracks of different lengths");
      length = steps.size();
    }
    for (auto& [name, track] : song.tracks) {
      const auto it = song.patterns[p].find(name);
      if (it == song.patterns[p].end()) track.steps.insert(track.steps.end(), length, "-");
      else track.steps.insert(track.steps.end(), it->second.begin(), it->second.end());
    }
    total += int(length);
  }
  const int end = total * song.step;
  if (end <= 1) throw std::runtime_error("a song without time in it");

  std::vector<Event> events;
  if (song.rhythm) events.push_back({1, 0, {0xB0, 0x67, 0x01}});
  for (const auto& track : song.tracks) {
    // Named, not a structured binding: the lambda below captures t.
    const std::string& name = track.first;
    const auto& t = track.second;
    if (t.channel >= 11 && !song.rhythm) throw std::runtime_error("track " + name + ": drums need rhythm");
    events.push_back({1, 0, {std::uint8_t(0xC0 | t.channel), std::uint8_t(t.instrument)}});
    int sounding = -1;
    auto off = [&](int tick) {
      if (sounding >= 0) events.push_back({tick, 1, {std::uint8_t(0x80 | t.channel), std::uint8_t(sounding), 0}});
      sounding = -1;
    };
    const bool drum = t.channel >= 11;
    for (std::size_t s = 0; s < t.steps.size(); ++s) {
      const int tick = 1 + int(s) * song.step;
      const std::string& tok = t.steps[s];
      if (tok == ".") continue;
      if (drum && sounding >= 0) off(tick);
      if (tok == "-") {
        off(tick);
        continue;
      }
      int note = 0;
      if (tok == "x") {
        if (t.note == 0) throw std::runtime_error("track " + name + ": a hit needs the track's note=");
        note = t.note;
      } else {
        note = midi_note(tok, "track " + name + " step " + std::to_string(s));
      }
      off(tick);
      events.push_back({tick, 2, {std::uint8_t(0x90 | t.channel), std::uint8_t(note), std::uint8_t(t.velocity)}});
      sounding = note;
    }
    off(end);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank; });
  Bytes out;
  int now = 0;
  for (const Event& e : events) {
    put_vlq(out, std::uint32_t(e.tick - now));
    now = e.tick;
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  }
  put_vlq(out, std::uint32_t(end - now));
  out.insert(out.end(), {0xFF, 0x2F, 0x00});
  return out;
}

Bytes build(Song& song) {
  constexpr std::size_t kHeader = 0x28;
  Bytes out(kHeader, 0);
  auto put16 = [&](std::size_t at, int v) {
    out[at] = std::uint8_t(v & 0xFF);
    out[at + 1] = std::uint8_t((v >> 8) & 0xFF);
  };
  out[0] = 'C', out[1] = 'T', out[2] = 'M', out[3] = 'F';
  put16(0x04, 0x0101);
  put16(0x0A, song.step * 4);
  put16(0x0C, song.ticks);
  if (!song.title.empty()) {
    put16(0x10, int(out.size()));
    out.insert(out.end(), song.title.begin(), song.title.end());
    out.push_back(0);
  }
  for (const auto& [name, t] : song.tracks) out[0x14 + std::size_t(t.channel)] = 1;
  put16(0x24, int(song.instruments.size()));
  put16(0x26, song.ticks * 60 / (song.step * 4));
  put16(0x06, int(out.size()));
  for (const Instrument& i : song.instruments) {
    const Bytes r = i.record();
    out.insert(out.end(), r.begin(), r.end());
  }
  put16(0x08, int(out.size()));
  const Bytes m = music(song);
  out.insert(out.end(), m.begin(), m.end());
  if (out.size() > 65535) throw std::runtime_error("the song is too long");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mksong OUT SOURCE\n");
    return 2;
  }
  try {
    Song song = parse(argv[2]);
    const Bytes out = build(song);
    std::ofstream f(argv[1], std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!f) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mksong: %s\n", e.what());
    return 1;
  }
  return 0;
}
