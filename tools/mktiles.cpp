// mktiles OUT.dma TILES.txt [SHAPE-SOURCE.txt ...]: builds the tile file from its text source.
//
// A source line describes one tile:
//   NUMBER NAME SHAPE FLAG...
// NUMBER is 0 to 599; NAME is what the level editor shows and accepts (upper case, at most 16
// characters); SHAPE is TABLE.INDEX, drawn opaque, or TABLE.INDEXm, drawn masked; the flags are
// PASS NOFLOOR NOVINE TOUCH MSGDRAW ANIM MAPPATH WATER DRY, a number such as 0x0100, or "-" for
// none. '#' starts a comment. With shape sources given, every tile's shape must exist there, and
// an opaque tile drawn from a planar table must be 16 pixels wide.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/shapefile.h"

namespace {

constexpr int kTiles = 600;
constexpr std::size_t kMaxName = 16;
// NOFLOOR, NOVINE and DRY together. Records store the difference from this value, so changing it
// changes the meaning of tile files already written.
constexpr std::uint16_t kDefaultFlags = 0x4006;
// Set in the shape code, not in the flags, where the same bit value means DRY.
constexpr std::uint16_t kOpaque = 0x4000;

struct FlagName {
  std::string_view name;
  std::uint16_t bit;
};
constexpr std::array<FlagName, 9> kFlagNames{{{"PASS", 0x0001},
                                               {"NOFLOOR", 0x0002},
                                               {"NOVINE", 0x0004},
                                               {"TOUCH", 0x0008},
                                               {"MSGDRAW", 0x0010},
                                               {"ANIM", 0x0020},
                                               {"MAPPATH", 0x0200},
                                               {"WATER", 0x2000},
                                               {"DRY", 0x4000}}};

// One parsed source line. The flags are kept as their real values and turned into a difference
// only by put_record; the line number lets check_shapes point back to the source.
struct Tile {
  int number = 0;
  std::string name;
  std::uint16_t shape = 0;
  std::uint16_t flags = 0;
  int line = 0;
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Reads a whole word as decimal, or as hexadecimal after 0x, which from_chars does not accept
// itself. Trailing characters and overflow give false. A minus sign is accepted, so callers check
// the range, and v is meaningful only after true.
bool parse_int(std::string_view s, int& v) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// "17.3" (opaque) or "21.4m" (masked) into a shape code.
bool parse_shape(std::string s, std::uint16_t& code) {
  bool masked = false;
  if (!s.empty() && s.back() == 'm') {
    masked = true;
    s.pop_back();
  }
  const std::size_t dot = s.find('.');
  int table = 0, index = 0;
  if (dot == std::string::npos || !parse_int(std::string_view(s).substr(0, dot), table) ||
      !parse_int(std::string_view(s).substr(dot + 1), index))
    return false;
  // These limits keep the fields of the code apart: the index fills bits 0 to 7 and the table bits
  // 8 to 13, which leaves bit 14 for kOpaque.
  if (table < 1 || table > 63 || index < 0 || index > 255) return false;
  // 17.3 gives 0x1100 + 3 + 0x4000 = 0x5103, and 21.4m gives 0x1504.
  code = std::uint16_t(table << 8 | index | (masked ? 0 : kOpaque));
  return true;
}

// Adds to the flags and clears nothing, so repeated words do no harm and "-" beside other flags
// has no effect. Names are tried before numbers; a number may set several bits at once, including
// ones without a name.
bool parse_flag(const std::string& w, std::uint16_t& flags) {
  if (w == "-") return true;
  for (const FlagName& f : kFlagNames)
    if (w == f.name) {
      flags |= f.bit;
      return true;
    }
  int v = 0;
  if (!parse_int(w, v) || v < 0 || v > 0xFFFF) return false;
  flags |= std::uint16_t(v);
  return true;
}

bool valid_name(const std::string& name) {
  if (name.empty() || name.size() > kMaxName) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

// Stops at the first bad line with its position in error; tiles then still holds the lines before
// it, so the list is complete only after true. A source without tile lines succeeds with an empty
// list.
bool read_tiles(const char* path, std::vector<Tile>& tiles, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = std::string(path) + ": cannot be read";
    return false;
  }
  // Line where each tile number was given. Lines count from 1, so 0 means not yet used.
  std::array<int, kTiles> line_of{};
  std::map<std::string, int> name_line;
  std::string line;
  for (int line_no = 1; std::getline(in, line); ++line_no) {
    if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    const std::string at = std::string(path) + ":" + std::to_string(line_no) + ": ";
    Tile t;
    t.line = line_no;
    // A tile without flags still needs "-" as its fourth word.
    if (w.size() < 4) {
      error = at + "expected 'NUMBER NAME SHAPE FLAG...'";
      return false;
    }
    if (!parse_int(w[0], t.number) || t.number < 0 || t.number >= kTiles) {
      error = at + "tile number must be 0 to 599, not '" + w[0] + "'";
      return false;
    }
    if (line_of[std::size_t(t.number)]) {
      error = at + "tile " + w[0] + " is already given on line " +
              std::to_string(line_of[std::size_t(t.number)]);
      return false;
    }
    line_of[std::size_t(t.number)] = line_no;
    t.name = w[1];
    if (!valid_name(t.name)) {
      error = at + "name '" + t.name + "' must be 1 to 16 of A-Z, 0-9, '-', '_'";
      return false;
    }
    // emplace leaves an existing entry alone, so on a duplicate the iterator leads to the line
    // that used the name first.
    if (auto [it, fresh] = name_line.emplace(t.name, line_no); !fresh) {
      error = at + "name " + t.name + " is already used on line " + std::to_string(it->second);
      return false;
    }
    if (!parse_shape(w[2], t.shape)) {
      error = at + "shape must be TABLE.INDEX or TABLE.INDEXm, not '" + w[2] + "'";
      return false;
    }
    for (std::size_t i = 3; i < w.size(); ++i)
      if (!parse_flag(w[i], t.flags)) {
        error = at + "unknown flag '" + w[i] + "'";
        return false;
      }
    tiles.push_back(t);
  }
  return true;
}

// Loads the shape sources from argv[3] on, then looks up each tile's shape in them. The arrays
// have 64 places because parse_shape limits table numbers to 63. If two sources carry the same
// table number, the later one replaces the earlier.
bool check_shapes(const std::vector<Tile>& tiles, const char* path, int argc, char** argv,
                  std::string& error) {
  std::array<shapetools::ShapeTable, 64> tables{};
  std::array<bool, 64> present{};
  for (int i = 3; i < argc; ++i) {
    shapetools::ShapeTable t;
    if (!shapetools::read_table_source(argv[i], t, error)) return false;
    present[std::size_t(t.number)] = true;
    tables[std::size_t(t.number)] = std::move(t);
  }
  for (const Tile& t : tiles) {
    // The mask removes the opaque bit: 0x5103 >> 8 is 81, and 81 & 63 is table 17.
    const int table = (t.shape >> 8) & 63, index = t.shape & 0xFF;
    const std::string at = std::string(path) + ":" + std::to_string(t.line) + ": ";
    if (!present[std::size_t(table)] || std::size_t(index) >= tables[std::size_t(table)].shapes.size()) {
      error = at + "shape " + std::to_string(table) + "." + std::to_string(index) + " of " + t.name +
              " is in no shape source";
      return false;
    }
    const shapetools::Shape& s = tables[std::size_t(table)].shapes[std::size_t(index)];
    // Bit 4 of the table's flags marks it as planar. Masked tiles and tables without that bit may
    // have other widths.
    if ((tables[std::size_t(table)].flags & 4) && (t.shape & kOpaque) && s.w != 16) {
      error = at + t.name + ": an opaque planar tile must be 16 pixels wide";
      return false;
    }
  }
  return true;
}

// One record: number, shape code, flag toggle against the default, name length, name.
void put_record(std::vector<std::uint8_t>& out, const Tile& t) {
  // Exclusive or leaves the bits that differ from the default: 0x4007 is stored as 0x0001, the
  // default itself as 0, and a tile with no flags as 0x4006. Applying it again restores the flags.
  const std::uint16_t toggle = t.flags ^ kDefaultFlags;
  // Words go out low byte first, so tile 300 is written as 44, 1.
  out.push_back(std::uint8_t(t.number));
  out.push_back(std::uint8_t(t.number >> 8));
  out.push_back(std::uint8_t(t.shape));
  out.push_back(std::uint8_t(t.shape >> 8));
  out.push_back(std::uint8_t(toggle));
  out.push_back(std::uint8_t(toggle >> 8));
  // The name has no terminator, so a reader needs this length to find the next record, 7 bytes
  // plus the name further on. kMaxName keeps it within one byte.
  out.push_back(std::uint8_t(t.name.size()));
  out.insert(out.end(), t.name.begin(), t.name.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mktiles OUT.dma TILES.txt [SHAPE-SOURCE.txt ...]\n");
    return 2;
  }
  std::vector<Tile> tiles;
  std::string error;
  // The shape check runs only after a successful read and only when shape sources are given;
  // whichever step fails has filled error.
  if (!read_tiles(argv[2], tiles, error) ||
      (argc > 3 && !check_shapes(tiles, argv[2], argc, argv, error))) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Records are built in source order, not sorted by number. The output is written only once
  // everything has passed, so an error in the sources leaves an existing tile file as it was.
  std::vector<std::uint8_t> bytes;
  for (const Tile& t : tiles) put_record(bytes, t);
  if (!shapetools::save_bytes(argv[1], bytes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
