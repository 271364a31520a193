// Video modes, pages and palettes.
#pragma once
#include "game/defs.h"

namespace rysa {

inline constexpr u8 kModeCga = 0;
inline constexpr u8 kModeEga = 2;
inline constexpr u8 kModeVga = 4;

extern u8 x_ourmode;  // 0 CGA, 2 EGA, 4 VGA
extern s16 pageshow, pagedraw, pagemode, pagelen, showofs, drawofs;
extern s16 origmode;
extern s16 pixelsperbyte;
extern vptype mainvp;
extern u8 vgapal[256][3];  // 6-bit DAC values

// The palette vgapal holds at start (a palette shape may replace it later).
void default_vgapal(u8 pal[256][3]);

s16 gr_config();
void gr_init();
void gr_exit();
void setpages();
void setpagemode(s16 on);
void pageflip();
u16 getportnum();
void waitsafe();
void vga_setpal();
void clrpal();
void fadein();
void fadeout();

}  // namespace rysa
