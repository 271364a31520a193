// Sound interface on the WORX toolkit: samples from the sound-and-text library through a
// four-slot cache, speaker effects when there is no digital sound, and songs.
#include "sound_worx/music.h"

#include <algorithm>
#include <cstring>

#include "game/config.h"
#include "game/sound.h"
#include "pc/api.h"
#include "pc/dos.h"
#include "pc/worx.h"

namespace rysa {

u8* memvoc = nullptr;
s8 vocnum[vcl::kSamples];
u16 vocused[vcl::kSamples];
u16 vocuse = 0;
s16 oldpri = 0;
s16 headersize = vcl::kHeaderBytes;
u8* song = nullptr;
std::size_t songlen = 0;
s16 SetDSP = 0;
pc::Isr worxint8 = nullptr;

namespace {

constexpr s16 kVolumeFull = 15;
constexpr int kVocVolume = 127;

u8* slot(int k) { return memvoc + k * kSlotBytes; }

}  // namespace

void snd_init(const char* name) {
  clockrate = 0;
  clockcount = 0;
  textmsg = nullptr;
  clear_library();
  std::fill(std::begin(vocnum), std::end(vocnum), -1);
  std::fill(std::begin(vocused), std::end(vocused), 0);
  vocuse = 0;
  oldpri = 0;
  SetDSP = 0;

  pc::StartWorx();
  worxint8 = pc::getvect(8);
  pc::setvect(8, &WorxBugInt8);

  if (musicflag) musicflag = s16(pc::AdlibDetect() != 0);
  // Digital sound needs the FM chip to have answered.
  if (!musicflag) vocflag = 0;
  open_library(name);
}

void snd_do() {
  speaker_off();
  clockrate = (nosnd || musicflag || vocflag) ? 0 : 64;
  if (musicflag) pc::SetFMVolume(kVolumeFull, kVolumeFull);
  if (vocflag) {
    SetDSP = vocflag = s16(pc::DSPReset() != 0);
    if (!SetDSP) {
      soundoff = 1;
    } else {
      pc::SetMasterVolume(kVolumeFull, kVolumeFull);
    }
  }
  if (vocflag) {
    memvoc = static_cast<u8*>(pc::dos_alloc(kCacheBytes));
    // Without room for the cache there is no digital sound.
    if (memvoc == nullptr) vocflag = 0;
  } else {
    memvoc = nullptr;
    load_speaker_effects();
  }
  if (clockrate == 0) {
    clockrate = 1;
    soundoff = 1;
  } else {
    soundoff = 0;
    oldint8 = pc::getvect(8);
    pc::setvect(8, &spkr_intr);
    timerset(0, 2, u16(65536 / clockrate));
  }
}

void getvoc(s16 n) {
  speaker_off();
  if (voclen[n] <= 0 || vocnum[n] != -1) return;
  int cached = 0;
  int oldest = -1;
  for (int i = 0; i < vcl::kSamples; ++i) {
    if (vocnum[i] == -1) continue;
    ++cached;
    if (oldest < 0 || vocused[i] < vocused[oldest]) oldest = i;
  }
  int k = cached;
  if (cached >= kCacheSlots) {
    k = vocnum[oldest];
    vocnum[oldest] = -1;
  }
  // A sample longer than a slot is cut to fit it.
  const u16 length = u16(std::min<int>(voclen[n], kMaxSampleBytes));
  u8* block = slot(k);
  std::copy(vochdr.begin(), vochdr.end(), block);
  const int got = read_at(vocposn[n], block + kVocHeaderBytes, length);
  // A library cut short plays what it holds.
  block[27] = u8(got);
  block[28] = u8(got >> 8);
  block[30] = kTimeConstant;
  vocnum[n] = s8(k);
}

void snd_play(s16 priority, s16 sound) {
  if (vocflag && soundf) {
    // Before snd_do has made the cache there is nothing to play samples from.
    if (memvoc == nullptr) return;
    if (pc::VOCPlaying() && priority < oldpri) return;
    // Sound numbers outside the sample table (they come from board data and the sound test)
    // name no sample: they start nothing, like an empty sample.
    if (valid_sample(sound)) {
      if (mirrortab[sound] != 0) sound = mirrortab[sound];
      getvoc(sound);
      if (vocnum[sound] != -1) {
        const std::span<const u8> block(slot(vocnum[sound]), kSlotBytes);
        pc::PlayVOCBlock(block, kVocVolume);
        vocused[sound] = vocuse++;
      }
    }
    oldpri = priority;
    return;
  }
  speaker_play(priority, sound);
}

void snd_exit() {
  timerset(0, 2, 0);
  speaker_off();
  release_speaker_effects();
  pc::dos_free(memvoc);
  memvoc = nullptr;
  close_library();
  if (oldint8 != nullptr) pc::setvect(8, oldint8);
  oldint8 = nullptr;
  if (SetDSP) pc::DSPClose();
  SetDSP = 0;
  if (worxint8 != nullptr) pc::setvect(8, worxint8);
  worxint8 = nullptr;
  pc::CloseWorx();
}

void sb_playtune(const char* name) {
  if (!musicflag) return;
  sb_shutup();
  const std::span<u8> block = pc::GetSequence(name);
  song = block.data();
  songlen = block.size();
  if (song != nullptr) {
    pc::SetLoopMode(1);
    pc::PlayCMFBlock(std::span<const u8>(song, songlen));
  }
}

void sb_shutup() {
  if (!musicflag) return;
  pc::StopSequence();
  pc::dos_free(song);
  song = nullptr;
  songlen = 0;
}

// The toolkit repeats the song by itself.
void sb_update() {}

s16 sb_playing() { return 1; }

}  // namespace rysa
