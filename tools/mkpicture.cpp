// mkpicture SRC PICTURE.inc PALETTE.inc: draws a 320 by 200 picture of 256-colour indices from
// a text source and writes it (64000 bytes, top row first) and its palette (768 bytes of 6-bit
// red, green, blue) as comma-separated byte values.
//
// Source, one command a line ('#' starts a comment):
//   colour I R G B                  palette entry I, components 0-63 (unset entries are black)
//   ramp I0 I1 R0 G0 B0 R1 G1 B1    entries I0..I1 graded from the first colour to the second
//   fill C                          the whole picture in colour C
//   rect X Y W H C                  a filled rectangle, clipped to the picture
//   bands Y0 Y1 C0 C1               rows Y0..Y1 in colours C0..C1, graded evenly down the rows
//   key K C                         art key character K draws colour C ('.' is transparent)
//   art X Y SCALE                   then lines of keys up to a line "end"; each key is a
//                                   SCALE by SCALE square
//   font FILE                       a shape-table source (path from this source's folder) whose
//                                   shape N is character N: colour 1 its text, 2 its shade
//   text X Y W C S "TEXT"           TEXT in the font, centred in the W pixels from X (W 0: from
//                                   X), top row Y; text pixels in colour C, shade pixels in S
//                                   (-1: none); each character as wide as its shape
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/shapefile.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct Picture {
  std::vector<unsigned char> pixels = std::vector<unsigned char>(kWidth * kHeight, 0);
  std::array<unsigned char, 768> palette{};
  std::array<int, 128> keys{};
  shapetools::ShapeTable font;
  bool has_font = false;

  Picture() { keys.fill(-1); }
  void plot(int x, int y, int c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels[std::size_t(y * kWidth + x)] = (unsigned char)c;
  }
  void rect(int x, int y, int w, int h, int c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) plot(i, j, c);
  }
};

// The quoted text that ends a line.
std::string quoted(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  const std::size_t open = rest.find('"');
  const std::size_t close = rest.rfind('"');
  if (open == std::string::npos || close == open || rest.find_first_not_of(' ', close + 1) != std::string::npos ||
      rest.find_first_not_of(' ') != open)
    throw std::runtime_error("expected a text in double quotes");
  return rest.substr(open + 1, close - open - 1);
}

void draw_text(Picture& pic, int x, int y, int box, int colour, int shade, const std::string& text) {
  if (!pic.has_font) throw std::runtime_error("text before any font");
  int width = 0;
  for (unsigned char c : text) {
    if (c >= pic.font.shapes.size() || pic.font.shapes[c].w == 0)
      throw std::runtime_error(std::string("character '") + char(c) + "' is not in the font");
    width += pic.font.shapes[c].w;
  }
  if (box > 0) x += (box - width) / 2;
  for (unsigned char c : text) {
    const shapetools::Shape& s = pic.font.shapes[c];
    for (int j = 0; j < s.h; ++j)
      for (int i = 0; i < s.w; ++i) {
        const int v = s.pixels[std::size_t(j * s.w + i)];
        if (v == 1) pic.plot(x + i, y + j, colour);
        if (v == 2 && shade >= 0) pic.plot(x + i, y + j, shade);
      }
    x += s.w;
  }
}

int number(std::istringstream& words, int low, int high, const char* what) {
  long v = 0;
  if (!(words >> v) || v < low || v > high)
    throw std::runtime_error(std::string("expected ") + what + " from " + std::to_string(low) +
                             " to " + std::to_string(high));
  return int(v);
}

void read_source(const std::string& path, Picture& pic) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::string line;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error(path + ":" + std::to_string(line_no) + ": " + why);
  };
  while (std::getline(in, line)) {
    ++line_no;
    std::istringstream words(line.substr(0, line.find('#')));
    std::string cmd;
    if (!(words >> cmd)) continue;
    try {
      if (cmd == "colour") {
        const int i = number(words, 0, 255, "an index");
        for (int c = 0; c < 3; ++c) pic.palette[std::size_t(i * 3 + c)] = (unsigned char)number(words, 0, 63, "a component");
      } else if (cmd == "ramp") {
        const int i0 = number(words, 0, 255, "an index");
        const int i1 = number(words, i0, 255, "an index");
        int from[3], to[3];
        for (int& c : from) c = number(words, 0, 63, "a component");
        for (int& c : to) c = number(words, 0, 63, "a component");
        for (int i = i0; i <= i1; ++i)
          for (int c = 0; c < 3; ++c) {
            const int span = i1 - i0;
            const int v = span == 0 ? from[c] : from[c] + (to[c] - from[c]) * (i - i0) / span;
            pic.palette[std::size_t(i * 3 + c)] = (unsigned char)v;
          }
      } else if (cmd == "fill") {
        pic.rect(0, 0, kWidth, kHeight, number(words, 0, 255, "a colour"));
      } else if (cmd == "rect") {
        const int x = number(words, -kWidth, kWidth, "x"), y = number(words, -kHeight, kHeight, "y");
        const int w = number(words, 0, kWidth, "a width"), h = number(words, 0, kHeight, "a height");
        pic.rect(x, y, w, h, number(words, 0, 255, "a colour"));
      } else if (cmd == "bands") {
        const int y0 = number(words, 0, kHeight - 1, "a row");
        const int y1 = number(words, y0, kHeight - 1, "a row");
        const int c0 = number(words, 0, 255, "a colour");
        const int c1 = number(words, 0, 255, "a colour");
        for (int y = y0; y <= y1; ++y) {
          const int c = y1 == y0 ? c0 : c0 + (c1 - c0) * (y - y0) / (y1 - y0 + 1);
          pic.rect(0, y, kWidth, 1, c);
        }
      } else if (cmd == "key") {
        std::string k;
        if (!(words >> k) || k.size() != 1 || (unsigned char)k[0] >= 128 || k[0] == '.')
          fail("a key is one ASCII character other than '.'");
        pic.keys[std::size_t(k[0])] = number(words, 0, 255, "a colour");
      } else if (cmd == "art") {
        const int x = number(words, -kWidth, kWidth, "x"), y = number(words, -kHeight, kHeight, "y");
        const int scale = number(words, 1, 32, "a scale");
        for (int row = 0;; ++row) {
          if (!std::getline(in, line)) fail("art without \"end\"");
          ++line_no;
          if (line == "end") break;
          for (std::size_t col = 0; col < line.size(); ++col) {
            const unsigned char k = (unsigned char)line[col];
            if (k == '.' || k == ' ') continue;
            if (k >= 128 || pic.keys[k] < 0) fail(std::string("key '") + char(k) + "' is not defined");
            pic.rect(x + int(col) * scale, y + row * scale, scale, scale, pic.keys[k]);
          }
        }
      } else if (cmd == "font") {
        std::string file;
        if (!(words >> file)) fail("expected a file");
        std::string error;
        const std::filesystem::path font = std::filesystem::path(path).parent_path() / file;
        if (!shapetools::read_table_source(font, pic.font, error)) fail(error);
        pic.has_font = true;
      } else if (cmd == "text") {
        const int x = number(words, -kWidth, kWidth, "x"), y = number(words, -kHeight, kHeight, "y");
        const int box = number(words, 0, kWidth, "a width");
        const int colour = number(words, 0, 255, "a colour");
        const int shade = number(words, -1, 255, "a shade colour");
        draw_text(pic, x, y, box, colour, shade, quoted(words));
      } else {
        fail("unknown command '" + cmd + "'");
      }
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()).rfind(path, 0) == 0) throw;
      fail(e.what());
    }
  }
}

void write_list(const std::string& path, const unsigned char* bytes, std::size_t count) {
  std::ofstream out(path, std::ios::trunc);
  for (std::size_t i = 0; i < count; ++i) out << unsigned(bytes[i]) << (i % 32 == 31 ? ",\n" : ",");
  out << '\n';
  if (!out) throw std::runtime_error(path + ": cannot write");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: mkpicture SRC PICTURE.inc PALETTE.inc\n";
    return 2;
  }
  try {
    Picture pic;
    read_source(argv[1], pic);
    write_list(argv[2], pic.pixels.data(), pic.pixels.size());
    write_list(argv[3], pic.palette.data(), pic.palette.size());
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
