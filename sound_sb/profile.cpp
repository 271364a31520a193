#include "game/build.h"
#include "pc/sbkit.h"
#include "sound_sb/s.h"

namespace rysa {

namespace {

// "/SB" names the card's port and interrupt; without it the card scan finds them.
void cardswitch(bool sb_given) {
  pc::ct_io_addx = sb_given ? 0x220 : 0;
  pc::ct_int_num = sb_given ? 3 : 0;
}

}  // namespace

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
    .keyhandler = &sb::handler,
    .pagedscroll = &pagedverdanscroll,
    .cardswitch = &cardswitch,
};

}  // namespace rysa
