/*
 * Brings the game's globals to a known starting state for a target and checks them against the DOS
 * blocks held. start_world builds on start_screen, and screen_in_mode tears the screen down and
 * calls start_screen again.
 */
#include "fuzz/rig.h"

#include <cstdio>

#include "fuzz/song.h"
#include "game/config.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/shm.h"
#include "game/sound.h"
#include "game/win.h"
#include "shell/verdan.h"
#include "world/rinfo.h"
#include "world/rman.h"

namespace rysa::fuzz {

void forget_blocks() {
  // Every slot is cleared, beyond numobjs too, and nothing is freed.
  for (objtype& o : objs) o.text = nullptr;
  textmsg = nullptr;
  forget_song_block();
}

void check_blocks_owned() {
  const std::set<const void*> held = blocks_held();
  std::set<const void*> owned;
  auto own = [&](const void* p, const char* what) {
    if (!held.contains(p)) fail(what);
    if (!owned.insert(p).second) fail("a block has two owners");
  };
  for (int t = 0; t < kShapeTables; ++t)
    if (shm_tbladdr[t] != nullptr && shm_tbladdr[t] != LOST) own(shm_tbladdr[t], "a shape table is not held");
  // Tile names are blocks, or all one shared empty name.
  const void* shared = nullptr;
  for (const infotype& rec : info) {
    if (held.contains(rec.name)) {
      // The block is known to be held here, so own() can only fail on a second owner.
      own(rec.name, "");
    } else if (shared == nullptr) {
      // The first name that is no block sets the shared pointer; a later one with another address
      // fails, even if its text is equal.
      shared = rec.name;
    } else if (rec.name != shared) {
      fail("a tile name is not held");
    }
  }
  // The second bound keeps a wrong numobjs from reading past the table.
  for (s16 o = 0; o < numobjs && o < OBJ_TABLE; ++o)
    if (objs[o].text != nullptr) own(objs[o].text, "an object's text is not held");
  if (macptr != nullptr) own(macptr, "the macro buffer is not held");
  if (textmsg != nullptr) own(textmsg, "the fetched text is not held");
  if (song_block() != nullptr) own(song_block(), "the song is not held");
  // own() admits only held blocks, so a difference here means a leaked one.
  if (owned != held) fail("a block is held that nothing owns");
}

void start_sound(bool card, const char* library) {
  nosnd = 0;
  soundf = 1;
  vocflag = musicflag = s16(card);
  snd_init(library);
  snd_do();
}

void stop_sound() {
  snd_exit();
  check(blocks_held().empty(), "a block is held after snd_exit");
  check(files_open() == 0, "a file is open after snd_exit");
}

void start_world(const char* shapefile) {
  start_screen(kModeVga, shapefile);
  initinfo();
  initobjinfo();
  initboard();
  initobjs();
}

u8 mode_of(Bytes bytes) {
  constexpr u8 kModes[] = {kModeCga, kModeEga, kModeVga};
  // Lengths 0 and 3 give CGA, 4 gives EGA, 5 gives VGA.
  return kModes[bytes.size() % 3];
}

void screen_in_mode(u8 mode, const char* shapefile) {
  if (x_ourmode == mode) return;
  // Both exits run while x_ourmode still holds the old mode; start_screen then overwrites it.
  shm_exit();
  gr_exit();
  start_screen(mode, shapefile);
}

void start_screen(u8 mode, const char* shapefile) {
  x_ourmode = mode;
  default_vgapal(vgapal);
  gr_init();
  shm_init(shapefile);
  for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 14}) shm_want[t] = 1;
  shm_do();
  layout_windows();
  std::snprintf(tempname, sizeof tempname, "temp");
}

}  // namespace rysa::fuzz
