// The sound-and-text library while a program runs, the same in both sound builds: the header
// read when it is opened, samples and texts read from it on demand, the speaker sequences
// read once.
#pragma once
#include "game/defs.h"
#include "sound/library.h"

namespace rysa {

extern s32 vocposn[vcl::kSamples];
extern s16 voclen[vcl::kSamples];
extern s16 vocrate[vcl::kSamples];
extern s32 textposn[vcl::kTexts];
extern s16 textlen[vcl::kTexts];
extern int vocfilehandle;  // the open library, -1 when none
// The speaker sequences, each with its length (null: none).
extern u8* soundmac[vcl::kSequences];
extern u16 soundmaclen[vcl::kSequences];

inline bool valid_sample(s16 n) { return n >= 0 && n < vcl::kSamples; }

// Forgets what a library said: no samples, no texts, no sequences (nothing is released).
void clear_library();
// Opens the library and reads its header. No name, or no file: vocflag is cleared.
void open_library(const char* name);
void close_library();
// Seeks the open library and reads up to count bytes; the number read (0 on failure).
int read_at(s32 position, void* to, u16 count);
// Reads the 128 speaker sequences that start at `position`. When a sequence finds no memory,
// no_memory is called; without one, that sequence stays silent and the rest are read.
void load_sequences(s32 position, void (*no_memory)());
void release_sequences();

}  // namespace rysa
