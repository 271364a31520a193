// Sound interface on the Sound Blaster kit.
// PLACEHOLDER: every routine but the clock does nothing until the sound back-end is written.
#include "game/sound.h"

namespace rysa {

s16 soundf = 1;
s16 vocflag = 1;
s16 musicflag = 1;
char* textmsg = nullptr;
s16 textmsglen = 0;

const pc::FarWordPtr myclock{0x40, 0x6C};

void snd_init(const char*) {}
void snd_do() {}
void snd_play(s16, s16) {}
void text_get(s16) {}
void snd_exit() {}
void sb_playtune(const char*) {}
void sb_update() {}
s16 sb_playing() { return 0; }

}  // namespace rysa
