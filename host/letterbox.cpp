/*
 * Does the geometry for showing a picture in a window: where it goes, which part of it changed,
 * and which window pixels that part covers. The functions keep no state and answer unusable sizes
 * with an empty result.
 */
#include "host/letterbox.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace host {

Rect letterbox(int out_w, int out_h, int frame_width) {
  if (out_w <= 0 || out_h <= 0 || frame_width <= 0) return {};
  // The largest 4:3 area, and the largest whole multiple of the frame that fits.
  Rect r;
  if (out_w * 3 <= out_h * 4) {
    r.w = out_w;
    r.h = out_w * 3 / 4;
  } else {
    r.h = out_h;
    r.w = out_h * 4 / 3;
  }
  int base_w = frame_width, base_h = frame_width * 3 / 4;
  // A 320-wide frame in 1024 by 800 gets scale 3: 960 is at least seven eighths of 1024, so it
  // stays sharp. A 640-wide frame gets scale 1, too narrow, and fills 1024 by 768. Scale 0 means
  // the frame does not fit.
  int scale = std::min(out_w / base_w, out_h / base_h);
  // Sharp whole multiples unless they waste more than an eighth of the width.
  if (scale >= 1 && base_w * scale * 8 >= r.w * 7) {
    r.w = base_w * scale;
    r.h = base_h * scale;
  }
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

Rect changed_area(const pc::Frame& a, const pc::Frame& b) {
  if (a.width != b.width || a.height != b.height) return {0, 0, b.width, b.height};
  const size_t row = size_t(b.width) * 3;
  auto line = [&](const pc::Frame& f, int y) { return &f.rgb[size_t(y) * row]; };
  int top = std::max(b.drawn_top, 0), bottom = std::min(b.drawn_bottom, b.height);
  while (top < bottom && std::memcmp(line(a, top), line(b, top), row) == 0) ++top;
  while (bottom > top && std::memcmp(line(a, bottom - 1), line(b, bottom - 1), row) == 0) --bottom;
  if (top == bottom) return {};
  int left = b.width, right = 0;
  for (int y = top; y < bottom; ++y) {
    const pc::u8* pa = line(a, y);
    const pc::u8* pb = line(b, y);
    // Each row is searched only outside the columns already known to differ, so left can only fall
    // and right only grow.
    int x = 0;
    while (x < left && std::memcmp(pa + x * 3, pb + x * 3, 3) == 0) ++x;
    left = x;
    int end = b.width;
    while (end > right && std::memcmp(pa + (end - 1) * 3, pb + (end - 1) * 3, 3) == 0) --end;
    right = end;
  }
  return {left, top, right - left, bottom - top};
}

Span scaled_span(int from, int to, int size, int out) {
  if (size <= 0 || out <= 0 || to <= from) return {};
  // Rounds up to the first window pixel showing p: for size 320 and out 800, picture pixel 1
  // covers window pixels 3 and 4.
  auto first_showing = [&](int p) { return int((std::int64_t(p) * out + size - 1) / size); };
  return {first_showing(from), first_showing(to)};
}

}  // namespace host
