// The sound interface on the WORX toolkit: the module's own state, for its files and tests.
// music.cpp: the interface, the sample cache and the library; music_queue.cpp: the speaker
// queue and its expansion through instruments; musintr.cpp: the two interrupt routines.
#pragma once
#include <span>

#include "game/defs.h"
#include "pc/types.h"
#include "sound_worx/library.h"
#include "sound_worx/sounds.h"

namespace rysa {

// --- samples, texts and songs ---
inline constexpr int kSlotBytes = 6144;
inline constexpr int kCacheSlots = 4;
inline constexpr int kCacheBytes = 30720;
// A sample must fit its slot behind the voice block header.
inline constexpr int kMaxSampleBytes = kSlotBytes - vcl::kVocHeaderBytes;  // 6112

extern s32 vocposn[vcl::kSamples];
extern s16 voclen[vcl::kSamples];
extern s16 vocrate[vcl::kSamples];
extern s32 textposn[vcl::kTexts];
extern s16 textlen[vcl::kTexts];
extern u8* memvoc;
extern s8 vocnum[vcl::kSamples];
extern u16 vocused[vcl::kSamples];
extern u16 vocuse;
extern s16 oldpri;
extern int vocfilehandle;
extern s16 headersize;
extern u8* song;
extern std::size_t songlen;
extern s16 SetDSP;
extern pc::Isr worxint8;

// Brings sample n into the cache.
void getvoc(s16 n);
void sb_shutup();

// --- speaker effects ---
inline constexpr int kQueueEntries = 4160;
inline constexpr int kQueueLimit = 4096;
inline constexpr int kInstrumentBlockBytes = 10480;

extern s16* freq;
extern s16* dur;
extern s16 soundlen;
extern s16 soundptr;
extern s16 soundcount;
extern s16 makesound;
extern s16 notepriority;
extern s16 oldfreq;
extern u16 clockrate;
extern u16 clockcount;
extern s16 soundoff;
extern pc::Isr oldint8;
// The speaker sequences of the library, each with its length.
extern u8* soundmac[vcl::kSequences];
extern u16 soundmaclen[vcl::kSequences];
// The instrument table as read from its file (kInstrumentBlockBytes, null when not loaded).
extern u8* SOUNDS;

void soundadd(s16 priority, std::span<const u8> sequence);
void sampadd(s16 k, s16 count, s16 steplen, s16 note);
void timerset(s16 channel, s16 mode, u16 count);
// snd_do's share of the speaker: the queue buffers, the sequences and the instrument table.
void load_speaker_effects();
void release_speaker_effects();
void speaker_off();

void spkr_intr();
void WorxBugInt8();

}  // namespace rysa
