/*
 * Fixes, as constant data, the error codes and behaviour switches that set the Sound Blaster build
 * apart.
 */
#include "game/build.h"

namespace rysa {

// All six shape errors share code 9, so the number alone cannot tell which step failed.
const BuildProfile build = {
    .kind = BuildKind::SoundBlaster,
    .shapefile_kept_open = false,
    .err_shape_translate_memory = 9,
    .err_shape_scratch_memory = 9,
    .err_shape_header = 9,
    .err_shape_raw_memory = 9,
    .err_shape_missing = 9,
    .err_shape_overflow = 9,
    .err_board_create = 20,
    .err_board_write = 5,
    .board_writes_mark_cells = true,
    .editor_shows_memory = false,
};

}  // namespace rysa
