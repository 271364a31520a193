// The block of the song loaded for play, in the sound build a program is linked with.
#pragma once

namespace rysa::fuzz {

// The song's block, or nullptr when none is loaded.
const void* song_block();
// Stops the song and frees its block.
void release_song_block();
// Drops the pointer to a block of a machine gone.
void forget_song_block();

}  // namespace rysa::fuzz
