// Sound interface on the WORX toolkit: samples from the sound-and-text library through a
// four-slot cache, speaker effects when there is no digital sound, songs, and the library's texts.
#include "sound_worx/music.h"

#include <algorithm>
#include <cstring>

#include "game/config.h"
#include "game/sound.h"
#include "pc/api.h"
#include "pc/dos.h"
#include "pc/worx.h"

namespace rysa {

s16 soundf = 1;
s16 vocflag = 1;
s16 musicflag = 1;
char* textmsg = nullptr;
s16 textmsglen = 0;
const pc::FarWordPtr myclock{0x40, 0x6C};

s32 vocposn[vcl::kSamples];
s16 voclen[vcl::kSamples];
s16 vocrate[vcl::kSamples];
s32 textposn[vcl::kTexts];
s16 textlen[vcl::kTexts];
u8* memvoc = nullptr;
s8 vocnum[vcl::kSamples];
u16 vocused[vcl::kSamples];
u16 vocuse = 0;
s16 oldpri = 0;
int vocfilehandle = -1;
s16 headersize = vcl::kHeaderBytes;
u8* song = nullptr;
std::size_t songlen = 0;
s16 SetDSP = 0;
pc::Isr worxint8 = nullptr;

namespace {

constexpr s16 kVolumeFull = 15;
constexpr int kVocVolume = 127;

bool valid_sample(s16 n) { return n >= 0 && n < vcl::kSamples; }

// Seeks the open library and reads up to count bytes; the number read (0 on failure).
int read_at(s32 position, void* to, u16 count) {
  if (vocfilehandle < 0 || position < 0) return 0;
  if (pc::dos_seek(vocfilehandle, position, pc::kDosSeekSet) != position) return 0;
  return std::max(0, pc::dos_read(vocfilehandle, to, count));
}

void read_header() {
  std::array<u8, vcl::kHeaderBytes> bytes{};
  pc::dos_read(vocfilehandle, bytes.data(), u16(bytes.size()));
  const vcl::Header h = vcl::parse_header(bytes);
  std::copy(h.vocposn.begin(), h.vocposn.end(), vocposn);
  std::copy(h.voclen.begin(), h.voclen.end(), voclen);
  std::copy(h.vocrate.begin(), h.vocrate.end(), vocrate);
  std::copy(h.textposn.begin(), h.textposn.end(), textposn);
  std::copy(h.textlen.begin(), h.textlen.end(), textlen);
}

u8* slot(int k) { return memvoc + k * kSlotBytes; }

}  // namespace

void snd_init(const char* name) {
  clockrate = 0;
  clockcount = 0;
  textmsg = nullptr;
  for (int n = 0; n < vcl::kSamples; ++n) {
    vocposn[n] = -1;
    voclen[n] = 0;
    vocrate[n] = 0;
    vocnum[n] = -1;
    vocused[n] = 0;
  }
  std::fill(std::begin(textposn), std::end(textposn), 0);
  std::fill(std::begin(textlen), std::end(textlen), 0);
  std::fill(std::begin(soundmac), std::end(soundmac), nullptr);
  std::fill(std::begin(soundmaclen), std::end(soundmaclen), 0);
  vocuse = 0;
  oldpri = 0;
  SetDSP = 0;

  pc::StartWorx();
  worxint8 = pc::getvect(8);
  pc::setvect(8, &WorxBugInt8);

  if (musicflag) musicflag = s16(pc::AdlibDetect() != 0);
  // Digital sound needs the FM chip to have answered.
  if (!musicflag) vocflag = 0;

  if (name == nullptr || name[0] == 0) {
    vocflag = 0;
    return;
  }
  vocfilehandle = pc::dos_open(name, pc::kDosRead);
  if (vocfilehandle < 0) {
    vocfilehandle = -1;
    vocflag = 0;
    return;
  }
  read_header();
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
  std::copy(vcl::vochdr.begin(), vcl::vochdr.end(), block);
  const int got = read_at(vocposn[n], block + vcl::kVocHeaderBytes, length);
  // A library cut short plays what it holds.
  block[27] = u8(got);
  block[28] = u8(got >> 8);
  block[30] = vcl::kTimeConstant;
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
  if (sound >= 0 && sound < vcl::kSequences && soundmac[sound] != nullptr && freq != nullptr &&
      dur != nullptr)
    soundadd(priority, std::span<const u8>(soundmac[sound], soundmaclen[sound]));
}

void text_get(s16 n) {
  textmsg = nullptr;
  // Text numbers outside the table name no text.
  if (n < 0 || n >= vcl::kTexts || textlen[n] <= 0) return;
  textmsglen = textlen[n];
  textmsg = static_cast<char*>(pc::dos_alloc(u32(textmsglen)));
  if (textmsg == nullptr) return;
  if (read_at(textposn[n], textmsg, u16(textmsglen)) != textmsglen) {
    pc::dos_free(textmsg);
    textmsg = nullptr;
  }
}

void snd_exit() {
  timerset(0, 2, 0);
  speaker_off();
  release_speaker_effects();
  pc::dos_free(memvoc);
  memvoc = nullptr;
  if (vocfilehandle >= 0) pc::dos_close(vocfilehandle);
  vocfilehandle = -1;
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
