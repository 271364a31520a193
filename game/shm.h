// Shape file and shape tables.
#pragma once
#include "game/defs.h"

namespace rysa {

inline constexpr int kShapeTables = 64;

extern s16 shm_want[kShapeTables];
extern u8* shm_tbladdr[kShapeTables];  // translated table; nullptr not loaded; LOST failed
extern u16 shm_flags[kShapeTables];
extern char shm_fname[80];
extern u32 shoffset[128];
extern u16 shlen[128];
extern u8 colortab[256];
extern u8* LOST;  // marker made by gr_init; owns nothing

void shm_init(const char* name);
void shm_do();
void shm_exit();
void xlate_table(s16 table, const u8* raw, u8* scratch);

}  // namespace rysa
