// png_check FILE: succeeds when FILE is a PNG with at least one pixel that is not black.
// png_check FILE X0 Y0 X1 Y1 N: succeeds when the area [X0, X1) x [Y0, Y1) holds at least
// N different colours.
#include <cstdlib>
#include <iostream>
#include <set>

#include "host/png_file.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 7) {
    std::cerr << "usage: png_check FILE.png [X0 Y0 X1 Y1 COLOURS]\n";
    return 2;
  }
  try {
    pc::Frame f = host::read_png(argv[1]);
    if (argc == 7) {
      const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]), x1 = std::atoi(argv[4]), y1 = std::atoi(argv[5]);
      const size_t want = size_t(std::atoi(argv[6]));
      std::set<pc::u32> colours;
      for (int y = y0; y < y1 && y < f.height; ++y)
        for (int x = x0; x < x1 && x < f.width; ++x) colours.insert(f.at(x, y));
      std::cout << argv[1] << ": " << colours.size() << " colours in the area\n";
      return colours.size() >= want ? 0 : 1;
    }
    size_t lit = 0;
    for (size_t i = 0; i + 2 < f.rgb.size(); i += 3) lit += (f.rgb[i] | f.rgb[i + 1] | f.rgb[i + 2]) != 0;
    std::cout << argv[1] << ": " << f.width << "x" << f.height << ", " << lit << " pixels not black\n";
    return lit > 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
