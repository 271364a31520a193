// Debug capture: the page on display as 320x200 colour indices and the palette as text.
#include "game/pixwrite.h"

#include <array>
#include <charconv>
#include <string>

#include "game/gr.h"
#include "game/grasm.h"
#include "pc/dos.h"

namespace rysa {

namespace {

constexpr s16 kWidth = 320;
constexpr s16 kHeight = 200;

// "\screen<n><ext>"
std::string capture_name(s16 n, const char* ext) {
  std::array<char, 8> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), int(n));
  // The leading backslash puts the file in the current drive's root directory; n = 3 with ".RAW"
  // gives \screen3.RAW.
  return std::string("\\screen") + std::string(digits.data(), result.ptr) + ext;
}

void append_number(std::string& line, int value) {
  std::array<char, 8> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  line.append(digits.data(), result.ptr);
}

// Makes the displayed page the drawing page so that readpix_vga reads from it, then restores the
// caller's page; setpages follows each change of pagedraw.
void write_picture(int file) {
  const s16 saved_draw = pagedraw;
  pagedraw = pageshow;
  setpages();
  std::array<u8, kWidth> row{};
  for (s16 y = 0; y < kHeight; ++y) {
    for (s16 x = 0; x < kWidth; ++x) {
      readpix_vga(x, y);
      row[std::size_t(x)] = pixvalue;
    }
    // One write per row: 200 rows of 320 bytes give 64000 bytes with no header.
    pc::dos_write(file, row.data(), u16(row.size()));
  }
  pagedraw = saved_draw;
  setpages();
}

void write_palette(int file) {
  std::string line;
  for (const auto& colour : vgapal) {
    line.clear();
    // Multiplying by 4 spreads the 6-bit VGA levels over the 8-bit range: 63 becomes 252.
    append_number(line, colour[0] * 4);
    line += ' ';
    append_number(line, colour[1] * 4);
    line += ' ';
    append_number(line, colour[2] * 4);
    line += "\r\n";
    pc::dos_write(file, line.data(), u16(line.size()));
  }
}

}  // namespace

// The two files are independent: if the picture cannot be created, the palette is still attempted.
void pixwrite(s16 n) {
  const int picture = pc::dos_create(capture_name(n, ".RAW"));
  if (picture >= 0) {
    write_picture(picture);
    pc::dos_close(picture);
  }
  const int palette = pc::dos_create(capture_name(n, ".MAP"));
  if (palette < 0) return;
  write_palette(palette);
  pc::dos_close(palette);
}

}  // namespace rysa
