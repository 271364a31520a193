// The sound interface on the Sound Blaster kit: the module's own state, for its files and tests.
// s.cpp: the interface, samples and songs; s_speaker.cpp: its speaker queue; digi.cpp: the
// timer interrupt routine; the instrument table is generated from the same source as the WORX
// build's instrument file (sounds.cpp in the build folder). The library, the texts and the
// speaker queue's workings are shared with the other build (sound/).
#pragma once
#include <array>
#include <span>

#include "game/defs.h"
#include "pc/types.h"
#include "sound/library_file.h"
#include "sound/speaker.h"

namespace rysa {

// --- samples and songs ---
extern u8* vocptr[vcl::kSamples];
extern const u8* xvocptr;
extern s16 xvoclen;
extern s16 vocpri;
extern u8* music_buffer;
extern u16 music_length;  // bytes of music_buffer

// 1 when the song file is in music_buffer, else 0.
s16 load_file(const char* name);
// Starts the song in music_buffer from its beginning.
void playbuffer();

// --- the timer ---
// Samples play one byte per tick: 1193182 / 196 = 6087.7 a second.
inline constexpr u16 kDigitalRate = 333;
inline constexpr u16 kSpeakerRate = 64;
inline constexpr u16 kDigitalSteps = 16;
inline constexpr u16 kSpeakerSteps = 4;

extern u16 xclockrate;
extern u16 xclockval;
extern u16 countmax;
extern u16 countdown;
extern u16 xtickrate;
extern u16 timercount;
extern u16 musiccount;
extern u16 musicval;
extern s16 intrcount;
extern pc::Isr timer8int;
extern pc::Isr music8int;
extern void (*pc_sound)();
extern s16 sampf;

void digi_intr();
void bogus_intr();
void our_pc_sound();

// --- speaker effects ---
inline constexpr int kQueueEntries = 8256;
inline constexpr int kQueueLimit = 8192;

extern s16 samppriority;

// The instrument table held in the program, in the layout of the instrument file.
extern const std::array<u8, sounds::kTableBytes> SOUNDS;

// sampadd as this build has it: an instrument note that finds the queue played out (the
// routine has played everything queued so far) empties it first and records the priority.
void sampadd(s16 k, s16 count, s16 steplen, s16 note, s16 priority);
// snd_do's share of the speaker: the queue buffers and the sequences.
void load_speaker_effects();
void release_speaker_effects();

// --- the build's keyboard handler and paged scroll step ---
namespace sb {
void handler();
}
void pagedverdanscroll(s16 dx, s16 dy);

}  // namespace rysa
