// Where the picture goes in a window: 4:3, integer multiples where they fit, centred.
#pragma once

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

}  // namespace host
