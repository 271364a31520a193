// The main menu, the menu windows, the page views of the menu board, the noise maker and the
// demos.
#pragma once
#include "game/defs.h"

namespace rysa {

// Ticks without a move before a menu that allows it gives up and answers "D" (the demos).
inline constexpr s16 kMenuIdleTicks = 300;

// Page numbers of the checkpoints that mark pages on a board.
inline constexpr s16 kPageStory = 0;
inline constexpr s16 kPageOrdering = 8;
inline constexpr s16 kPageCredits = 12;
inline constexpr s16 kPageBulletin = 20;
inline constexpr s16 kPageNoise = 99;
inline constexpr s16 kPageEnding = 200;

// Entries of the volume's demo tables.
inline constexpr s16 kDemoEntries = 10;

extern s16 demonum;  // the demo being run

// A menu window: the first `first` lines of text are headings, the next `count` lines the
// items; keys holds each item's key, then extra keys accepted without an item. x is in
// 8-pixel units, width in 16-pixel cells, indent the items' pixel indent. Returns the chosen
// key (also left in `key`); with idle non-zero, "D" after kMenuIdleTicks without a move.
s16 domenu(const char* text, const char* keys, s16 first, s16 count, s16 idle, s16 indent, s16 x,
           s16 width);
// The quit question: 1 for yes, 0 for no.
s16 askquit();
// The main menu; returns when the player quits.
void rmenu();
// Shows the chain of pages of the loaded board that starts at page n.
void pageview(s16 n);
// Plays a sound effect per key until Enter or Escape.
void noisemaker();
// The sound effect a key plays in the noise maker (letters in either case), 0 for none.
s16 noise_sound(s16 key);
// Runs the volume's demos until one is stopped by a key.
void dodemo();
// Puts up demo entry demonum: its board, its level, the player at her checkpoint, faded in.
void demo_enter();

}  // namespace rysa
