// shapec OUT.sha SRC1.txt SRC2.txt ...: builds a shape file from table sources, one a table.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/shapefile.h"

namespace {

int refuse(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

// Exit status is 2 for bad usage and 1 for a refused source or failed write. OUT.sha is opened
// only after every source has been read and checked, so a bad source leaves an existing file as it
// was.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shapec OUT.sha SOURCE.txt ...\n");
    return 2;
  }
  std::vector<shapetools::ShapeTable> tables;
  std::array<const char*, 64> source_of{};
  std::string error;
  for (int i = 2; i < argc; ++i) {
    shapetools::ShapeTable t;
    if (!shapetools::read_table_source(argv[i], t, error)) return refuse(error);
    if (std::string problem = shapetools::check_table(t); !problem.empty())
      return refuse(std::string(argv[i]) + ": " + problem);
    // The reference lets the store below fill the same slot. check_table has to run first: it
    // bounds the number to 0 to 63, the slots of this array.
    const char*& first = source_of[size_t(t.number)];
    if (first)
      return refuse(std::string(argv[i]) + ": table " + std::to_string(t.number) +
                    " is already given by " + first);
    first = argv[i];
    tables.push_back(std::move(t));
  }
  std::vector<std::uint8_t> bytes;
  if (!shapetools::write_shape_file(tables, bytes, error)) return refuse(error);
  if (!shapetools::save_bytes(argv[1], bytes, error)) return refuse(error);
  return 0;
}
