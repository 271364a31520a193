// Sound interface on the Sound Blaster kit: every sample loaded at start and played by the
// game's own timer routine through the DSP's direct output, speaker effects without digital
// sound, and songs by the kit's FM music driver.
#include "sound_sb/s.h"

#include <algorithm>

#include "game/config.h"
#include "game/sound.h"
#include "pc/api.h"
#include "pc/cmf.h"
#include "pc/dos.h"
#include "pc/sbkit.h"

namespace rysa {

u8* vocptr[vcl::kSamples];
const u8* xvocptr = nullptr;
s16 xvoclen = 0;
s16 vocpri = 0;
u8* music_buffer = nullptr;
u16 music_length = 0;

namespace {

constexpr u32 kTimerInputHz = 1193180;
constexpr u16 kSongReadLimit = 32768;
constexpr u8 kDspSpeakerOn = 0xD1;

// Card detection. The flags are kept 0 or 1 (not the card's bits), as the rest of the program
// tests and stores them.
void detect_card() {
  const bool sb_given = pc::ct_io_addx != 0 && pc::ct_int_num != 0;
  int found = sb_given ? pc::ct_scan_card() : 0;
  if (sb_given && (found & (pc::kCardFm | pc::kCardDsp)) != 0) {
    musicflag = s16((found & pc::kCardFm) != 0);
    vocflag = s16((found & pc::kCardDsp) != 0);
    return;
  }
  vocflag = musicflag = 0;
  found = pc::ct_scan_card();
  // Without "/SB" a card that reports only a DSP gets nothing (deliberate).
  if ((found & (pc::kCardCms | pc::kCardFm)) != 0) {
    musicflag = s16((found & pc::kCardFm) != 0);
    vocflag = s16((found & pc::kCardDsp) != 0);
  }
}

void start_fm_driver() {
  pc::disable();
  pc::setvect(8, &bogus_intr);
  if (pc::sbfm_init() == 0) {
    musicflag = 0;
  } else {
    music8int = pc::getvect(8);
  }
  pc::setvect(8, timer8int);
  pc::enable();
}

void load_samples() {
  for (int n = 0; n < vcl::kSamples; ++n) {
    if (voclen[n] <= 0) continue;
    vocptr[n] = static_cast<u8*>(pc::dos_alloc(u32(voclen[n])));
    if (vocptr[n] == nullptr) continue;
    const int got = read_at(vocposn[n], vocptr[n], u16(voclen[n]));
    if (got <= 0) {
      pc::dos_free(vocptr[n]);
      vocptr[n] = nullptr;
    } else {
      // A library cut short plays what it holds.
      voclen[n] = s16(got);
    }
  }
}

void release_song() {
  pc::dos_free(music_buffer);
  music_buffer = nullptr;
  music_length = 0;
}

// The song's header and music data as the driver will read them, or nothing for a damaged file.
std::optional<pc::CmfHeader> song_header() {
  const std::span<const u8> image(music_buffer, music_length);
  const std::optional<pc::CmfHeader> h = pc::cmf_header(image);
  if (!h || !pc::cmf_events(image.subspan(h->music_offset))) return std::nullopt;
  return h;
}

}  // namespace

void snd_init(const char* name) {
  textmsg = nullptr;
  clear_library();
  std::fill(std::begin(vocptr), std::end(vocptr), nullptr);

  if (vocflag == 1 && musicflag == 1) detect_card();
  open_library(name);
}

void snd_do() {
  speaker_off();
  timer8int = pc::getvect(8);
  music8int = &bogus_intr;
  if (nosnd) {
    xclockrate = 0;
  } else if (vocflag) {
    pc::outportb(u16(pc::ct_io_addx + 0x0C), kDspSpeakerOn);
    xclockrate = kDigitalRate;
    countmax = kDigitalSteps;
  } else {
    xclockrate = kSpeakerRate;
    countmax = kSpeakerSteps;
  }
  if (musicflag) start_fm_driver();
  if (vocflag)
    load_samples();
  else
    load_speaker_effects();

  if (xclockrate == 0) {
    sampf = 0;
    xclockrate = 1;
    soundoff = 1;
    return;
  }
  xclockval = u16(65536 / xclockrate);
  xtickrate = u16(xclockval * countmax);
  countdown = countmax;
  pc::setvect(8, &digi_intr);
  soundoff = 0;
  sampf = 1;
  timerset(0, 2, xclockval);
}

void snd_play(s16 priority, s16 sound) {
  if (vocflag) {
    // Sound numbers outside the table (board data, the sound test) name no sample: the alias
    // is looked up only within it.
    if (valid_sample(sound) && mirrortab[sound] != 0) sound = mirrortab[sound];
    if (xvoclen != 0 && priority < vocpri) return;
    if (!valid_sample(sound) || vocptr[sound] == nullptr || soundf == 0) return;
    pc::disable();
    xvocptr = vocptr[sound];
    xvoclen = voclen[sound];
    pc::enable();
    vocpri = priority;
    return;
  }
  speaker_play(priority, sound);
}

void snd_exit() {
  timerset(0, 2, 0);
  speaker_off();
  pc::disable();
  xvoclen = 0;
  xvocptr = nullptr;
  pc::enable();
  release_speaker_effects();
  for (u8*& p : vocptr) {
    pc::dos_free(p);
    p = nullptr;
  }
  close_library();
  // Only a driver that snd_do started is ended (snd_exit may come first, from the error exit).
  if (musicflag && music8int != nullptr && music8int != &bogus_intr) pc::sbfm_terminate();
  music8int = nullptr;
  release_song();
  if (timer8int != nullptr) pc::setvect(8, timer8int);
  timer8int = nullptr;
  sampf = 0;
  timerset(0, 2, 0);
}

s16 load_file(const char* name) {
  if (music_buffer != nullptr) {
    pc::sbfm_stop_music();
    release_song();
  }
  const int h = pc::dos_open(name, pc::kDosRead);
  if (h < 0) return 0;
  const s32 length = pc::dos_file_length(h);
  // Only the first 32768 bytes of a longer file are read; an empty file is no song.
  const u16 want = u16(std::clamp<s32>(length, 0, kSongReadLimit));
  music_buffer = want > 0 ? static_cast<u8*>(pc::dos_alloc(want)) : nullptr;
  if (music_buffer == nullptr) {
    pc::dos_close(h);
    return 0;
  }
  const int got = pc::dos_read(h, music_buffer, want);
  pc::dos_close(h);
  music_length = u16(std::max(0, got));
  // A failed read, and a file the driver cannot play, leave no song behind: sb_update would
  // otherwise start it again on every pass.
  if (got <= 0 || !song_header()) {
    release_song();
    return 0;
  }
  return 1;
}

void playbuffer() {
  const std::optional<pc::CmfHeader> h = song_header();
  if (!h) return;
  const std::span<const u8> image(music_buffer, music_length);
  pc::sbfm_reset();
  const u16 t = u16(kTimerInputHz / h->ticks_per_second);
  musicval = vocflag ? t : u16(t - t / 4);
  musiccount = 0;
  pc::sbfm_instrument(image.subspan(h->instrument_offset, h->instrument_count * pc::kCmfInstrumentBytes),
                      image[0x24]);
  pc::sbfm_play_music(image.subspan(h->music_offset));
  pc::enable();
  timerset(0, 2, xclockval);
}

void sb_playtune(const char* name) {
  if (musicflag && load_file(name) == 1) playbuffer();
}

void sb_update() {
  if (musicflag && pc::ct_music_status == 0 && music_buffer != nullptr) playbuffer();
}

s16 sb_playing() {
  if (!musicflag) return 1;
  return pc::ct_music_status != 0 ? 1 : 0;
}

}  // namespace rysa
