// The sound test fixture with the WORX build's own module state.
#pragma once
#include "pc/dsp.h"
#include "sound_worx/music.h"
#include "sound/sounds.h"
#include "tests/game/sound_fixture.h"
