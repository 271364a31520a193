// Folders and whole files for the product's tests.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace product::test {

// A new, empty folder of the tests' own: TEST_OUT_DIR/name.
inline std::filesystem::path fresh_dir(const std::filesystem::path& name) {
  const std::filesystem::path dir = std::filesystem::path(TEST_OUT_DIR) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void put(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace product::test
