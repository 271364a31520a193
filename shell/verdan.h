// Start-up, shut-down, error exit and the screen transitions.
#pragma once
#include "game/defs.h"
#include "game/program.h"
#include "world/shell_services.h"

namespace rysa {

// gamevp, scrnxs, scrnys and designflag: world/shell_services.h; rexit: game/program.h.
extern char tempname[80];
extern wintype ourwin;
extern vptype* cmdvp;
extern vptype* statvp;
extern vptype botvp;
extern wintype levelwin;
extern u8 oldvgapal[256][3];

int main(int argc, char** argv);
void fin();
void fout();
void pleasewait();
// Lays out the game window, its viewports, the bottom line and the level window.
void layout_windows();

}  // namespace rysa
