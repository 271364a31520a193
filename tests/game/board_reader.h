// A board file read back as it is stored, for tests that look at what a board holds: its
// tiles, and its objects with their texts.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/defs.h"
#include "shell/boardfile.h"

namespace rysa::test {

namespace bf = boardfile;

// A board file's cells, objects and texts.
struct Board {
  std::vector<u16> tiles;  // column by column
  struct Object {
    int kind, x, y;
    std::string text;
  };
  std::vector<Object> objects;

  u16 tile(int x, int y) const { return tiles[std::size_t(x * bf::kRows + y)]; }
};

inline Board read_board(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<u8> b(std::istreambuf_iterator<char>(in), {});
  Board board;
  EXPECT_GE(b.size(), bf::board_bytes(1)) << file;
  if (b.size() < bf::board_bytes(1)) return board;
  for (int x = 0; x < bf::kColumns; ++x)
    for (int y = 0; y < bf::kRows; ++y)
      board.tiles.push_back(u16(bf::get16(b, bf::cell_offset(x, y)) & bf::kCellTile));
  const std::size_t n = bf::get16(b, bf::kCellBytes);
  EXPECT_GE(b.size(), bf::board_bytes(n)) << file;
  if (b.size() < bf::board_bytes(n)) return board;
  std::size_t text_at = bf::board_bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = bf::kCellBytes + bf::kCountBytes + i * bf::kObjectBytes;
    Board::Object o{b[at], s16(bf::get16(b, at + bf::obj::x)), s16(bf::get16(b, at + bf::obj::y)), ""};
    if (bf::get32(b, at + bf::obj::text) != 0 && text_at + 2 <= b.size()) {
      const std::size_t length = bf::get16(b, text_at);
      if (text_at + 2 + length <= b.size())
        o.text.assign(reinterpret_cast<const char*>(&b[text_at + 2]), length);
      text_at += 3 + length;
    }
    board.objects.push_back(o);
  }
  return board;
}

}  // namespace rysa::test
