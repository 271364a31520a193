// Board files and saved games: loading and saving a whole board (cells, objects with their
// texts, the player record) and the six save slots with their chooser.
#pragma once
#include "game/defs.h"
#include "world/shell_services.h"

namespace rysa {

// curlevel and loadboard: world/shell_services.h.

// Writes a board file. The board goes into a new file beside `name` (extension ".$$$", or
// another side name when that one is taken), which takes the place of the old one only when
// every write was whole. A file that cannot be
// created or put in place, or a write that fails or writes short (a full disk), ends the
// program with the build's code; the old file is then kept.
void saveboard(const char* name);
// saveboard without the exit: 0 when the board was written and put in place, else the
// build's exit code; the old file is then kept whole.
int trysaveboard(const char* name);
// Whether a board file can be loaded without an error exit: it opens and holds the cells, an
// object count of 1 to 256, that many object records and the player record.
enum class BoardCheck { Whole, Missing, Damaged };
BoardCheck checkboardfile(const char* name);
// Whether a file is a board as saveboard writes one: the fixed part and exactly the texts its
// records announce, each ended by a NUL, up to the file's last byte.
bool isboardfile(const char* name);

// The slot chooser in the control panel: the slot 0 to 5, or -1 for Escape. It opens on the
// slot its cursor was on when it last closed (lastslot).
extern s16 lastslot;
s16 loadsavewin(const char* title, const char* empty);
// 1 when a saved game was restored, 0 when nothing happened.
s16 loadgame();
// The files of loadgame for slot 0-5: the slot's copy of the temporary board, when there is
// one, becomes the temporary board, and the slot's board is loaded.
void loadslot(s16 slot);
// Saves the game into a chosen, named slot: the board, inside a level the copy of the
// temporary board, and the configuration with the slot's new name are each written beside
// their earlier files and all put in place together once all are complete. A save that fails
// leaves the slot's files and name as they were: a board or copy that cannot be written or put
// in place ends the program as saveboard does; a configuration that cannot be written or put in
// place says the game was not saved.
void savegame();
// The files of savegame for slot 0-5 and the name: false when the configuration could not be
// written, the slot then keeping its earlier files and name (the player is told by savegame).
bool saveslot(s16 slot, const char* name);

// File names of slot 0-5: the board, and the copy of the temporary board ("m." file).
void saveslotname(char (&out)[kBoardNameBytes], s16 slot);
void saveslotmname(char (&out)[kBoardNameBytes], s16 slot);

}  // namespace rysa
