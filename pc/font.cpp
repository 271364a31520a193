/*
 * Builds the 256-character text font by looking up each code page 437 character's Unicode code
 * point in two console fonts. load_psf() reads a file, unpacks it if needed and hands it to
 * parse_psf(), which yields the glyph bitmaps and a sorted map from code point to glyph.
 * build_text_font() then searches both fonts through glyph_for(), tries look-alikes for what is
 * missing and copies the bitmaps into one flat array. text_font() does this work once and shares
 * the result.
 */
#include "pc/font.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace pc {

// Indexed by the character byte; entries 20h to 7Eh equal their own index. The extern declaration
// in the header is what lets other files link to this const array.
const std::array<u16, 256> kCp437ToUnicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

namespace {

// Look-alikes for code points a font may lack.
constexpr std::pair<u32, u32> kSubstitutes[] = {
    {0x25BA, 0x25B6}, {0x25BA, 0x25B8}, {0x25C4, 0x25C0}, {0x25C4, 0x25C2},
    {0x2219, 0x00B7}, {0x00B5, 0x03BC}, {0x00A0, 0x0020},
};

// Reads a little-endian value; the caller must make sure that four bytes exist at this offset.
u32 le32(std::span<const u8> d, size_t at) {
  return u32(d[at]) | u32(d[at + 1]) << 8 | u32(d[at + 2]) << 16 | u32(d[at + 3]) << 24;
}

[[noreturn]] void bad_font(const std::string& what) {
  throw std::runtime_error("unreadable console font: " + what);
}

}  // namespace

// Relies on map being sorted by code point. The pointer leads into glyphs, so it holds only while
// this font lives and its glyphs are not changed.
const u8* PsfFont::glyph_for(u32 code_point) const {
  auto it = std::lower_bound(map.begin(), map.end(), std::pair<u32, u32>{code_point, 0});
  if (it == map.end() || it->first != code_point) return nullptr;
  return &glyphs[size_t(it->second) * size_t(height)];
}

PsfFont parse_psf(std::span<const u8> file) {
  PsfFont f;
  size_t count = 0, glyph_bytes = 0, start = 4, table = 0;
  bool utf8 = false;
  if (file.size() >= 4 && file[0] == 0x36 && file[1] == 0x04) {
    u8 mode = file[2];
    if (!(mode & 0x02)) bad_font("no Unicode table");
    count = (mode & 0x01) ? 512 : 256;
    f.height = file[3];
    glyph_bytes = size_t(f.height);
    // The bitmaps follow a 4-byte header, so 256 glyphs of 16 lines put the table at 4 + 4096 =
    // 4100.
    table = 4 + count * glyph_bytes;
  } else if (file.size() >= 32 && le32(file, 0) == 0x864AB572) {
    u32 header = le32(file, 8), flags = le32(file, 12);
    count = le32(file, 16);
    glyph_bytes = le32(file, 20);
    f.height = int(le32(file, 24));
    // One byte per line is what the rest of the code expects, so a glyph's size in bytes must
    // equal its height.
    if (le32(file, 28) != 8 || glyph_bytes != size_t(f.height)) bad_font("not 8 pixels wide");
    if (!(flags & 1)) bad_font("no Unicode table");
    start = header;
    table = header + count * glyph_bytes;
    utf8 = true;
  } else {
    bad_font("not a PSF font");
  }
  // Keeps the copy below inside the file; a table that is merely cut short is accepted, and the
  // loops stop at the end of the data.
  if (table > file.size()) bad_font("truncated");
  f.glyphs.assign(file.begin() + std::ptrdiff_t(start), file.begin() + std::ptrdiff_t(table));

  // The table lists, for each glyph in turn, the code points it shows; sequences of
  // combining characters (after FFFEh or FEh) are skipped.
  size_t pos = table;
  for (u32 glyph = 0; glyph < count && pos < file.size(); ++glyph) {
    // Starts afresh for each glyph; once set, it drops everything up to that glyph's end mark.
    bool in_sequence = false;
    while (pos < file.size()) {
      u32 cp;
      if (utf8) {
        u8 b = file[pos++];
        if (b == 0xFF) break;
        if (b == 0xFE) {
          in_sequence = true;
          continue;
        }
        // The first byte tells how many follow, and the mask strips its length bits. E2h 96h 88h:
        // two follow, E2h & 0Fh = 2, then 6 bits from each give 2588h.
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        cp = extra == 0 ? b : u32(b & (0x3F >> extra));
        for (int i = 0; i < extra && pos < file.size(); ++i) cp = (cp << 6) | (file[pos++] & 0x3F);
      } else {
        if (pos + 1 >= file.size()) break;
        cp = u32(file[pos] | (file[pos + 1] << 8));
        pos += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) {
          in_sequence = true;
          continue;
        }
      }
      if (!in_sequence) f.map.emplace_back(cp, glyph);
    }
  }
  // The sort must be stable: entries were added in glyph order, so for equal code points the
  // lowest glyph comes first and is the one kept below.
  std::stable_sort(f.map.begin(), f.map.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The first glyph listed for a code point wins.
  f.map.erase(std::unique(f.map.begin(), f.map.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              f.map.end());
  return f;
}

PsfFont load_psf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("console font " + path.string() +
                             " not found: install the Debian package console-setup-linux");
  std::vector<u8> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Compression is recognised by the first two bytes, not the file name, so an unpacked font loads
  // too.
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) data = gunzip(data);
  try {
    return parse_psf(data);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()) + " (" + path.string() + ")");
  }
}

namespace {

Font build_text_font() {
  PsfFont primary = load_psf(kFontFile);
  PsfFont fallback = load_psf(kFallbackFontFile);
  // The copy below takes exactly kHeight bytes per glyph, so both fonts must have that height.
  if (primary.height != Font::kHeight || fallback.height != Font::kHeight)
    throw std::runtime_error("console font is not 16 lines high");
  // An exact match in either font beats a look-alike. If both lack 25BAh, 25B6h is tried in both,
  // then 25B8h.
  auto find = [&](u32 cp) -> const u8* {
    for (const PsfFont* f : {&primary, &fallback}) {
      if (const u8* g = f->glyph_for(cp)) return g;
    }
    for (auto [from, to] : kSubstitutes) {
      if (from != cp) continue;
      for (const PsfFont* f : {&primary, &fallback})
        if (const u8* g = f->glyph_for(to)) return g;
    }
    return nullptr;
  };
  Font font;
  for (int c = 1; c < 256; ++c) {
    const u8* g = find(kCp437ToUnicode[size_t(c)]);
    if (!g) continue;  // stays blank, as character 0 does
    // Character 41h lands at byte 65 * 16 = 1040, where Font::line() looks for it.
    std::copy_n(g, Font::kHeight, font.lines.begin() + c * Font::kHeight);
  }
  return font;
}

}  // namespace

// The static is initialised on the first call, even with several threads. If loading throws, it
// stays unset and the next call tries again.
const Font& text_font() {
  static const std::unique_ptr<const Font> font = std::make_unique<const Font>(build_text_font());
  return *font;
}

}  // namespace pc
