// Recording and playback of the controller state.
#include "game/macro.h"

namespace rysa {

s16 gamecount;
u8* macptr;
u16 maclen;
u16 macofs;
s16 mactime = 1;
char macfname[32];
s16 macrecord;
s16 macplay;
s16 macabort = 1;
s16 macaborted;

void playmac(const char*) {}
void recordmac(const char*) {}
void macrecend() {}
void stopmac() {}
void recmac() {}
void getmac() {}

}  // namespace rysa
