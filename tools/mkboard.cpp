// mkboard: a board source (character map, legend, objects, player record) to a board file.
//
//   mkboard OUT SOURCE
//
// Source lines ('#' starts a comment outside quotes):
//   include FILE                 read FILE (relative to this source) in place
//   kind NAME NUMBER XL YL       an object kind and its default size
//   fill TILE                    tile of cells the map leaves out (default 0)
//   legend C TILE                map character C stands for TILE (0-599)
//   map                          then up to 64 rows of up to 128 characters, ended by "end"
//   object KIND X Y [field=V ...] [text="..."]   objects in table order; the first is Rysa
//   player [level=V] [health=V] [score=V] [entryscore=V] [inv=I,I,...]
// Object fields: xd yd xl yl stat substat statcount cnt modflg extra hitdelay (xl and yl
// default to the kind's size). A text takes \" \\ \r \n and \xHH escapes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/boardfile.h"

namespace {

namespace fs = std::filesystem;

// One row of the object table. The numeric fields keep the defaults here unless the object line
// sets them, and the size comes from the kind.
struct Object {
  std::int8_t kind = 0;
  std::int16_t x = 0, y = 0, xd = 0, yd = 0, xl = 0, yl = 0, stat = 0, substat = 0,
               statcount = 0, cnt = 0;
  std::uint16_t modflg = 0;
  // Points into this object's own `words`, so it is set only in board_bytes, when the vector has
  // stopped growing; a pointer taken earlier could dangle after the object moved.
  const char* text = nullptr;  // set when `words` holds a text
  std::int16_t extra = 0, hitdelay = 0;
  std::string words;
  bool has_text = false;
};

// The player record as written when the source has no player line. No source field sets `unused`,
// `hurt` or `spare`, so they stay zero.
struct Player {
  std::int16_t level = 1, health = 6, numinv = 0;
  std::int16_t inv[boardfile::kInvSlots] = {};
  std::int16_t unused = 0;
  std::int32_t score = 0;
  std::int16_t hurt = 0;
  std::int32_t entryscore = 0;
  std::uint8_t spare[boardfile::kSpareBytes] = {};
};

struct Kind {
  int number;
  int xl, yl;
};

struct Board {
  std::vector<std::uint16_t> cells = std::vector<std::uint16_t>(boardfile::kColumns * boardfile::kRows, 0);
  // Consulted twice: read_source checks that each map character is present, and board_bytes looks
  // up the tile. A legend line after the map therefore still changes cells already read.
  std::map<char, int> legend;
  std::map<std::string, Kind> kinds;
  // Applied when the bytes are built, so the last fill line wins wherever it stands.
  int fill = 0;
  bool map_seen = false;
  // Map rows as typed, top row first; they may be shorter than the board.
  std::vector<std::string> rows;
  std::vector<Object> objects;
  Player player;
};

// The one exception type main catches, so errors meant for the user have to arrive as this type.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw Failure(where + ": " + what);
}

// Converts the whole of `s` or fails. Base 0 accepts C notation: "0x10" is 16 and "010" is 8.
long number(const std::string& where, const std::string& s, long lo, long hi) {
  std::size_t used = 0;
  long v = 0;
  // stol throws on text without digits, including an empty value such as "xd=", and on overflow;
  // both become a Failure.
  try {
    v = std::stol(s, &used, 0);
  } catch (const std::exception&) {
    fail(where, "'" + s + "' is not a number");
  }
  // stol stops quietly at the first character it can't use, so "12ab" would otherwise pass as 12.
  if (used != s.size()) fail(where, "'" + s + "' is not a number");
  if (v < lo || v > hi)
    fail(where, s + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

int tile_number(const std::string& where, const std::string& s) {
  return int(number(where, s, 0, boardfile::kTiles - 1));
}

// Splits a line into words; a quoted part (after text=) keeps its blanks and escapes.
std::vector<std::string> words_of(const std::string& where, const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  // True once the current word has begun, even if it has no characters yet, so that a lone ""
  // still counts as a word.
  bool any = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
      continue;
    }
    any = true;
    if (c != '"') {
      cur += c;
      continue;
    }
    // Runs up to the closing quote and leaves i on it for the outer loop to step over. The
    // characters join the current word, so text="a b" becomes the single word text=a b.
    for (++i;; ++i) {
      if (i >= line.size()) fail(where, "unterminated text");
      char t = line[i];
      // Tested before escapes are decoded, so an escaped quote doesn't end the text.
      if (t == '"') break;
      if (t == '\\') {
        if (++i >= line.size()) fail(where, "unterminated text");
        switch (line[i]) {
          case 'r': t = '\r'; break;
          case 'n': t = '\n'; break;
          case '\\': t = '\\'; break;
          case '"': t = '"'; break;
          case 'x': {
            // i is on the x here, and both digits must lie within the line.
            if (i + 2 >= line.size()) fail(where, "short \\x escape");
            // Takes exactly two hex digits: \x41 gives 'A', and 5 must be written \x05. Zero is
            // refused because texts are zero-terminated.
            t = char(number(where, "0x" + line.substr(i + 1, 2), 1, 255));
            i += 2;
            break;
          }
          default: fail(where, std::string("unknown escape \\") + line[i]);
        }
      }
      cur += t;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

std::pair<std::string, std::string> field_of(const std::string& where, const std::string& w) {
  // Splits at the first '=', so a text value may itself contain more of them.
  const auto eq = w.find('=');
  if (eq == std::string::npos || eq == 0) fail(where, "expected name=value, got '" + w + "'");
  return {w.substr(0, eq), w.substr(eq + 1)};
}

// The kind must be defined earlier in the source. Its number and size are copied now, so
// redefining the kind later leaves this object unchanged.
void object_line(Board& b, const std::string& where, const std::vector<std::string>& w) {
  if (w.size() < 4) fail(where, "object needs a kind, x and y");
  const auto k = b.kinds.find(w[1]);
  if (k == b.kinds.end()) fail(where, "unknown kind '" + w[1] + "'");
  if (b.objects.size() >= std::size_t(boardfile::kMaxObjects)) fail(where, "more than 256 objects");
  Object o;
  o.kind = std::int8_t(k->second.number);
  o.x = std::int16_t(number(where, w[2], -32768, 32767));
  o.y = std::int16_t(number(where, w[3], -32768, 32767));
  o.xl = std::int16_t(k->second.xl);
  o.yl = std::int16_t(k->second.yl);
  // Pointers to members let one branch set every signed 16-bit field. modflg is unsigned, with a
  // range of 0 to 65535, and needs its own branch.
  const std::map<std::string, std::int16_t Object::*> fields = {
      {"xd", &Object::xd},       {"yd", &Object::yd},         {"xl", &Object::xl},
      {"yl", &Object::yl},       {"stat", &Object::stat},     {"substat", &Object::substat},
      {"statcount", &Object::statcount}, {"cnt", &Object::cnt}, {"extra", &Object::extra},
      {"hitdelay", &Object::hitdelay}};
  for (std::size_t i = 4; i < w.size(); ++i) {
    const auto [name, value] = field_of(where, w[i]);
    if (name == "text") {
      // The file stores the length in 16 bits; this limit lets the length plus the ending zero fit
      // as well.
      if (value.size() > 0xFFFE) fail(where, "text too long");
      o.words = value;
      o.has_text = true;
    } else if (name == "modflg") {
      o.modflg = std::uint16_t(number(where, value, 0, 0xFFFF));
    } else if (const auto f = fields.find(name); f != fields.end()) {
      o.*(f->second) = std::int16_t(number(where, value, -32768, 32767));
    } else {
      fail(where, "unknown object field '" + name + "'");
    }
  }
  b.objects.push_back(std::move(o));
}

// Repeated player lines add up in the same record, a later value replacing an earlier one.
void player_line(Board& b, const std::string& where, const std::vector<std::string>& w) {
  Player& p = b.player;
  for (std::size_t i = 1; i < w.size(); ++i) {
    const auto [name, value] = field_of(where, w[i]);
    if (name == "level") {
      p.level = std::int16_t(number(where, value, -32768, 32767));
    } else if (name == "health") {
      p.health = std::int16_t(number(where, value, 0, 8));
    } else if (name == "score") {
      p.score = std::int32_t(number(where, value, INT32_MIN, INT32_MAX));
    } else if (name == "entryscore") {
      p.entryscore = std::int32_t(number(where, value, INT32_MIN, INT32_MAX));
    } else if (name == "inv") {
      // Each inv field starts the list again. An empty value gives no items, while an empty item
      // between commas fails as a number.
      p.numinv = 0;
      std::stringstream items(value);
      for (std::string item; std::getline(items, item, ',');) {
        // Checked before the write, so the index stays inside `inv`.
        if (p.numinv == boardfile::kInvSlots) fail(where, "more than 15 items");
        p.inv[p.numinv++] = std::int16_t(number(where, item, 0, boardfile::kItems - 1));
      }
    } else {
      fail(where, "unknown player field '" + name + "'");
    }
  }
}

// Included files fill the same Board, so their kinds and legends serve the lines that follow. The
// depth limit also stops a file that includes itself.
void read_source(Board& b, const fs::path& file, int depth) {
  if (depth > 8) fail(file.string(), "includes nest too deep");
  std::ifstream in(file);
  if (!in) fail(file.string(), "cannot be read");
  // Local to this call, so a map must end in the file where it began.
  bool in_map = false;
  int lineno = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineno;
    const std::string where = file.string() + ":" + std::to_string(lineno);
    // Without this, a file with CRLF line ends would never match "end", and its rows would hold a
    // stray character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Rows are taken raw, before any comment or word handling: '#' can be a cell, and an empty
    // line is a row made up entirely of fill.
    if (in_map) {
      if (line == "end") {
        in_map = false;
        continue;
      }
      if (line.size() > std::size_t(boardfile::kColumns)) fail(where, "more than 128 cells in a row");
      if (b.rows.size() == std::size_t(boardfile::kRows)) fail(where, "more than 64 rows");
      for (const char c : line)
        if (!b.legend.count(c)) fail(where, std::string("map character '") + c + "' has no legend");
      b.rows.push_back(line);
      continue;
    }
    // Handled before words_of, which would treat '#' as a comment: for "legend # 12", c is '#' and
    // the rest yields the one word "12".
    if (line.rfind("legend ", 0) == 0 && line.size() > 7) {
      // The character is taken from the line itself, so that '#' and '"' can be legends.
      const char c = line[7];
      const auto rest = words_of(where, line.substr(8));
      if (c == ' ' || c == '\t') fail(where, "a blank cannot be a map character");
      if (rest.size() != 1) fail(where, "legend needs a character and a tile");
      b.legend[c] = tile_number(where, rest[0]);
      continue;
    }
    const auto w = words_of(where, line);
    if (w.empty()) continue;
    if (w[0] == "include" && w.size() == 2) {
      read_source(b, file.parent_path() / w[1], depth + 1);
    } else if (w[0] == "kind" && w.size() == 5) {
      b.kinds[w[1]] = {int(number(where, w[2], 0, boardfile::kKinds - 1)),
                       int(number(where, w[3], 0, 32767)), int(number(where, w[4], 0, 32767))};
    } else if (w[0] == "fill" && w.size() == 2) {
      b.fill = tile_number(where, w[1]);
    } else if (w[0] == "map" && w.size() == 1) {
      // Kept in the Board, so a second map is refused across includes too.
      if (b.map_seen) fail(where, "a second map");
      b.map_seen = in_map = true;
    } else if (w[0] == "object") {
      object_line(b, where, w);
    } else if (w[0] == "player") {
      player_line(b, where, w);
    } else {
      fail(where, "cannot read '" + line + "'");
    }
  }
  if (in_map) fail(file.string(), "map without end");
}

// Lays out cells, object count, objects and player at fixed positions, then appends the texts in
// object order.
std::vector<std::uint8_t> board_bytes(Board& b) {
  if (b.objects.empty()) throw Failure("no objects: the first object is Rysa");
  using boardfile::Bytes;
  std::vector<std::uint8_t> out(boardfile::board_bytes(b.objects.size()));
  // A view of out's storage. Appending texts may move that storage, so all writes through the view
  // come first.
  const Bytes all(out);
  for (int x = 0; x < boardfile::kColumns; ++x)
    for (int y = 0; y < boardfile::kRows; ++y) {
      int tile = b.fill;
      // Cells right of a short row or below the last one keep the fill tile: a row of 5 characters
      // leaves columns 5 to 127 filled.
      if (std::size_t(y) < b.rows.size() && std::size_t(x) < b.rows[std::size_t(y)].size())
        tile = b.legend.at(b.rows[std::size_t(y)][std::size_t(x)]);
      boardfile::put16(all, boardfile::cell_offset(x, y), std::uint16_t(tile));
    }
  std::size_t at = boardfile::kCellBytes;
  boardfile::put16(all, at, std::uint16_t(b.objects.size()));
  at += boardfile::kCountBytes;
  for (Object& o : b.objects) {
    o.text = o.has_text ? o.words.c_str() : nullptr;
    boardfile::put_object(all.subspan(at, boardfile::kObjectBytes), o);
    at += boardfile::kObjectBytes;
  }
  boardfile::put_player(all.subspan(at, boardfile::kPlayerBytes), b.player);
  for (const Object& o : b.objects) {
    if (!o.has_text) continue;
    const std::size_t len = o.words.size();
    // Low byte first, without the ending zero: length 300 is stored as 44, 1.
    out.push_back(std::uint8_t(len));
    out.push_back(std::uint8_t(len >> 8));
    out.insert(out.end(), o.words.begin(), o.words.end());
    out.push_back(0);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkboard OUT SOURCE\n");
    return 2;
  }
  try {
    Board b;
    read_source(b, argv[2], 0);
    // The whole board is built before the output is opened, so a source error never leaves a
    // half-written file.
    const std::vector<std::uint8_t> bytes = board_bytes(b);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw Failure(std::string(argv[1]) + ": cannot be written");
  } catch (const Failure& e) {
    std::fprintf(stderr, "mkboard: %s\n", e.what());
    // Any failure also removes a board left by an earlier run, so a stale one can't pass for the
    // result.
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
