// The sound interface; one sound back-end (WORX or Sound Blaster) is linked into a program.
#pragma once
#include "game/defs.h"
#include "pc/api.h"

namespace rysa {

extern s16 soundf;     // 0 silences effects
extern s16 vocflag;    // digital sound effects on
extern s16 musicflag;  // music on
extern char* textmsg;  // text fetched by text_get, owned by the caller (release with pc::dos_free)
extern s16 textmsglen;

void snd_init(const char* name);
void snd_do();
void snd_play(s16 priority, s16 sound);
void text_get(s16 n);
void snd_exit();
void sb_playtune(const char* name);
void sb_update();
s16 sb_playing();

// Sample aliases (the shell's data): for sound n below 50, a non-zero entry names the sample
// played instead with digital sound.
extern const u8 mirrortab[50];

// The clock: the low word of the BIOS tick count at 0040:006Ch.
extern const pc::FarWordPtr myclock;

}  // namespace rysa
