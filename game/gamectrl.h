// Controller state and joystick: one state from the keyboard, the game port and macros.
#pragma once
#include "game/defs.h"
#include "game/macro.h"

namespace rysa {

// Controller state, rebuilt by every poll (the latches excepted).
extern s16 dx1, dy1;      // direction: -1 left/up, 0 none, 1 right/down
extern s16 fire1, fire2;  // buttons: either Shift or A1; Alt or A2
extern s16 key;           // key code read by the last poll, 0 if none
extern s16 fire1off, fire2off;  // set by the game once it acted on a press; cleared when up

// Joystick calibration (kept in the configuration record).
extern s16 joyflag;         // 1 when the joystick is used
extern s16 joyxc, joyyc;    // readings with the stick centred
extern s16 joyxl, joyyu;    // upper-left corner minus the centre (negative)
extern s16 joyxr, joyyd;    // lower-right corner minus the centre (positive)

// Loop passes per clock tick, from readspeed.
extern s32 systime;
// Low byte of the clock seen by the previous checkctrl0.
extern u8 lasttick;

// Poll modes.
constexpr s16 kMenuMode = 0;  // each typed direction key gives one step
constexpr s16 kPlayMode = 1;  // typed direction keys are dropped; held keys steer

void checkctrl(s16 mode);
// Waits until the clock has ticked since the previous call, then polls.
void checkctrl0(s16 mode);
// Polls in menu mode until a key is typed; the key is left in `key`.
void getkey();

// Times joystick A's two axes; -1 for both on a time-out.
void readjoy(s16* x, s16* y);
s16 joypresent();
s16 buttona1();
s16 buttona2();
// Console calibration; 1 when accepted. The caller stores the result in joyflag.
s16 calibratejoy();
// The controller question of the set-up dialog: 0 for Escape, else 1.
s16 gc_config();
void readspeed();

// Resets the controller state and installs the keyboard handler.
void gc_init();
// Removes the keyboard handler.
void gc_exit();

}  // namespace rysa
