#include "host/letterbox.h"

#include <algorithm>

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

}  // namespace host
