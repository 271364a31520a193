// Every one of the 69 object kinds is met somewhere in the sample volumes: each but the demo
// banner appears on at least one of the built boards, and every volume's start board leads into
// its hazard and crawler levels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "shell/boardfile.h"
#include "world/rman.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The boards of the three volumes among the built files ("map.ry1", "10.ry2", ...).
std::vector<fs::path> sample_boards() {
  std::vector<fs::path> boards;
  const std::regex name(R"(.*\.ry[123])");
  for (const auto& e : fs::directory_iterator(fs::path(TEST_BINARY_DIR) / "drive"))
    if (std::regex_match(e.path().filename().string(), name)) boards.push_back(e.path());
  return boards;
}

// The kinds of a board file's object records.
std::set<int> kinds_on(const fs::path& board) {
  const std::vector<std::uint8_t> b = bytes(board);
  std::set<int> kinds;
  if (b.size() < boardfile::kCellBytes + boardfile::kCountBytes) return kinds;
  const int n = boardfile::get16(b, boardfile::kCellBytes);
  for (int i = 0; i < n; ++i) {
    const std::size_t at = boardfile::kCellBytes + boardfile::kCountBytes + boardfile::kObjectBytes * size_t(i);
    if (at >= b.size()) break;
    kinds.insert(int(std::int8_t(b[at])));
  }
  return kinds;
}

// The texts of a board file, which follow its player record.
std::string texts_of(const fs::path& board) {
  const std::vector<std::uint8_t> b = bytes(board);
  const int n = boardfile::get16(b, boardfile::kCellBytes);
  const std::size_t first = boardfile::board_bytes(size_t(n));
  return first < b.size() ? std::string(b.begin() + std::ptrdiff_t(first), b.end()) : std::string();
}

// The demo banner is the exception: a running demo adds it, and a board that carried it would
// show it in a real game too (and in every board saved from it).
TEST(SampleKinds, EveryKindAppearsOnASampleBoard) {
  const std::vector<fs::path> boards = sample_boards();
  ASSERT_GE(boards.size(), 30u) << "build the sample boards first";
  std::set<int> seen;
  for (const fs::path& b : boards) {
    const std::set<int> k = kinds_on(b);
    EXPECT_FALSE(k.count(MAPDEMO)) << b.filename() << " carries the demo banner";
    seen.insert(k.begin(), k.end());
  }
  initobjinfo();
  for (int k = 0; k < NUM_KINDS; ++k) {
    if (k == MAPDEMO) continue;
    EXPECT_TRUE(seen.count(k)) << kindname[k] << " is on no board";
  }
}

TEST(SampleKinds, EachStartBoardLeadsIntoItsHazardAndCrawlerLevels) {
  const fs::path drive = fs::path(TEST_BINARY_DIR) / "drive";
  const char* const starts[] = {"map.ry1", "0.ry2", "map.ry3"};
  for (int v = 1; v <= 3; ++v) {
    SCOPED_TRACE(starts[v - 1]);
    const std::string texts = texts_of(drive / starts[v - 1]);
    for (const std::string level : {"10", "11"}) {
      const std::string board = level + ".ry" + std::to_string(v);
      EXPECT_NE(texts.find(board + '\0'), std::string::npos) << "no way into " << board;
      EXPECT_TRUE(fs::exists(drive / board));
    }
  }
}

}  // namespace
}  // namespace rysa
