// What differs between the WORX build and the Sound Blaster build. Each build links exactly
// one definition of `build` (sound_worx/ or sound_sb/).
#pragma once
#include "game/defs.h"

namespace rysa {

enum class BuildKind { Worx, SoundBlaster };

struct BuildProfile {
  BuildKind kind;
  // Shape tables: the WORX build keeps the shape file open from shm_init to shm_exit; the
  // Sound Blaster build opens it anew for every shm_do and reports every failure as one code.
  bool shapefile_kept_open;
  s16 err_shape_translate_memory;  // 100 / 9
  s16 err_shape_scratch_memory;    // 101 / 9
  s16 err_shape_header;            // 102 / 9
  s16 err_shape_raw_memory;        // 103 / 9
  s16 err_shape_missing;           // 115 / 9
  s16 err_shape_overflow;          // 199 / 9
  s16 err_board_create;            // 201 / 20
  s16 err_board_write;             // 202 / 5
  // The Sound Blaster build has no setboard/modboard: every write of a new tile number into a
  // board cell also sets both redraw marks, and initboard fills the board with 0xC000.
  bool board_writes_mark_cells;
  // The level editor shows the free memory in its status panel (WORX build only).
  bool editor_shows_memory;
};

extern const BuildProfile build;

}  // namespace rysa
