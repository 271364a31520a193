// The level editor: a cursor over the board's cells, a tile brush, the object menu, and the
// load, save, new-board and clear prompts. It works in the game window: the play area shows
// the board, the status panel is its prompt and information area.
#pragma once
#include "game/defs.h"

namespace rysa {

// Pixel offset added to the y of the cell where objects are looked up and placed.
extern s16 disy;
// The object marked with K in the object menu: the one O moves and P copies. Kept while the
// program runs.
extern s16 copyobj;

// Edits boards until Escape; entered from the main menu's hidden key. Returns with key = 0
// and designflag = 0.
void design();
// The object menu for a cell: 1 when it changed something, 0 otherwise.
s16 objdesign(s16 column, s16 row);
// Shows object n's kind, state, speeds and counter in the status panel.
void printobjinfo(s16 n);
// Clears the status panel, prints the prompt and reads at most 12 characters into buffer, whose
// old text is the default; returns the key that ended the input (13 Enter or 27 Escape).
u16 infname(const char* prompt, char* buffer);
// Clears the status panel and shows a short message in it (at most 10 characters fit).
void designmsg(const char* text);

// Shared by the editor's parts.
inline constexpr s16 kDesignFont = 2;  // the status panel's font
inline constexpr int kDesignBufBytes = 32;  // the tile-name and file-name buffers
// A key or character in upper case.
inline s16 upcase(s16 k) { return s16(k >= 'a' && k <= 'z' ? k - 32 : k); }
// A typed number: optional sign and decimal digits, kept to the low 16 bits; no number is 0.
s16 number_of(const char* text);
// A board name the editor accepts: a DOS name of 1 to 8 characters with an optional extension
// of 1 to 3, no folder or drive, and no device name (PRN, CON, ...).
bool plain_board_name(const char* name);

}  // namespace rysa
