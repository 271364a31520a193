// The volume menu: picture menu on a VGA, text menu otherwise, and the chain batch file.
#pragma once
#include <array>
#include <string>

#include "game/defs.h"

namespace rysa {

inline constexpr const char* kChainBatch = "rvfileb.bat";

// Indexed 1 to 5: the three volume programs, the batch file run after them, the chain batch.
extern std::array<std::string, 6> filenames;
// 1 to 3 a volume, 4 the catalog, 0 Escape, -1 while the text menu waits.
extern s16 choice;
extern u8 vgaflag;
extern std::array<u8, 768> basepal;
extern std::array<u8, 768> workpal;

void menu_init();
void isvga();
// Runs the menu until a volume or Escape and writes the chain batch file; returns the choice.
s16 menuloop();
void picmenu();
// The colours of picture-menu frame `frame` with item `selected` chosen, from basepal.
void menu_colours(int frame, int selected, std::array<u8, 768>& out);
void uploadpal();
void sweepdown();
void sweepup();
void fadeaway();
// Writes the chain batch file for choice a (0 to 3); a failure ends the program.
void writebatch(int a);

}  // namespace rysa
