// Shape files on the build host: a table model, the writer of the file bytes and the reader of
// the text source of one table.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shapetools {

struct ColourEntry {
  std::uint8_t cga = 0, ega = 0, vga = 0;
};

// w x h colour numbers, row by row from the top.
struct Shape {
  int w = 0, h = 0;
  std::vector<std::uint8_t> pixels;
};

struct ShapeTable {
  int number = 0;  // 0 to 63
  int bits = 8;    // b, 1 to 8
  std::uint16_t flags = 0;
  std::array<ColourEntry, 256> colours{};  // stored only when flags bit 0 is clear and b < 8
  std::vector<Shape> shapes;
};

struct TranslatedSizes {
  std::uint32_t cga = 0, ega = 0, vga = 0;
};

// Directory plus pixel data of the table in each mode.
TranslatedSizes translated_sizes(const ShapeTable& table);

// Checks a table against the file format; returns an empty text when it can be stored.
std::string check_table(const ShapeTable& table);

// The raw table bytes (header, colour table, shapes) of a table that passes check_table.
std::vector<std::uint8_t> encode_table(const ShapeTable& table);

// The whole file: the 768-byte header and the tables in table-number order. On a table that
// fails check_table, or two tables of one number, returns false with a message.
bool write_shape_file(std::span<const ShapeTable> tables, std::vector<std::uint8_t>& out,
                      std::string& error);

// Reads the text source of one table; messages are "name:line: text". A source holds "table N",
// "bits B", "flags F", "color V CGA EGA VGA", "legend C V", "palette" (256 "r g b" lines) and
// shapes: "shape W H" (the next index) or "shape W H at N", each followed by H rows of W pixel
// characters.
bool parse_table_source(std::string_view text, std::string_view name, ShapeTable& out,
                        std::string& error);
bool read_table_source(const std::filesystem::path& path, ShapeTable& out, std::string& error);

bool save_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                std::string& error);

}  // namespace shapetools
