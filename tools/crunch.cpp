// crunch SRC OUT.inc [CELLS]: turns a text screen source into a crunched stream of an exact
// length, written as comma-separated byte values; CELLS, if given, receives the 4000 bytes of
// character and attribute cells the source describes.
//
// Source:
//   # comment                   (whole lines, or after a directive)
//   length 1252                 stream length; shorter streams are padded with 1Ch
//   blank lightgray black       attribute of ' ' in the colour grid (default lightgray black)
//   colour R lightred blue      key R: foreground 0-15, background 0-7 (numbers or names),
//   colour F yellow red blink   optionally blinking
//   text                        then exactly 25 lines of up to 80 characters, UTF-8, drawn
//                               from code page 437 (box and block characters, symbols)
//   colours                     then exactly 25 lines of up to 80 keys, one a cell
// Missing cells of short lines are blanks with the blank attribute.
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using u8 = std::uint8_t;

constexpr int kColumns = 80;
constexpr int kRows = 25;
// Only character 20h counts as a blank. The no-break space U+00A0 becomes FFh and is encoded as a
// visible character.
constexpr u8 kBlank = 0x20;

// Unicode code points of code page 437 characters 00h-1Fh and 7Fh-FFh.
constexpr std::array<char32_t, 32> kCp437Low = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr std::array<char32_t, 129> kCp437High = {
    0x2302,  // 7Fh
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// A name's index is its colour number, so "yellow" is 14. The first eight names are the ones that
// also fit a background.
constexpr std::array<std::string_view, 16> kColourNames = {
    "black",    "blue",      "green",      "cyan",      "red",      "magenta",
    "brown",    "lightgray", "darkgray",   "lightblue", "lightgreen", "lightcyan",
    "lightred", "lightmagenta", "yellow",  "white"};

// Marks a mistake in the source text, so that read_source can catch it apart from other errors and
// put the path and, where known, the line in front of the message.
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Cell {
  u8 character = kBlank;
  u8 attribute = 0x07;
};

// The screen as the source describes it, indexed row first. A length of -1 means no length
// directive has been read.
struct Screen {
  std::array<std::array<Cell, kColumns>, kRows> cells{};
  long length = -1;
};

// Finds the character whose code page 437 glyph is the given code point; empty if there is none.
// Entry 0 of the low table is skipped, and tabs and other control codes are in neither table, so
// they are refused. The high table starts at 7Fh: U+00C7 stands at index 1 and gives 80h.
std::optional<u8> cp437_from(char32_t code) {
  if (code >= 0x20 && code < 0x7F) return u8(code);
  for (std::size_t i = 1; i < kCp437Low.size(); ++i) {
    if (kCp437Low[i] == code) return u8(i);
  }
  for (std::size_t i = 0; i < kCp437High.size(); ++i) {
    if (kCp437High[i] == code) return u8(0x7F + i);
  }
  return std::nullopt;
}

// One line of UTF-8 text as code page 437 characters.
std::vector<u8> decode_line(std::string_view line) {
  std::vector<u8> out;
  for (std::size_t i = 0; i < line.size();) {
    const u8 lead = u8(line[i]);
    // The lead byte tells how many continuation bytes follow, 0 to 3; -1 marks a byte that cannot
    // start a character.
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                              : (lead & 0xF8) == 0xF0   ? 3 : -1;
    // The lead byte and its continuation bytes must all lie within the line: with extra 2, at
    // least three bytes must remain. This keeps the loop below from reading past the end.
    if (extra < 0 || line.size() - i <= std::size_t(extra)) throw SourceError("bad UTF-8");
    // The mask keeps the payload bits of the lead byte: 1Fh, 0Fh or 07h for 1, 2 or 3 continuation
    // bytes. E2h 96h 88h thus gives 2, then 96h, then 2588h, the full block, which becomes DBh.
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const u8 next = u8(line[i + std::size_t(k)]);
      if ((next & 0xC0) != 0x80) throw SourceError("bad UTF-8");
      code = (code << 6) | (next & 0x3F);
    }
    i += std::size_t(extra) + 1;
    const auto c = cp437_from(code);
    if (!c) {
      std::ostringstream name;
      name << "character U+" << std::hex << std::uppercase << unsigned(code)
           << " is not in code page 437";
      throw SourceError(name.str());
    }
    out.push_back(*c);
  }
  return out;
}

// Takes a colour name or a decimal number from 0 to highest. A name above the limit, such as
// "yellow" for a background, matches nothing, fails as a number too and ends in the error at the
// bottom.
int colour_value(const std::string& word, int highest) {
  for (std::size_t i = 0; i < kColourNames.size(); ++i) {
    if (word == kColourNames[i] && int(i) <= highest) return int(i);
  }
  try {
    std::size_t used = 0;
    const int v = std::stoi(word, &used);
    // stoi stops at the first character that is no digit, so "4x" would pass as 4 without the
    // check that the whole word was used.
    if (used == word.size() && v >= 0 && v <= highest) return v;
  } catch (const std::exception&) {
  }
  throw SourceError("bad colour '" + word + "' (0-" + std::to_string(highest) + ")");
}

// "FG BG [blink]" -> attribute.
u8 parse_attribute(std::istringstream& words) {
  std::string fg, bg, blink;
  if (!(words >> fg >> bg)) throw SourceError("expected a foreground and a background");
  // Foreground in bits 0-3, background in bits 4-6, blink in bit 7: "yellow red blink" gives 0Eh,
  // 40h and 80h, together CEh.
  u8 attr = u8(colour_value(fg, 15) | (colour_value(bg, 7) << 4));
  if (words >> blink) {
    if (blink != "blink") throw SourceError("unexpected '" + blink + "'");
    attr |= 0x80;
  }
  std::string more;
  if (words >> more) throw SourceError("unexpected '" + more + "'");
  return attr;
}

// Reads all lines first, then the directives, and only then joins the two grids into cells. Colour
// and blank directives may therefore stand after the blocks that use them, and the last definition
// of a key holds for the whole grid.
Screen read_source(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }

  Screen screen;
  std::array<u8, 128> keys{};
  std::array<bool, 128> defined{};
  u8 blank_attr = 0x07;
  std::vector<std::vector<u8>> text;
  std::vector<std::string> colours;
  // Index of the line being read. It lives outside the try block because the handler takes the
  // line number of the error from it.
  std::size_t n = 0;
  auto where = [&](std::size_t line_no) { return path + ":" + std::to_string(line_no + 1) + ": "; };
  try {
    for (; n < lines.size(); ++n) {
      // Comments are cut from directive lines only. The lines of a block are taken whole, so a '#'
      // in the text is an ordinary character.
      std::string directive = lines[n].substr(0, lines[n].find('#'));
      std::istringstream words(directive);
      std::string word;
      if (!(words >> word)) continue;
      if (word == "length") {
        std::string more;
        if (!(words >> screen.length) || screen.length < 1 || screen.length > 65535 ||
            (words >> more))
          throw SourceError("length must be 1 to 65535");
      } else if (word == "blank") {
        blank_attr = parse_attribute(words);
      } else if (word == "colour") {
        std::string key;
        words >> key;
        if (key.size() != 1 || u8(key[0]) >= 128 || key[0] == ' ')
          throw SourceError("a colour key is one printable ASCII character");
        keys[u8(key[0])] = parse_attribute(words);
        defined[u8(key[0])] = true;
      } else if (word == "text" || word == "colours") {
        // A block that has been read holds 25 entries, even if its lines are empty, so a non-empty
        // vector means the block was seen.
        if (word == "text" ? !text.empty() : !colours.empty())
          throw SourceError("second '" + word + "' block");
        // The last line of the block is n + 25 and must exist: a directive at index 10 needs at
        // least 36 lines in the file.
        if (n + kRows >= lines.size()) throw SourceError("a block needs 25 lines");
        for (int row = 0; row < kRows; ++row) {
          // Advancing n itself makes an error name the row at fault, and leaves n on the block's
          // last line for the outer loop to step past.
          ++n;
          if (word == "text") {
            std::vector<u8> chars = decode_line(lines[n]);
            // The width is counted after decoding, in characters; a box-drawing character takes
            // three bytes of UTF-8 but one cell.
            if (chars.size() > kColumns) throw SourceError("more than 80 characters");
            text.push_back(std::move(chars));
          } else {
            if (lines[n].size() > kColumns) throw SourceError("more than 80 keys");
            colours.push_back(lines[n]);
          }
        }
      } else {
        throw SourceError("unknown directive '" + word + "'");
      }
    }
    // From here on an error belongs to no single line, and the handler gives the path alone.
    n = lines.size();
    if (screen.length < 0) throw SourceError("no length given");
    if (text.empty()) throw SourceError("no text block");
    if (colours.empty()) throw SourceError("no colours block");
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kColumns; ++col) {
        Cell& cell = screen.cells[std::size_t(row)][std::size_t(col)];
        const auto& t = text[std::size_t(row)];
        const auto& c = colours[std::size_t(row)];
        cell.character = std::size_t(col) < t.size() ? t[std::size_t(col)] : kBlank;
        const char key = std::size_t(col) < c.size() ? c[std::size_t(col)] : ' ';
        if (key == ' ') {
          cell.attribute = blank_attr;
        } else if (u8(key) < 128 && defined[u8(key)]) {
          cell.attribute = keys[u8(key)];
        } else {
          throw SourceError("colour key '" + std::string(1, key) + "' in row " +
                            std::to_string(row + 1) + " is not defined");
        }
      }
    }
  } catch (const SourceError& e) {
    throw std::runtime_error((n < lines.size() ? where(n) : path + ": ") + e.what());
  }
  return screen;
}

// --- encoding ---

bool is_blank(const Cell& c) { return c.character == kBlank; }
// A blank shows only its background and blink bit.
bool blank_matches(const Cell& a, const Cell& b) {
  return is_blank(a) && is_blank(b) && (a.attribute & 0xF0) == (b.attribute & 0xF0);
}

// Turns a screen into the stream. attribute_ follows the attribute the decoder holds at each
// point, across row ends too, so that only changes are written. Neither it nor out_ is reset, so
// one Encoder serves one screen.
class Encoder {
 public:
  std::vector<u8> encode(const Screen& screen) {
    for (const auto& row : screen.cells) {
      int end = kColumns;
      // A cleared screen already holds blanks on black behind the row's last visible cell.
      while (end > 0 && is_blank(row[std::size_t(end - 1)]) &&
             (row[std::size_t(end - 1)].attribute & 0xF0) == 0)
        --end;
      for (int x = 0; x < end;) x += encode_run(row, x, end);
      // Written for each row, also an empty one, so a wholly black screen still takes 25 bytes.
      out_.push_back(0x18);
    }
    return out_;
  }

 private:
  // Writes the longest run of like cells from x on and returns its length, at least 1, by which
  // the caller moves on.
  int encode_run(const std::array<Cell, kColumns>& row, int x, int end) {
    const Cell& first = row[std::size_t(x)];
    int n = 1;
    if (is_blank(first)) {
      while (x + n < end && blank_matches(first, row[std::size_t(x + n)])) ++n;
      // The blank's foreground is not seen, so no code is spent on it.
      set_attribute(first.attribute, /*foreground=*/false);
      for (int left = n; left > 0;) {
        const int piece = left > 256 ? 256 : left;
        if (piece == 1) {
          out_.push_back(kBlank);
        } else {
          // The count byte holds the length less one, so 0 to 255 stand for 1 to 256 cells.
          out_.insert(out_.end(), {0x19, u8(piece - 1)});
        }
        left -= piece;
      }
    } else {
      while (x + n < end && row[std::size_t(x + n)].character == first.character &&
             row[std::size_t(x + n)].attribute == first.attribute)
        ++n;
      set_attribute(first.attribute, /*foreground=*/true);
      // Characters below 20h are codes: they can only be written by a run.
      const int run_from = first.character < 0x20 ? 1 : 4;
      // A run costs three bytes, so it saves space only from four cells on: "AAA" is written as it
      // is, "AAAA" as 1Ah 03h 41h.
      for (int left = n; left > 0;) {
        const int piece = left > 256 ? 256 : left;
        if (piece >= run_from) {
          out_.insert(out_.end(), {0x1A, u8(piece - 1), first.character});
        } else {
          out_.insert(out_.end(), std::size_t(piece), first.character);
        }
        left -= piece;
      }
    }
    return n;
  }

  void set_attribute(u8 wanted, bool foreground) {
    // The same code is written for either change of the blink bit, so it works as a toggle and
    // depends on attribute_ being right.
    if ((attribute_ ^ wanted) & 0x80) out_.push_back(0x1B);
    if ((attribute_ ^ wanted) & 0x70) out_.push_back(u8(0x10 + ((wanted >> 4) & 0x07)));
    if (foreground && ((attribute_ ^ wanted) & 0x0F)) out_.push_back(u8(wanted & 0x0F));
    // After a blank the old foreground stays in force. From 1Eh, a blank wanting 47h writes only
    // 14h and leaves 4Eh, so yellow text on red after it needs no further code.
    attribute_ = foreground ? wanted : u8((wanted & 0xF0) | (attribute_ & 0x0F));
  }

  u8 attribute_ = 0;  // the decoder starts black on black
  std::vector<u8> out_;
};

void write_file(const std::string& path, const std::string& bytes) {
  // Binary mode keeps the cell bytes exact; text mode may expand a 0Ah among them on some
  // platforms.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error(path + ": cannot write");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: crunch SRC OUT.inc [CELLS]\n";
    return 2;
  }
  try {
    const Screen screen = read_source(argv[1]);
    std::vector<u8> stream = Encoder{}.encode(screen);
    if (long(stream.size()) > screen.length) {
      std::cerr << argv[1] << ": the screen needs " << stream.size()
                << " bytes, more than its length " << screen.length << "\n";
      return 1;
    }
    // The stream is no longer than the length here, so this can only add padding, never cut codes
    // off.
    stream.resize(std::size_t(screen.length), 0x1C);

    std::string inc;
    for (std::size_t i = 0; i < stream.size(); ++i) {
      // Twenty values a line, with no comma after the last.
      if (i > 0) inc += (i % 20 == 0) ? ",\n" : ",";
      inc += std::to_string(stream[i]);
    }
    inc += "\n";
    write_file(argv[2], inc);
    if (argc == 4) {
      // Holds the attributes as the source gives them. The foreground under a blank may differ
      // from what the stream leaves there, since the encoder does not write it.
      std::string cells;
      for (const auto& row : screen.cells) {
        for (const Cell& c : row) {
          cells += char(c.character);
          cells += char(c.attribute);
        }
      }
      write_file(argv[3], cells);
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
