// PLACEHOLDERS: minimal stand-ins so that a program starts, shows its windows and ends.
// Later work replaces each with the real routine of its module and deletes this file.
#include "shell/placeholders.h"

#include "game/gr.h"
#include "game/keyboard.h"
#include "game/win.h"
#include "shell/rvol.h"
#include "shell/verdan.h"

namespace rysa {

// --- game window and menu ---

void drawgamewin() {
  clearvp(&mainvp);
  drawwin(&ourwin);
  fontcolor(&ourwin.whole, xbordercol, -1);
  titlewin(&ourwin, v_title);
}

// Waits for Escape.
void rmenu() {
  while (k_read() != 27) {
  }
}

void dodemo() {}

}  // namespace rysa
