// Where the picture goes in a window: 4:3, integer multiples where they fit, centred; and
// which window pixels a changed part of it covers.
#pragma once
#include "pc/frame.h"

namespace host {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// The area for a frame frame_width pixels wide shown at 4:3 in an out_w by out_h output:
// the largest whole multiple of frame_width by frame_width * 3/4 that fits, if it fills at
// least seven eighths of the width of the largest 4:3 area, else that area; centred, the
// rest left black.
Rect letterbox(int out_w, int out_h, int frame_width);

// The part in which two pictures of the same size differ, as a rectangle (empty: none),
// looking only at the rows b's last render wrote; the whole of b when the sizes differ.
Rect changed_area(const pc::Frame& a, const pc::Frame& b);

// The window pixels [first, last) that show picture pixels [from, to) of a picture `size`
// pixels wide drawn `out` pixels wide, nearest neighbour (window pixel i shows picture pixel
// i * size / out).
struct Span {
  int first = 0, last = 0;
};
Span scaled_span(int from, int to, int size, int out);

}  // namespace host
