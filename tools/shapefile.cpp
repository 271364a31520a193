/*
 * Turns the text source of a shape table into a ShapeTable and packs a set of tables into the
 * bytes of one shape file. Text goes through a SourceReader, which handles one directive per line,
 * stops at the first error and hands its table over only on success. On the way out, check_table
 * guards the 8-bit and 16-bit fields of the format, encode_table lays out a single table, and
 * write_shape_file puts the results behind a directory. The encoder does no checks of its own, so
 * a table must pass check_table before it is encoded.
 */
#include "tools/shapefile.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "game/shm.h"

namespace shapetools {

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// The shape count is stored in a single byte, so 255 is the most it can hold.
constexpr int kMaxShapes = 255;
constexpr u32 kMaxField = 0xFFFF;  // raw lengths and translated sizes are 16-bit fields
constexpr int kPaletteEntries = 256;

// "'keyword'" and the rest of a message, built by appending: gcc 12 warns falsely
// (-Wrestrict) about "'" + std::string + "..." when it optimises.
std::string quoted(std::string_view keyword, std::string_view rest) {
  std::string s;
  s.reserve(keyword.size() + rest.size() + 2);
  s += '\'';
  s += keyword;
  s += '\'';
  s += rest;
  return s;
}

// The length count, the encoder and the 'color' line share this test, so they agree on whether the
// table is there.
bool has_colour_table(const ShapeTable& t) { return !(t.flags & rysa::kFlagRawColours) && t.bits < 8; }

// Computes the length encode_table will produce without building the bytes; a change to the layout
// there must be made here too. The colour table takes four bytes a colour: with 4 bits that is 4
// << 4 = 64 bytes for 16 colours.
u32 raw_length(const ShapeTable& t) {
  u32 n = rysa::kRawTableHeaderBytes;
  if (has_colour_table(t)) n += 4u << t.bits;
  for (const Shape& s : t.shapes) n += rysa::kRawShapeHeaderBytes + u32(s.w) * u32(s.h);
  return n;
}

// The directory takes four bytes a shape; the pixel bytes depend on the mode and on whether the
// table is planar.
u32 mode_size(const ShapeTable& t, u8 mode) {
  u32 n = 4 * u32(t.shapes.size());
  const bool planar = t.flags & rysa::kFlagPlanar;
  for (const Shape& s : t.shapes) n += rysa::shm_shape_bytes(mode, planar, u32(s.w), u32(s.h));
  return n;
}

// Low byte first: 0x1234 is stored as 34 12. It overwrites and never grows the vector, so the
// bytes at `at` and `at + 1` must exist already.
void put16(std::vector<u8>& out, size_t at, u32 v) {
  out[at] = u8(v);
  out[at + 1] = u8(v >> 8);
}

void put32(std::vector<u8>& out, size_t at, u32 v) {
  put16(out, at, v & 0xFFFF);
  put16(out, at + 2, v >> 16);
}

std::string table_name(const ShapeTable& t) { return "table " + std::to_string(t.number); }

}  // namespace

TranslatedSizes translated_sizes(const ShapeTable& table) {
  return {mode_size(table, rysa::kModeCga), mode_size(table, rysa::kModeEga),
          mode_size(table, rysa::kModeVga)};
}

// The order of the tests matters. Bits are bounded before they are used as a shift count, and each
// width and height before they are multiplied, so the length sums further down work on small
// values and cannot wrap 32 bits. Table number 0 passes here, though the text source accepts only
// 1 and up.
std::string check_table(const ShapeTable& t) {
  const std::string name = table_name(t);
  if (t.number < 0 || t.number >= rysa::kShapeTables) return name + ": number outside 0 to 63";
  if (t.bits < 1 || t.bits > 8) return name + ": bits per pixel outside 1 to 8";
  if (t.flags & ~(rysa::kFlagRawColours | rysa::kFlagPlanar))
    return name + ": flags other than bit 0 (raw colours) and bit 2 (planar)";
  if (t.shapes.size() > kMaxShapes) return name + ": more than 255 shapes";
  for (size_t i = 0; i < t.shapes.size(); ++i) {
    const Shape& s = t.shapes[i];
    const std::string shape = name + ", shape " + std::to_string(i);
    if (s.w < 0 || s.w > 255 || s.h < 0 || s.h > 255) return shape + ": size outside 0 to 255";
    if (u32(s.w) * u32(s.h) > rysa::kMaxShapePixels) return shape + ": more than 4096 pixels";
    if (s.pixels.size() != size_t(s.w) * size_t(s.h)) return shape + ": pixel count is not w x h";
    if ((t.flags & rysa::kFlagPlanar) && s.w % 8 != 0)
      return shape + ": width of a planar shape must be a multiple of 8";
    // With 8 bits every byte value is a valid colour. With fewer, 4 bits for example allow 0 to
    // 15, and a 16 is refused.
    for (u8 v : s.pixels)
      if (t.bits < 8 && v >= (1u << t.bits))
        return shape + ": colour number " + std::to_string(v) + " needs more than " +
               std::to_string(t.bits) + " bits";
  }
  if (raw_length(t) > kMaxField) return name + ": longer than 65535 bytes in the file";
  const TranslatedSizes sizes = translated_sizes(t);
  if (sizes.cga > kMaxField || sizes.ega > kMaxField || sizes.vga > kMaxField)
    return name + ": translated table larger than 65535 bytes";
  return {};
}

// The narrowing casts lose nothing only because check_table has bounded the shape count, the sizes
// and the pixels. Bytes 1 and 2 of the header are not set here and stay zero.
std::vector<u8> encode_table(const ShapeTable& t) {
  std::vector<u8> out(rysa::kRawTableHeaderBytes);
  const TranslatedSizes sizes = translated_sizes(t);
  out[0] = u8(t.shapes.size());
  put16(out, 3, sizes.cga);
  put16(out, 5, sizes.ega);
  put16(out, 7, sizes.vga);
  out[9] = u8(t.bits);
  put16(out, 10, t.flags);
  if (has_colour_table(t)) {
    // All 1 << bits entries are written, whether or not the source gave them; a colour without a
    // 'color' line goes out as zeros.
    for (int v = 0; v < (1 << t.bits); ++v) {
      const ColourEntry& c = t.colours[size_t(v)];
      out.insert(out.end(), {c.cga, c.ega, c.vga, 0});
    }
  }
  for (const Shape& s : t.shapes) {
    out.insert(out.end(), {u8(s.w), u8(s.h), 0});
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  }
  return out;
}

// All tables are checked before `out` is touched, so a refusal leaves it unchanged. Sorting
// through by_number makes the file independent of the order of the tables passed in; the slots
// point into `tables` and own nothing.
bool write_shape_file(std::span<const ShapeTable> tables, std::vector<u8>& out, std::string& error) {
  std::array<const ShapeTable*, rysa::kShapeTables> by_number{};
  for (const ShapeTable& t : tables) {
    if (std::string problem = check_table(t); !problem.empty()) {
      error = problem;
      return false;
    }
    if (by_number[size_t(t.number)]) {
      error = table_name(t) + ": given twice";
      return false;
    }
    by_number[size_t(t.number)] = &t;
  }
  out.assign(rysa::kShapeFileHeaderBytes, 0);
  for (const ShapeTable* t : by_number) {
    if (!t) continue;
    const std::vector<u8> raw = encode_table(*t);
    // The offset is taken before the table is appended, so it is where the table will begin.
    // Offsets are four bytes each from 0, lengths two bytes each from 512. If table 3 comes first
    // with 100 bytes, bytes 12 to 15 hold 768 and bytes 518 and 519 hold 100; a following table 5
    // starts at 868. Absent tables keep zeros in both places.
    put32(out, size_t(t->number) * 4, u32(out.size()));
    put16(out, 512 + size_t(t->number) * 2, u32(raw.size()));
    out.insert(out.end(), raw.begin(), raw.end());
  }
  return true;
}

namespace {

// Reader of the text source, line by line.
class SourceReader {
 public:
  // Both arguments are kept as views, so the caller's text must outlive the reader. Pixel
  // characters start as '.' for 0, the digits for 0 to 9, a to z for 10 to 35 and A to Z for 36 to
  // 61; the rest are -1, unknown until a legend line names them.
  SourceReader(std::string_view text, std::string_view name) : text_(text), name_(name) {
    for (int v = 0; v < 256; ++v) pixel_value_[size_t(v)] = -1;
    pixel_value_[size_t('.')] = 0;
    for (int i = 0; i < 10; ++i) pixel_value_[size_t('0' + i)] = i;
    for (int i = 0; i < 26; ++i) {
      pixel_value_[size_t('a' + i)] = 10 + i;
      pixel_value_[size_t('A' + i)] = 36 + i;
    }
  }

  // A directive returns false only after recording an error, so an empty error_ after the loop
  // means the text was read to its end. A reader serves for one read, as its position and table
  // are not reset.
  bool read(ShapeTable& out, std::string& error) {
    std::string_view line;
    while (next_line(line)) {
      if (!directive(line)) break;
    }
    if (error_.empty()) finish();
    if (!error_.empty()) {
      error = error_;
      return false;
    }
    out = table_;
    return true;
  }

 private:
  // The next line without its comment and surrounding blanks; false at the end.
  bool next_line(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_no_;
    // The cut applies to pixel rows as well, so '#' cannot be a pixel character.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    return true;
  }

  // The next line that is not blank; false (with an error) at the end.
  bool next_content_line(std::string_view& line, const std::string& what) {
    while (next_line(line))
      if (!line.empty()) return true;
    fail("file ends before " + what);
    return false;
  }

  // Removing '\r' here lets sources with CRLF line ends be read like the others.
  static std::string_view trim(std::string_view s) {
    const char* blanks = " \t\r\f\v";
    size_t a = s.find_first_not_of(blanks);
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
  }

  static std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
      size_t start = i;
      while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
      if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
  }

  // Only the first message is kept, with the number of the line read last. The result is always
  // false so that callers can return it directly.
  bool fail(const std::string& message) {
    if (error_.empty()) error_ = std::string(name_) + ":" + std::to_string(line_no_) + ": " + message;
    return false;
  }

  // The whole word must be digits: "12x" stops early and is refused by the test on `end`, and a
  // value too large for an int by the test on `ec`.
  std::optional<int> number(std::string_view word, int lo, int hi, const std::string& what) {
    int v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v < lo || v > hi) {
      fail(what + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
           ", not '" + std::string(word) + "'");
      return std::nullopt;
    }
    return v;
  }

  // `count` leaves out the keyword itself.
  bool expect_args(const std::vector<std::string_view>& w, size_t count, const char* usage) {
    if (w.size() == count + 1) return true;
    return fail(std::string("expected '") + usage + "'");
  }

  // Settings that shape the table come before any colour, shape or palette line.
  bool before_content(std::string_view keyword) {
    if (!content_started_) return true;
    return fail(quoted(keyword, " must come before colours and shapes"));
  }

  // The first colour, shape or palette line freezes bits and flags, because those lines are
  // checked against both as they are read. bits_set_ is needed since table_.bits already holds a
  // default of 8.
  bool need_bits(std::string_view keyword) {
    content_started_ = true;
    if (bits_set_) return true;
    return fail("'bits' must come before '" + std::string(keyword) + "'");
  }

  bool once(bool& seen, std::string_view keyword) {
    if (seen) return fail(quoted(keyword, " given twice"));
    seen = true;
    return true;
  }

  bool directive(std::string_view line) {
    if (line.empty()) return true;
    const std::vector<std::string_view> w = words(line);
    // A trimmed line that is not empty has at least one word, so w[0] exists.
    const std::string_view key = w[0];
    if (key == "table") return table_line(w);
    if (key == "bits") return bits_line(w);
    if (key == "flags") return flags_line(w);
    if (key == "color") return colour_line(w);
    if (key == "legend") return legend_line(w);
    if (key == "shape") return shape_line(w);
    if (key == "palette") return palette_line(w);
    return fail("unknown line '" + std::string(key) + "'");
  }

  bool table_line(const std::vector<std::string_view>& w) {
    if (!expect_args(w, 1, "table N") || !once(table_set_, "table")) return false;
    auto v = number(w[1], 1, rysa::kShapeTables - 1, "the table number");
    if (!v) return false;
    table_.number = *v;
    return true;
  }

  bool bits_line(const std::vector<std::string_view>& w) {
    if (!expect_args(w, 1, "bits B") || !before_content("bits") || !once(bits_set_, "bits")) return false;
    auto v = number(w[1], 1, 8, "bits");
    if (!v) return false;
    table_.bits = *v;
    return true;
  }

  bool flags_line(const std::vector<std::string_view>& w) {
    if (!expect_args(w, 1, "flags F") || !before_content("flags") || !once(flags_set_, "flags"))
      return false;
    auto v = number(w[1], 0, 5, "flags");
    if (!v) return false;
    // The range still lets 2 and 3 through; this test refuses them and leaves 0, 1, 4 and 5.
    if (*v & ~(rysa::kFlagRawColours | rysa::kFlagPlanar))
      return fail("flags may only hold bit 0 (raw colours) and bit 2 (planar)");
    table_.flags = std::uint16_t(*v);
    return true;
  }

  bool colour_line(const std::vector<std::string_view>& w) {
    if (!expect_args(w, 4, "color V CGA EGA VGA") || !need_bits("color")) return false;
    if (!has_colour_table(table_)) return fail("a table of raw colours or 8 bits has no colour table");
    auto v = number(w[1], 0, (1 << table_.bits) - 1, "the colour number");
    // Each number is read only if the one before it was good, so testing the last covers all four.
    auto cga = v ? number(w[2], 0, 3, "the CGA colour") : std::nullopt;
    auto ega = cga ? number(w[3], 0, 15, "the EGA colour") : std::nullopt;
    auto vga = ega ? number(w[4], 0, 255, "the VGA colour") : std::nullopt;
    if (!vga) return false;
    if (colour_set_[size_t(*v)]) return fail("colour " + std::to_string(*v) + " given twice");
    colour_set_[size_t(*v)] = true;
    table_.colours[size_t(*v)] = {u8(*cga), u8(*ega), u8(*vga)};
    return true;
  }

  bool legend_line(const std::vector<std::string_view>& w) {
    if (!expect_args(w, 2, "legend C N")) return false;
    if (w[1].size() != 1) return fail("a legend names one pixel character, not '" + std::string(w[1]) + "'");
    auto v = number(w[2], 0, 255, "the legend's colour number");
    if (!v) return false;
    // The cast keeps characters above 127 from becoming a negative index. A legend affects only
    // the rows after it, may redefine a character, and has its colour checked against the bits
    // only when a pixel uses it.
    pixel_value_[u8(w[1][0])] = *v;
    return true;
  }

  // "shape W H", or "shape W H at N" to place it at index N (indexes below N that no line
  // gives hold a 1 x 1 blank); without "at" a shape takes the index after the previous one.
  bool shape_line(const std::vector<std::string_view>& w) {
    if (w.size() != 3 && !(w.size() == 5 && w[3] == "at"))
      return fail("expected 'shape W H' or 'shape W H at N'");
    if (!need_bits("shape")) return false;
    const std::optional<int> width = number(w[1], 1, 255, "the width");
    if (!width) return false;
    const std::optional<int> height = number(w[2], 1, 255, "the height");
    if (!height) return false;
    const int sw = *width, sh = *height;
    if (sw * sh > int(rysa::kMaxShapePixels)) return fail("a shape holds at most 4096 pixels");
    if ((table_.flags & rysa::kFlagPlanar) && sw % 8 != 0)
      return fail("the width of a planar shape must be a multiple of 8");
    size_t index = next_index_;
    if (w.size() == 5) {
      auto at = number(w[4], 0, kMaxShapes - 1, "the shape index");
      if (!at) return false;
      index = size_t(*at);
    }
    if (index >= size_t(kMaxShapes)) return fail("a table holds at most 255 shapes");
    // given_ grows only in place(), so an index past its end has not been given. Blanks filling a
    // gap are not marked either, which lets a later "at" line replace them.
    if (index < given_.size() && given_[index])
      return fail("shape " + std::to_string(index) + " is given twice");
    Shape s{sw, sh, {}};
    s.pixels.reserve(size_t(sw) * size_t(sh));
    const std::string what = "the rows of shape " + std::to_string(index);
    for (int y = 0; y < sh; ++y) {
      std::string_view row;
      if (!next_content_line(row, what)) return false;
      // The row was trimmed and cut at any '#', so its width counts what is left.
      if (int(row.size()) != sw)
        return fail("a row of this shape has " + std::to_string(sw) + " pixels, not " +
                    std::to_string(row.size()));
      for (char c : row) {
        const int v = pixel_value_[u8(c)];
        if (v < 0) return fail(std::string("unknown pixel character '") + c + "'");
        // With 3 bits the limit is 8: '7' passes, while 'a', which starts as 10, is refused.
        if (table_.bits < 8 && v >= (1 << table_.bits))
          return fail(std::string("pixel '") + c + "' is colour " + std::to_string(v) +
                      ", more than " + std::to_string(table_.bits) + " bits hold");
        s.pixels.push_back(u8(v));
      }
    }
    place(index, std::move(s));
    return true;
  }

  // Keeps shapes and given_ the same length. After "at 5" in an empty table, 0 to 4 hold blanks
  // and the next shape without "at" goes to 6.
  void place(size_t index, Shape s) {
    if (table_.shapes.size() <= index) {
      table_.shapes.resize(index + 1, Shape{1, 1, {0}});
      given_.resize(index + 1, false);
    }
    table_.shapes[index] = std::move(s);
    given_[index] = true;
    next_index_ = index + 1;
  }

  bool palette_line(const std::vector<std::string_view>& w) {
    if (!expect_args(w, 0, "palette") || !need_bits("palette")) return false;
    if (table_.bits != 8) return fail("a palette shape needs bits 8");
    if (next_index_ >= size_t(kMaxShapes)) return fail("a table holds at most 255 shapes");
    // This can happen after going back: a shape at 5, then one at 4, leaves 5 as the next index.
    if (next_index_ < given_.size() && given_[next_index_])
      return fail("shape " + std::to_string(next_index_) + " is given twice");
    Shape s{int(rysa::kPaletteShapeWidth), int(rysa::kPaletteShapeHeight), {}};
    // The rows are read through next_content_line, so blank and comment lines between them do not
    // count. Each adds three bytes, 768 in all, which must equal the shape's width times height
    // for check_table to accept it.
    for (int i = 0; i < kPaletteEntries; ++i) {
      std::string_view line;
      if (!next_content_line(line, "the 256 palette lines")) return false;
      const std::vector<std::string_view> rgb = words(line);
      if (rgb.size() != 3) return fail("a palette line holds 'r g b'");
      for (std::string_view part : rgb) {
        auto v = number(part, 0, 63, "a palette value");
        if (!v) return false;
        s.pixels.push_back(u8(*v));
      }
    }
    place(next_index_, std::move(s));
    return true;
  }

  // Called only when no line failed. Shapes are not required, so a table with none is accepted.
  void finish() {
    if (!table_set_) fail("no 'table' line");
    else if (!bits_set_) fail("no 'bits' line");
  }

  std::string_view text_;
  std::string_view name_;
  size_t pos_ = 0;
  int line_no_ = 0;
  std::string error_;
  ShapeTable table_;
  std::array<int, 256> pixel_value_{};
  std::array<bool, 256> colour_set_{};
  bool table_set_ = false, bits_set_ = false, flags_set_ = false, content_started_ = false;
  std::vector<bool> given_;  // indexes a shape line has given
  size_t next_index_ = 0;
};

}  // namespace

// Checks the text only; the limits on the whole table, such as its encoded length, are left to
// check_table.
bool parse_table_source(std::string_view text, std::string_view name, ShapeTable& out,
                        std::string& error) {
  return SourceReader(text, name).read(out, error);
}

bool read_table_source(const std::filesystem::path& path, ShapeTable& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // The two temporary strings live until the call returns, which is as long as the reader's views
  // need them. An empty file gets here as empty text and is refused for having no 'table' line.
  return parse_table_source(text.str(), path.string(), out, error);
}

// Replaces whatever the file held. When the open fails the stream is already in a failed state and
// the write does nothing, so the one test after it covers that case too.
bool save_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    error = path.string() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace shapetools
