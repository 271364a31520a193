// The play loop: one game or demo on the loaded board, its keys and the level directives.
#pragma once
#include "game/defs.h"
#include "world/shell_services.h"

namespace rysa {

// gameover: world/shell_services.h.
extern s16 oldlevelnum;  // the level number kept while a new board is loaded
extern s16 turtle;       // 1: slow motion, one pass every two ticks
extern s16 debug;        // 1: the status panel shows the free memory
extern s16 swrite;       // set after a screen capture; hides the free memory again

// Keys of the hidden sequences (upper-cased letters). The macro prefix typed twice makes the
// next key a macro command; the others act on their third press in a row.
inline constexpr s16 kMacroPrefixKey = 'M';
inline constexpr s16 kMacroEndKey = 'E';
inline constexpr s16 kMacroPlayKey = 'P';
inline constexpr s16 kMacroRecordKey = 'R';
inline constexpr s16 kCheatKey = 'X';
inline constexpr s16 kDebugKey = 'D';
inline constexpr s16 kCaptureKey = 'C';

inline constexpr s16 kKeyEscape = 27;
inline constexpr s16 kKeyF1 = 187;

// demo 0: a game, ending with the high-score table; 1: a demo, ending when its macro stops.
void play(s16 demo);
// Acts on the level directive in newlevel: a song, a macro, the return from a level ("!"), or
// the name of a board to enter (the board left is kept in the temporary file).
void leveldirective();

}  // namespace rysa
