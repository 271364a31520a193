// PLACEHOLDERS: minimal stand-ins so that a program starts, shows its windows and ends.
// Later work replaces each with the real routine of its module and deletes it here.
#include "shell/placeholders.h"

#include <cctype>
#include <cstring>

#include "game/config.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/keyboard.h"
#include "game/win.h"
#include "pc/console.h"
#include "shell/rvol.h"
#include "shell/verdan.h"

namespace rysa {

// --- configuration (module config) ---

char path[64] = "";

// Upper-cases every argument and takes the directory of the last /P argument that fits.
void cfg_getpath(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    for (char* c = argv[i]; *c; ++c) *c = char(std::toupper(u8(*c)));
    if (argv[i][0] == '/' && argv[i][1] == 'P' && std::strlen(argv[i] + 2) < sizeof path)
      std::strcpy(path, argv[i] + 2);
  }
}

void cfg_init(int, char**) {}

// Asks only for the video mode; Escape ends the program as the full dialog would.
s16 doconfig() {
  pc::con_clrscr();
  return gr_config();
}

// --- configuration file ---

void loadcfg() {}
void savecfg() {}

// --- controller ---

namespace {
bool handler_installed = false;
}

void gc_init() {
  installhandler(1);
  handler_installed = true;
}

void gc_exit() {
  if (!handler_installed) return;
  removehandler();
  handler_installed = false;
}

// --- world ---

void initinfo() {}
void initobjinfo() {}
void initboard() {}
void initobjs() {}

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
