// How the SDL window shows the adapter's picture: through an accelerated SDL renderer, or,
// where drawing is done in software anyway (no graphics card, a virtual X display), straight
// into the window's own surface, only the part that changed.
#pragma once
#include <SDL.h>

#include <memory>

#include "host/letterbox.h"
#include "pc/frame.h"

namespace host {

class SdlDisplay {
 public:
  // Chooses the way for the window; throws std::runtime_error when neither works.
  static std::unique_ptr<SdlDisplay> open(SDL_Window* window);
  virtual ~SdlDisplay() = default;

  // Puts the picture in the window. `changed` is the part of it (in picture pixels) that
  // differs from the picture shown before; with `whole` everything is drawn again.
  virtual void show(const pc::Frame& picture, Rect changed, bool whole) = 0;
  // The whole window as it shows now.
  virtual pc::Frame read() = 0;
  virtual const char* name() const = 0;
};

}  // namespace host
