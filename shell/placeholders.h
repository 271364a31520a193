// Stand-ins for routines of the shell and the world that are not written yet. Each is called
// where the start-up calls the real one; the real modules replace them one by one.
#pragma once
#include "game/defs.h"
#include "shell/verdan_cfg.h"  // loadcfg, savecfg: real ones
#include "shell/verdan_panels.h"  // drawgamewin: real one
#include "world/rinfo.h"          // initinfo, initboard: real ones
#include "world/rman.h"           // initobjinfo, initobjs: real ones

namespace rysa {

void rmenu();
void dodemo();
s16 askquit();
void pageview(s16 n);

}  // namespace rysa
