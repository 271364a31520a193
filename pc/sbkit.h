// The Sound Blaster developer kit: the card scan and the FM music driver, which plays Creative
// Music File songs on the FM chip one clock tick of the song per call of its timer routine.
//
// The driver's timer routine: each call plays one clock tick of the song that plays (none when
// no song plays). It keeps its own count of timer input clocks and calls the interrupt 8 vector
// it found at sbfm_init whenever 65536 of them have passed; on its other calls it sends the end
// of interrupt itself. The game may instead call the routine from its own handler at the song's
// tempo, with the routine's vector made a do-nothing routine.
#pragma once
#include <span>

#include "pc/types.h"

namespace pc {

// The card's base port and interrupt: 0 means the scan finds them.
extern u16 ct_io_addx;
extern u16 ct_int_num;
// Non-zero while a song plays; 0 once it has ended or was stopped.
extern u16 ct_music_status;

inline constexpr int kCardCms = 1;
inline constexpr int kCardFm = 2;
inline constexpr int kCardDsp = 4;

// Looks for the card at ct_io_addx (or at 210h to 260h when that is 0), resetting its DSP,
// and for its FM chip; kCardFm | kCardDsp as found. A DSP found sets ct_io_addx and, when it
// was 0, ct_int_num.
int ct_scan_card();

// Puts the driver's timer routine on interrupt 8, remembering the vector it found there, and
// runs the timer at the driver's own rate. Non-zero on success (an FM chip answers).
int sbfm_init();
// Stops any song and silences the chip.
void sbfm_reset();
// The song's instruments: `count` records of 16 bytes at the start of `block`.
void sbfm_instrument(std::span<const u8> block, int count);
// Starts the music data (to the end of the block); the timer runs at the driver's own rate.
// Damaged data plays nothing (ct_music_status stays 0).
void sbfm_play_music(std::span<const u8> block);
void sbfm_stop_music();
// Stops the song, silences the chip and takes the driver's routine off interrupt 8 (when it is
// still there).
void sbfm_terminate();

// --- for tests ---
// The driver's timer routine.
Isr sbfm_timer_routine();
// The timer count the driver runs at by itself (1193180 / 96).
inline constexpr u16 kSbfmOwnCount = 12428;
// Song clock ticks the driver has played since the machine started.
u32 sbfm_ticks();

}  // namespace pc
