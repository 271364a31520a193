/*
 * Defines the constant profile that marks this program as the Worx build and gives its error
 * numbers and behaviour switches as plain data.
 */
#include "game/build.h"

namespace rysa {

const BuildProfile build = {
    .kind = BuildKind::Worx,
    .shapefile_kept_open = true,
    .err_shape_translate_memory = 100,
    .err_shape_scratch_memory = 101,
    .err_shape_header = 102,
    .err_shape_raw_memory = 103,
    .err_shape_missing = 115,
    .err_shape_overflow = 199,
    .err_board_create = 201,
    .err_board_write = 202,
    .board_writes_mark_cells = false,
    .editor_shows_memory = true,
};

}  // namespace rysa
