// A fresh machine in one of the game's video modes, with helpers that read and write the
// screen's pixels straight from the adapter's memory and build translated shape tables by hand.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "game/gr.h"
#include "game/grl.h"
#include "game/shm.h"
#include "pc/api.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace rysa::test {

// A shape as colours of the current mode, row by row.
struct TestShape {
  int w = 0, h = 0;
  std::vector<u8> px;
  u8 at(int i, int j) const { return px[size_t(j * w + i)]; }
};

// Colour (i, j) of a w x h pattern that uses every value below `colours` and often 0.
inline TestShape pattern_shape(int w, int h, int colours, int salt = 0) {
  TestShape s{w, h, {}};
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) s.px.push_back(u8((i * 5 + j * 3 + salt) % colours));
  return s;
}

struct GfxTest : ::testing::Test {
  pc::Machine m;
  pc::Video& video = m.video();
  std::vector<int> my_tables;

  GfxTest() {
    for (int t = 0; t < kShapeTables; ++t) {
      shm_tbladdr[t] = nullptr;
      shm_want[t] = 0;
      shm_flags[t] = 0;
    }
  }
  ~GfxTest() override {
    for (int t : my_tables) {
      if (shm_tbladdr[t] != LOST) pc::dos_free(shm_tbladdr[t]);
      shm_tbladdr[t] = nullptr;
      shm_want[t] = 0;
    }
  }

  void start(u8 mode) {
    x_ourmode = mode;
    gr_init();
  }
  static int colours() { return x_ourmode == kModeCga ? 4 : x_ourmode == kModeEga ? 16 : 256; }
  int page_len() const { return x_ourmode == kModeEga ? 0x2000 : 0x4000; }

  // Colour of screen pixel (x, y) on a page (-1: the drawing page).
  int pixel(int x, int y, int page = -1) const {
    if (page < 0) page = pagedraw;
    switch (x_ourmode) {
      case kModeCga: {
        const u8 b = video.text_byte(0xB8000 + u32((y & 1) * 0x2000 + (y >> 1) * 80 + x / 4));
        return (b >> (6 - 2 * (x & 3))) & 3;
      }
      case kModeEga: {
        const u16 off = u16(page * 0x2000 + y * 40 + x / 8);
        int c = 0;
        for (int p = 0; p < 4; ++p) c |= ((video.plane_byte(p, off) >> (7 - (x & 7))) & 1) << p;
        return c;
      }
      default: return video.plane_byte(x & 3, u16(page * 0x4000 + y * 80 + x / 4));
    }
  }
  std::vector<int> screen(int page = -1) const {
    std::vector<int> s(320 * 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) s[size_t(y * 320 + x)] = pixel(x, y, page);
    return s;
  }
  // Reports the first few pixels where two screens differ.
  static ::testing::AssertionResult same(const std::vector<int>& want, const std::vector<int>& got) {
    int bad = 0;
    auto r = ::testing::AssertionSuccess();
    for (size_t i = 0; i < want.size(); ++i) {
      if (want[i] == got[i]) continue;
      if (bad == 0) r = ::testing::AssertionFailure();
      if (bad++ < 6) r << "(" << i % 320 << "," << i / 320 << ") want " << want[i] << " got " << got[i] << "; ";
    }
    if (bad) r << bad << " pixels differ";
    return r;
  }

  // A colour for every pixel that does not repeat along rows or columns.
  static int paint_colour(int x, int y, int salt) {
    const u32 h = (u32(x) * 73856093u) ^ (u32(y) * 19349663u) ^ (u32(salt) * 83492791u);
    return int((h >> 7) % u32(colours()));
  }
  // Writes a whole page through plain writes, so tests see where drawing goes.
  void paint(int page, int salt) {
    auto colour = [&](int x, int y) { return paint_colour(x, y, salt); };
    if (x_ourmode == kModeCga) {
      for (int y = 0; y < 200; ++y)
        for (int xb = 0; xb < 80; ++xb) {
          u8 b = 0;
          for (int k = 0; k < 4; ++k) b = u8(b | colour(xb * 4 + k, y) << (6 - 2 * k));
          pc::pokeb(0xB800, u16((y & 1) * 0x2000 + (y >> 1) * 80 + xb), b);
        }
      return;
    }
    pc::outport(0x3CE, 0x0001);  // no set/reset
    pc::outport(0x3CE, 0x0003);  // no logical function
    pc::outport(0x3CE, 0xFF08);  // all bits
    pc::outport(0x3CE, x_ourmode == kModeEga ? 0x0005 : 0x4005);
    for (int p = 0; p < 4; ++p) {
      pc::outport(0x3C4, u16((1 << p) << 8 | 0x02));
      for (int y = 0; y < 200; ++y) {
        if (x_ourmode == kModeEga) {
          for (int xb = 0; xb < 40; ++xb) {
            u8 b = 0;
            for (int k = 0; k < 8; ++k) b = u8(b | ((colour(xb * 8 + k, y) >> p) & 1) << (7 - k));
            pc::pokeb(0xA000, u16(page * 0x2000 + y * 40 + xb), b);
          }
        } else {
          for (int xb = 0; xb < 80; ++xb)
            pc::pokeb(0xA000, u16(page * 0x4000 + y * 80 + xb), u8(colour(xb * 4 + p, y)));
        }
      }
    }
  }

  // Puts a translated table for the current mode into slot t: packed (CGA, EGA), linear (VGA)
  // or, with flags bit 2, planar (EGA, VGA); rows are padded to whole bytes.
  void install_table(int t, const std::vector<TestShape>& shapes, u16 flags) {
    const bool planar = (flags & 4) && x_ourmode != kModeCga;
    std::vector<u8> block(4 * shapes.size());
    for (size_t n = 0; n < shapes.size(); ++n) {
      const TestShape& s = shapes[n];
      const size_t pos = block.size();
      block[4 * n] = u8(pos);
      block[4 * n + 1] = u8(pos >> 8);
      block[4 * n + 2] = u8(x_ourmode == kModeCga ? (s.w + 3) / 4 : s.w);
      block[4 * n + 3] = u8(s.h);
      append_pixels(block, s, planar);
    }
    u8* mem = static_cast<u8*>(pc::dos_alloc(u32(block.size() + 16)));
    ASSERT_NE(mem, nullptr);
    std::copy(block.begin(), block.end(), mem);
    shm_tbladdr[t] = mem;
    shm_flags[t] = flags;
    shm_want[t] = 1;
    my_tables.push_back(t);
  }

  static void append_pixels(std::vector<u8>& out, const TestShape& s, bool planar) {
    switch (x_ourmode) {
      case kModeCga:
        for (int j = 0; j < s.h; ++j)
          for (int i = 0; i < s.w; i += 4) {
            u8 b = 0;
            for (int k = 0; k < 4 && i + k < s.w; ++k) b = u8(b | (s.at(i + k, j) & 3) << (6 - 2 * k));
            out.push_back(b);
          }
        return;
      case kModeEga:
        if (planar) {
          for (int bit : {8, 4, 2, 1})
            for (int j = 0; j < s.h; ++j)
              for (int i = 0; i < s.w; i += 8) {
                u8 b = 0;
                for (int k = 0; k < 8 && i + k < s.w; ++k)
                  b = u8(b | ((s.at(i + k, j) & bit) ? 0x80 >> k : 0));
                out.push_back(b);
              }
        } else {
          for (int j = 0; j < s.h; ++j)
            for (int i = 0; i < s.w; i += 2)
              out.push_back(u8((s.at(i, j) & 15) | (i + 1 < s.w ? (s.at(i + 1, j) & 15) << 4 : 0)));
        }
        return;
      default:
        if (planar) {
          for (int k : {3, 2, 1, 0})
            for (int j = 0; j < s.h; ++j)
              for (int i = k; i < (s.w + 3) / 4 * 4; i += 4) out.push_back(i < s.w ? s.at(i, j) : 0);
        } else {
          out.insert(out.end(), s.px.begin(), s.px.end());
        }
        return;
    }
  }
};

}  // namespace rysa::test
