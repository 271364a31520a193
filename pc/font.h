// The text-mode character font: code page 437 glyphs, 8 pixels wide and 16 lines high,
// taken from a PSF console font shipped by Debian's console-setup-linux.
#pragma once
#include <array>
#include <filesystem>
#include <span>
#include <vector>

#include "pc/types.h"

namespace pc {

struct Font {
  static constexpr int kHeight = 16;
  // Glyph c, line r: bits 7 (left) to 0 (right).
  std::array<u8, 256 * kHeight> lines{};
  u8 line(u8 c, int r) const { return lines[size_t(c) * kHeight + size_t(r)]; }
};

// Unicode code point of each code page 437 character (00h..1Fh as the display glyphs).
extern const std::array<u16, 256> kCp437ToUnicode;

// Primary font file and the file that fills the glyphs it lacks.
inline constexpr const char* kFontFile = "/usr/share/consolefonts/FullGreek-VGA16.psf.gz";
inline constexpr const char* kFallbackFontFile = "/usr/share/consolefonts/Lat15-VGA16.psf.gz";

// The font the renderer uses, loaded on first use. Throws std::runtime_error with a message
// naming the missing file and package when the font cannot be read.
const Font& text_font();

// Glyphs of a PSF (version 1 or 2, optionally gzip-compressed) font, 8 pixels wide and
// kHeight lines, keyed by Unicode through the font's table.
struct PsfFont {
  int height = 0;
  std::vector<u8> glyphs;                 // count * height bytes
  std::vector<std::pair<u32, u32>> map;   // (code point, glyph), sorted by code point
  const u8* glyph_for(u32 code_point) const;
};
PsfFont parse_psf(std::span<const u8> file);
PsfFont load_psf(const std::filesystem::path& path);

// The data of a gzip file (one member); throws std::runtime_error if damaged.
std::vector<u8> gunzip(std::span<const u8> file);

}  // namespace pc
