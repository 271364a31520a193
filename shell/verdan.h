// Start-up, shut-down, error exit and the screen transitions.
#pragma once
#include "game/defs.h"

namespace rysa {

extern char tempname[80];
extern wintype ourwin;
extern vptype* gamevp;
extern vptype* cmdvp;
extern vptype* statvp;
extern vptype botvp;
extern s16 scrnxs, scrnys;
extern wintype levelwin;
extern s16 designflag;  // 1 while the level editor runs: devices show their markers
extern u8 oldvgapal[256][3];

int main(int argc, char** argv);
[[noreturn]] void rexit(s16 code);
void fin();
void fout();
void pleasewait();
// Lays out the game window, its viewports, the bottom line and the level window.
void layout_windows();

}  // namespace rysa
