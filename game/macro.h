// Input macros: the controller state recorded frame by frame and played back.
#pragma once
#include "game/defs.h"

namespace rysa {

// The play loop's frame counter; starting a recording or a playback sets it to 0.
extern s16 gamecount;

extern u8* macptr;         // the macro buffer, null when none
extern u16 maclen;         // bytes of the macro being played
extern u16 macofs;         // read (playback) or write (recording) position
extern s16 mactime;        // 1: events carry their frame time; 0: the time 1
extern char macfname[32];  // file a recording is written to
extern s16 macrecord;      // 1 while recording
extern s16 macplay;        // 1 while playing
extern s16 macabort;       // typed keys during playback: 0 any ends it, 1 Escape only, 2 none
extern s16 macaborted;     // 1 after a playback was ended by a key

// Size of the recording buffer; a recording ends once it holds kMacroFull bytes.
constexpr u16 kMacroBufferSize = 8000;
constexpr u16 kMacroFull = 7992;
// Event times that two bytes hold; a recording ends before an event that lies later.
constexpr s16 kMacroMaxTime = 16383;

void playmac(const char* name);
void recordmac(const char* name);
// Ends a running recording and writes its file.
void macrecend();
// Ends playback or recording without writing anything; sets the random state anew.
void stopmac();
// No macro playing or recording, the buffer freed, the random generator left alone (start-up).
void macreset();
// Appends the state of the last poll to the recording.
void recmac();
// Takes the controller state from the macro being played.
void getmac();

}  // namespace rysa
