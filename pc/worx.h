// The WORX sound toolkit (version 2.01): its timer handler on interrupt 8, FM and DSP detection
// and reset, volumes, voice blocks played on the Sound Blaster DSP by DMA, and Creative Music
// File songs played on the FM chip at the song's clock rate, looped.
//
// Timer: StartWorx runs channel 0 at count 4096 (291.3 Hz) and passes every
// floor(65535 / count)-th of its ticks to the interrupt 8 handler it found (the BIOS clock: 19.4
// ticks a second); on the other ticks it acknowledges the interrupt controller itself. While a
// song plays the count is 1193180 / the song's clock ticks a second and the handler plays one
// clock tick of the song on each of its ticks.
#pragma once
#include <span>

#include "pc/types.h"

namespace pc {

void StartWorx();
// Stops any song and sample, silences the FM chip, puts back the interrupt 8 vector StartWorx
// found and the timer's BIOS rate.
void CloseWorx();

// Non-zero when an FM chip answers the timer test at 388h.
int AdlibDetect();
void SetFMVolume(int left, int right);
// Non-zero when the DSP at 220h answered its reset.
int DSPReset();
void SetMasterVolume(int left, int right);
void DSPClose();

// Non-zero while a voice block plays.
int VOCPlaying();
// Plays the first block of a voice file image in the background, replacing one that plays.
// The block's sound bytes are read as the length field counts them (the image of a sound-data
// block written in memory has no terminator); `volume` is taken and not used.
void PlayVOCBlock(std::span<const u8> voc, int volume);

// The whole file in a newly allocated block (release it with dos_free), or an empty span when
// the file cannot be read or memory is short.
std::span<u8> GetSequence(const char* name);
// 1: a song starts again from its beginning when it ends; 0: it stops there.
void SetLoopMode(int on);
// Starts a song image; non-zero when it plays (a damaged image is refused and nothing plays).
int PlayCMFBlock(std::span<const u8> song);
void StopSequence();

// --- for tests: the toolkit as the machine sees it ---
struct WorxStatus {
  bool started;
  u16 timer_count;   // the count the toolkit runs channel 0 at
  u16 chain_every;   // its ticks per call of the BIOS handler
  bool song_playing;
  int fm_volume;     // left * 16 + right
  int master_volume;
};
WorxStatus worx_status();
// The toolkit's interrupt 8 handler (what StartWorx puts on the vector).
Isr worx_timer_handler();

}  // namespace pc
