// The sound interface on the WORX toolkit: the module's own state, for its files and tests.
// music.cpp: the interface and the sample cache; music_queue.cpp: its speaker queue and the
// instrument file; musintr.cpp: the two interrupt routines. The library, the texts and the
// speaker queue's workings are shared with the other build (sound/).
#pragma once
#include <array>

#include "game/defs.h"
#include "pc/types.h"
#include "sound/library_file.h"
#include "sound/speaker.h"

namespace rysa {

// --- samples and songs ---
inline constexpr int kSlotBytes = 6144;
inline constexpr int kCacheSlots = 4;
inline constexpr int kCacheBytes = 30720;

// Voice block template (Creative Voice File 1.10): signature, offset of the first block,
// version, check word, then one sound-data block whose length (bytes 27 to 29) and time
// constant (byte 30) are filled in per sample; the sample's bytes follow from byte 32.
inline constexpr int kVocHeaderBytes = 32;
inline constexpr std::array<u8, kVocHeaderBytes> vochdr = {
    'C', 'r', 'e', 'a', 't', 'i', 'v', 'e', ' ', 'V', 'o', 'i', 'c', 'e', ' ', 'F',
    'i', 'l', 'e', 0x1A, 0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
// Time constant 96: 1000000 / (256 - 96) = 6250 samples a second.
inline constexpr u8 kTimeConstant = 0x60;
// A sample must fit its slot behind the voice block header.
inline constexpr int kMaxSampleBytes = kSlotBytes - kVocHeaderBytes;  // 6112

extern u8* memvoc;
extern s8 vocnum[vcl::kSamples];
extern u16 vocused[vcl::kSamples];
extern u16 vocuse;
extern s16 oldpri;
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

extern u16 clockrate;
extern u16 clockcount;
extern pc::Isr oldint8;
// The instrument table as read from its file (kInstrumentBlockBytes, null when not loaded).
extern u8* SOUNDS;

// snd_do's share of the speaker: the queue buffers, the sequences and the instrument table.
void load_speaker_effects();
void release_speaker_effects();

void spkr_intr();
void WorxBugInt8();

}  // namespace rysa
