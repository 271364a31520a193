// png_check FILE: succeeds when FILE is a PNG with at least one pixel that is not black.
#include <iostream>

#include "host/png_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: png_check FILE.png\n";
    return 2;
  }
  try {
    pc::Frame f = host::read_png(argv[1]);
    size_t lit = 0;
    for (size_t i = 0; i + 2 < f.rgb.size(); i += 3) lit += (f.rgb[i] | f.rgb[i + 1] | f.rgb[i + 2]) != 0;
    std::cout << argv[1] << ": " << f.width << "x" << f.height << ", " << lit << " pixels not black\n";
    return lit > 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
