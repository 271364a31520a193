// Shape file and shape tables.
#pragma once
#include <span>

#include "game/defs.h"
#include "game/gr.h"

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
extern int shafile;  // the open shape file, or -1

// Shape file layout.
inline constexpr u32 kShapeFileHeaderBytes = 768;  // 128 offsets of 4 bytes, 128 lengths of 2
inline constexpr u32 kRawTableHeaderBytes = 12;
inline constexpr u32 kRawShapeHeaderBytes = 3;  // width, height, one unused byte
inline constexpr u32 kMaxShapePixels = 4096;
inline constexpr u32 kShapeScratchBytes = 4096;
inline constexpr u32 kTableBlockSlack = 16;  // a translated block is its size plus this
inline constexpr u16 kFlagRawColours = 1;
inline constexpr u16 kFlagPlanar = 4;

// The palette shape of an 8-bit table: 64 x 12 bytes of red, green, blue.
inline constexpr u32 kPaletteShapeWidth = 64;
inline constexpr u32 kPaletteShapeHeight = 12;

// Bytes of one shape's pixel data as translated for a video mode (x_ourmode values; any other
// mode is taken as VGA). Rows of packed and planar storage are padded to whole bytes.
constexpr u32 shm_shape_bytes(u8 mode, bool planar, u32 w, u32 h) {
  if (mode == kModeCga) return h * ((w + 3) / 4);
  if (mode == kModeEga) return planar ? 4 * h * ((w + 7) / 8) : h * ((w + 1) / 2);
  return planar ? 4 * h * ((w + 3) / 4) : h * w;
}

void shm_init(const char* name);
void shm_do();
void shm_exit();
// Translates a raw table of raw.size() bytes; counts that run past its end, b of 0 or above
// 8, a shape of more than 4096 pixels or a table too big for its translated size are fatal.
void xlate_table(s16 table, std::span<const u8> raw, u8* scratch);
// The same for a raw table built in memory by the caller, whose own counts give its length.
void xlate_table(s16 table, const u8* raw, u8* scratch);

}  // namespace rysa
