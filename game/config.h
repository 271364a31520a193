// Set-up dialog, command-line switches and the configuration record.
#pragma once
#include "game/defs.h"

namespace rysa {

// Data directory prefix from the /P switch (at most 63 characters), put before the names of
// the configuration file, the saved games and the temporary board.
extern char path[64];

void cfg_getpath(int argc, char** argv);
void cfg_init(int argc, char** argv);
// 1 when the configuration is settled, 0 when the user pressed Escape.
s16 doconfig();

}  // namespace rysa
