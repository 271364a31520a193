// The song block of the WORX build: loaded by sb_playtune, held while the song plays.
#include "fuzz/song.h"

#include "pc/dos.h"
#include "pc/worx.h"
#include "sound_worx/music.h"

namespace rysa::fuzz {

const void* song_block() { return song; }

void forget_song_block() {
  song = nullptr;
  songlen = 0;
}

void release_song_block() {
  pc::StopSequence();
  pc::dos_free(song);
  forget_song_block();
}

}  // namespace rysa::fuzz
