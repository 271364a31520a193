// Volume data: one volume module (rvol, rvol2, rvol3) is linked into each program.
#pragma once
#include "game/defs.h"
#include "game/program.h"
#include "world/shell_services.h"

namespace rysa {

// pgmname: game/program.h; dmafile, xknightmsg, xblademsg and fidgetmsg: world/shell_services.h.
extern const s16 xdemoflag;
extern const char xshafile[];
extern const char xvocfile[];
extern const char cfgfname[];
extern const char mapboard[];
extern const char introboard[];
extern const char xintrosong[];
extern const s16 xmsgdelay;
extern const char xbladename[];
extern const char savepfx[];
extern const char erroraddr[];
extern const s16 facetable;
extern const s16 xstartlevel;
extern const s16 xbordercol;
extern const s16 menuc;
extern const char v_producer[];
extern const char v_publisher[];
extern const char v_movename[];
extern const char v_title[];
extern const u16 b_len;
extern const u16 e_len;
extern const char menu1[];
extern const char menu2[];  // item keys, then kEditorKey and kTestPlayKey
inline constexpr char kEditorKey = 4;     // Ctrl-D: level editor
inline constexpr char kTestPlayKey = 20;  // Ctrl-T: test play of the loaded board
extern const char* const demoboard[10];
extern const s8 demolvl[10];
extern const char* const demoname[10];
extern const u8 RYSAB[];
extern const u8 RYSAE[];
extern const char* const leveltxt[32];

}  // namespace rysa
