// The song block of the Sound Blaster build: loaded by sb_playtune, held while the song plays.
#include "fuzz/song.h"

#include "pc/dos.h"
#include "pc/sbkit.h"
#include "sound_sb/s.h"

namespace rysa::fuzz {

const void* song_block() { return music_buffer; }

void release_song_block() {
  pc::sbfm_stop_music();
  pc::dos_free(music_buffer);
  music_buffer = nullptr;
  music_length = 0;
}

void forget_song_block() {
  music_buffer = nullptr;
  music_length = 0;
}

}  // namespace rysa::fuzz
