// Keyboard: BIOS key codes and the key-state table kept by the game's interrupt handler.
#pragma once
#include "game/defs.h"
#include "pc/types.h"

namespace rysa {

extern u8 keydown[512];
extern u8 k_shift, k_alt;
extern pc::Isr oldint9;
extern u8 bioscall;

u16 k_pressed();
u16 k_read();
void k_status();
void installhandler(u8 bioscall_flag);
void removehandler();
void handler();  // the library's interrupt 9 routine (module keyintr); see build.keyhandler

}  // namespace rysa
