// Stand-ins for routines of the shell and the world that are not written yet. Each is called
// where the start-up calls the real one; the real modules replace them one by one.
#pragma once
#include "game/defs.h"
#include "shell/verdan_cfg.h"  // loadcfg, savecfg: real ones
#include "shell/verdan_panels.h"  // drawgamewin: real one

namespace rysa {

void initinfo();
void initobjinfo();
void initboard();
void initobjs();
void rmenu();
void dodemo();

}  // namespace rysa
