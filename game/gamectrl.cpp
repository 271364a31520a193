// Controller poll, joystick, CPU speed figure, and the module's start and end.
#include "game/gamectrl.h"

#include "game/keyboard.h"

namespace rysa {

s16 dx1, dy1, fire1, fire2, key, fire1off, fire2off;
s16 joyflag, joyxc, joyyc, joyxl, joyyu, joyxr, joyyd;
s32 systime;

void checkctrl(s16) {}
void checkctrl0(s16) {}
void getkey() {}
void readjoy(s16* x, s16* y) { *x = *y = -1; }
s16 joypresent() { return 0; }
s16 buttona1() { return 0; }
s16 buttona2() { return 0; }
s16 calibratejoy() { return 0; }
s16 gc_config() { return 1; }
void readspeed() {}

void gc_init() {
  dx1 = dy1 = fire1 = fire1off = 0;
  stopmac();
  macabort = 1;
  joyflag = 0;
  installhandler(1);
}

void gc_exit() { removehandler(); }

}  // namespace rysa
