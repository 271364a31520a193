// Before a window goes: lets the window system finish what was sent to it.
#pragma once

struct SDL_Window;

namespace host {

// SDL wakes a waiting event loop by sending an event to the window over a second connection
// to the X server; a window destroyed before the server has handled that event makes the
// server answer with an error that ends the program. A round trip on the window's own
// connection after the last wait lets the server handle what is already queued.
void settle_before_destroy(SDL_Window* window);

}  // namespace host
