// Frames rendered a second in each kind of mode (the hosts need 70): the whole picture, and
// again into the same frame with nothing changed (text screens then redraw no cell, graphics
// screens nothing).
#include <chrono>
#include <cstdio>

#include "pc/api.h"
#include "pc/machine.h"
#include "pc/video.h"

int main() {
  pc::Machine m;
  pc::Frame frame;
  struct Case {
    const char* name;
    pc::u8 mode;
  };
  const Case cases[] = {{"text 80x25", 0x03}, {"text 40x25", 0x01}, {"CGA 04h", 0x04},
                        {"EGA 0Dh", 0x0D},    {"VGA 13h", 0x13}};
  for (const Case& c : cases) {
    m.video().set_mode(c.mode);
    for (pc::u32 i = 0; i < 0x8000; ++i) pc::pokeb(0xB800, pc::u16(i), pc::u8(i * 7 + 3));
    for (pc::u32 i = 0; i < 0x10000; ++i) pc::pokeb(0xA000, pc::u16(i), pc::u8(i * 13));
    m.video().render(frame);  // the font is read on first use
    const int n = 300;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      frame.text_cells.clear();
      frame.drawn_by = 0;
      m.video().render(frame);
    }
    double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) m.video().render(frame);
    double same = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-12s %4dx%-4d %8.0f frames/s whole %9.0f frames/s unchanged\n", c.name, frame.width,
                frame.height, n / whole, n / same);
  }
}
