// Configuration file and high scores: the ten best scores with their names, the names of the
// six save slots and the set-up record, kept together in one file of the data directory.
#pragma once
#include "game/copyfile.h"
#include "game/defs.h"

namespace rysa {

inline constexpr int kHiCount = 10;
inline constexpr int kHiNameBytes = 10;  // a name and its NUL
inline constexpr int kSaveSlots = 6;
inline constexpr int kSaveNameBytes = 12;  // a slot name and its NUL; empty = free slot
inline constexpr int kCfgFileBytes = 254;

// Names at every 10 bytes; rows 10 and 11 carry no data but are kept and written as they are.
extern char hiname[12][kHiNameBytes];
extern s32 hiscore[kHiCount];  // highest first
extern char savename[kSaveSlots][kSaveNameBytes];

// Fills the tables from the file, or clears them (and asks for the full set-up).
void loadcfg();
// Writes the tables; false when the file could not be written whole (the old one is kept).
bool savecfg();
// Writes the tables into the configuration's side file, left open for placesidefiles: false
// when it cannot be written whole (nothing is then left).
bool writecfgside(SideFile& file);
// Mode 0 draws the table into the control panel; mode 1 first enters the player's score and
// asks for a name when it makes the table (an unnamed entry is taken back out).
void printhi(s16 mode);
// printhi with a given score in place of the player's.
void printhi_score(s16 mode, s32 score);

}  // namespace rysa
