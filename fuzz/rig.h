// The bench a fuzz target runs its inputs on: one emulated machine on a drive folder of its
// own, holding copies of the build's drive files. The machine is built once; after an input that
// ended the program it is reset and brought back to the target's starting state (its set-up).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "pc/types.h"
#include "pc/machine.h"

namespace rysa::fuzz {

using pc::u8;
using Bytes = std::span<const u8>;

// Drive folder of this process: created on first use, removed at exit.
const std::filesystem::path& drive();
pc::Machine& machine();

// Files of the drive, by DOS name (the drive's root).
void put_file(std::string_view name, Bytes bytes);
std::vector<u8> file_bytes(std::string_view name);
void remove_file(std::string_view name);
// Removes what was made in the drive since it was set up (files, folders, links), so that it
// stays small and each input starts from the same drive.
void remove_files_made();

// Every path beside the drive (under its parent folder, the drive aside), with the bytes of the
// files: what no name in the drive may change.
std::string outside_state();

// Every DOS memory block held now.
std::set<const void*> blocks_held();
// Open DOS file handles (the five standard ones not counted).
int files_open();

// A finding: prints what was found and aborts, so that the fuzzer keeps the input.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// One target: `setup` brings a fresh machine to the state every input starts from; `input`
// runs one input. An input may end the program (the game's error exit): the machine is then
// reset and set up again before the next input.
class Rig {
 public:
  Rig(std::function<void()> setup, std::function<void(Bytes)> input);
  void run(const std::uint8_t* data, std::size_t size);
  // Inputs that ended the program so far.
  std::uint64_t exits() const { return exits_; }

 private:
  std::function<void()> setup_;
  std::function<void(Bytes)> input_;
  std::unique_ptr<pc::Machine> machine_;
  bool fresh_ = false;  // the machine is new or reset: set-up is due
  std::uint64_t exits_ = 0;
};

// Blocks of a machine gone are nobody's: the game's pointers to them are cleared.
void forget_blocks();

// Checks that every DOS block held belongs to exactly one owner of the game's tables (a shape
// table, a tile name, an object's text, the macro buffer, the fetched text, the song playing)
// and that every owner's block is held.
void check_blocks_owned();

// The sound started as the program starts it, with the card looked for when `card` is set
// (else neither digital sound nor music), from `library` (nullptr: none).
void start_sound(bool card, const char* library);
// The sound ended as the program ends it; nothing may be held after.
void stop_sound();

// The game's screen and windows as the start-up leaves them: the video mode set, the game
// window laid out (not drawn), the shape file opened and its first tables loaded.
void start_screen(u8 mode, const char* shapefile);
// start_screen in VGA with the tile and kind tables read, an empty board and object table.
void start_world(const char* shapefile);
// The video mode an input runs in: its length modulo 3 picks CGA, EGA or VGA, so a file's bytes
// stay as they are and one byte more or less moves it to another mode.
u8 mode_of(Bytes bytes);
// start_screen in another mode, after the screen and its shape tables are put away; nothing
// when the screen is in that mode already.
void screen_in_mode(u8 mode, const char* shapefile);

}  // namespace rysa::fuzz
