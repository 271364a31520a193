// PLACEHOLDERS: minimal stand-ins so that a program starts, shows its windows and ends.
// Later work replaces each with the real routine of its module and deletes this file.
#include <cctype>
#include <cstring>

#include "game/config.h"
#include "game/gr.h"
#include "pc/console.h"
#include "shell/placeholders.h"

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

}  // namespace rysa
