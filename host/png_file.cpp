/*
 * Converts frames to PNG files and back through libpng. write_png and read_png own the open file,
 * the libpng structures and the row tables, while write_image and read_image make the calls that
 * can fail midway. A libpng error puts its text in the caller's string and jumps back into the
 * helper, which returns false; the caller then frees the structures and throws. Row tables only
 * point into pixel storage, which must stay in place during the call.
 */
#include "host/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

namespace {

struct FileCloser {
  // unique_ptr calls this for a non-null pointer only, so a failed fopen never reaches fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_file(const std::filesystem::path& path, const char* mode) {
  File f(std::fopen(path.c_str(), mode));
  if (!f) throw std::runtime_error("cannot open " + path.string());
  return f;
}

// libpng requires an error handler not to return; the jump leaves its C code without throwing
// through it.
[[noreturn]] void png_failed(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void png_warned(png_structp, png_const_charp) {}

// The libpng calls, apart so that no local changes between setjmp and a longjmp.
bool write_image(png_structp png, png_infop info, std::FILE* file, const pc::Frame& frame, png_bytepp rows) {
  // Must precede the other libpng calls: a later error returns here a second time, with a nonzero
  // value.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// The vectors belong to the caller, so a jump out of libpng skips none of their destructors.
bool read_image(png_structp png, png_infop info, std::FILE* file, pc::Frame& frame, std::vector<png_byte>& rgba,
                std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  // Any PNG becomes 8-bit RGBA rows.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds opaque alpha where the image has none, so a pixel takes four bytes either way.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Applies the conversions above to the row layout; without it the rows might not match the
  // four-byte buffer below.
  png_read_update_info(png, info);
  frame.width = int(png_get_image_width(png, info));
  frame.height = int(png_get_image_height(png, info));
  rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
  rows.resize(size_t(frame.height));
  // Taken after the resize, which may move the data. At width 320, row 2 starts at byte 2 * 320 *
  // 4 = 2560.
  for (int y = 0; y < frame.height; ++y) rows[size_t(y)] = rgba.data() + size_t(y) * size_t(frame.width) * 4;
  png_read_image(png, rows.data());
  return true;
}

}  // namespace

void write_png(const std::filesystem::path& path, const pc::Frame& frame) {
  // Checked before opening, as "wb" would empty an existing file. A 320x200 frame needs exactly
  // 192000 bytes.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() != size_t(frame.width) * size_t(frame.height) * 3)
    throw std::runtime_error("frame for " + path.string() + " has no pixels or a wrong size");
  File file = open_file(path, "wb");
  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_failed, png_warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("out of memory writing " + path.string());
  }
  std::vector<png_bytep> rows(size_t(frame.height));
  for (int y = 0; y < frame.height; ++y)
    rows[size_t(y)] = const_cast<png_bytep>(frame.rgb.data() + size_t(y) * size_t(frame.width) * 3);
  bool ok = write_image(png, info, file.get(), frame, rows.data());
  // Freed before the result is tested, so success and failure share this cleanup.
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error("cannot write " + path.string() + ": " + error);
  // Brings out errors in data still buffered; the closer ignores what fclose returns.
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path.string());
}

pc::Frame read_png(const std::filesystem::path& path) {
  File file = open_file(path, "rb");
  std::string error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, png_failed, png_warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw std::runtime_error("out of memory reading " + path.string());
  }
  pc::Frame frame;
  std::vector<png_byte> rgba;
  std::vector<png_bytep> rows;
  bool ok = read_image(png, info, file.get(), frame, rgba, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) throw std::runtime_error("cannot read " + path.string() + ": " + error);
  frame.rgb.resize(size_t(frame.width) * size_t(frame.height) * 3);
  // Pixel 1 copies rgba bytes 4 to 6 to rgb bytes 3 to 5 and skips the alpha in byte 7.
  for (size_t i = 0, n = size_t(frame.width) * size_t(frame.height); i < n; ++i)
    for (size_t c = 0; c < 3; ++c) frame.rgb[i * 3 + c] = rgba[i * 4 + c];
  return frame;
}

}  // namespace host
