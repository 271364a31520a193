#include "host/sdl_settle.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace host {

void settle_before_destroy(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!window) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // Two round trips: whatever the other connection sent before the first is handled by the
  // time the second is answered.
  XSync(info.info.x11.display, False);
  SDL_Delay(1);
  XSync(info.info.x11.display, False);
#else
  (void)window;
#endif
}

}  // namespace host
