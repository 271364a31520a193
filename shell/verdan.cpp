// Start-up, shut-down, the fatal-error exit and the screen transitions.
#include "shell/verdan.h"

#include <cstring>
#include <initializer_list>

#include "game/build.h"
#include "game/config.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/shm.h"
#include "game/sound.h"
#include "game/uncrunch.h"
#include "game/win.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/program.h"
#include "shell/rvol.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_menu.h"
#include "shell/verdan_panels.h"
#include "world/rinfo.h"
#include "world/robj.h"
#include "world/rman.h"

namespace rysa {

// Holds path, at most 63 characters, plus "temp" and the terminator.
char tempname[80];
wintype ourwin;
// This and the next two point into ourwin and are null until layout_windows has run.
vptype* gamevp;
vptype* cmdvp;
vptype* statvp;
vptype botvp;
s16 scrnxs, scrnys;
wintype levelwin;
s16 designflag;
// The palette as it stood before the wait screen; main puts it back before the game window
// appears.
u8 oldvgapal[256][3];

namespace {

// Segment of the PC's colour text-mode screen memory, where the title and exit pictures are
// unpacked.
constexpr u16 kColorTextSeg = 0xB800;
constexpr s16 kFont1 = 1;
constexpr s16 kFont2 = 2;
constexpr s16 kSoundFadeIn = 22;
constexpr s16 kSoundFadeOut = 21;

bool sound_blaster_build() { return build.kind == BuildKind::SoundBlaster; }

// The keyboard handler and the sound go in the build's order.
void stop_controls_and_sound() {
  if (sound_blaster_build()) {
    snd_exit();
    gc_exit();
  } else {
    gc_exit();
    snd_exit();
  }
}

void clear_text_screen() {
  pc::con_window(1, 1, 80, 25);
  pc::con_textcolor(15);
  pc::con_textbackground(0);
  pc::con_clrscr();
}

void show_title_screen() {
  pc::con_clrscr();
  uncrunch(RYSAB, kColorTextSeg, 0, b_len);
  // The console window stays set to this box after the return, so later console output lands
  // inside the picture until clear_text_screen restores the full 80 by 25.
  pc::con_window(11, 7, 70, 16);
  pc::con_gotoxy(1, 1);
  pc::con_textcolor(15);
  pc::con_textbackground(1);
  pc::con_clrscr();
}

void show_exit_screen() {
  clear_text_screen();
  // A length of 0 means the volume has no exit picture, and the screen is just left blank.
  if (e_len != 0) {
    uncrunch(RYSAE, kColorTextSeg, 0, e_len);
    pc::con_gotoxy(1, 24);
  }
}

void want_tables(std::initializer_list<int> tables) {
  for (int t : tables) shm_want[t] = 1;
}

void show_game_window() {
  if (xdemoflag != 0) {
    setpagemode(0);
    clearvp(&mainvp);
    setpagemode(1);
    clearvp(&mainvp);
    dodemo();
  } else {
    // main has already faded the screen out, so the window is drawn and flipped into view in the
    // dark, and fin then reveals it complete. The game lasts until rmenu returns.
    setpagemode(1);
    drawgamewin();
    pageflip();
    setpagemode(0);
    fin();
    rmenu();
  }
}

}  // namespace

// The game window with its panels and the bottom line; the level window, which is wider with
// a face picture (VGA only), its face pane spanning the whole text height.
void layout_windows() {
  defwin(&ourwin, 0, 0, 19, 10, 4, 5, 1);
  gamevp = &ourwin.inner;
  cmdvp = &ourwin.upper;
  statvp = &ourwin.lower;
  // The bottom line takes the last 12 of the 200 pixel rows: 188 + 12 = 200.
  botvp = {.x = 0, .y = 188, .width = 320, .height = 12, .originx = 0, .originy = 0};
  scrnxs = 15;
  scrnys = 11;
  if (facetable != 0 && x_ourmode == kModeVga) {
    defwin(&levelwin, 12, 48, 11, 4, 4, 0, 0);
    levelwin.upper.y = levelwin.inner.y;
    levelwin.upper.height = levelwin.inner.height;
  } else {
    defwin(&levelwin, 13, 48, 8, 4, 0, 0, 0);
  }
}

int main(int argc, char** argv) {
  // Must come first, since it fills path, which is used as a bare prefix: "C:\GAME\" gives
  // "C:\GAME\temp", and no separator is added here.
  cfg_getpath(argc, argv);
  std::strcpy(tempname, path);
  std::strcat(tempname, "temp");
  loadcfg();
  show_title_screen();
  cfg_init(argc, argv);
  snd_init(xvocfile);
  gc_init();
  if (!doconfig()) {
    // Escape in the set-up dialog: no video mode was set and no configuration is written.
    gc_exit();
    if (!sound_blaster_build()) snd_exit();
    show_exit_screen();
    return 0;
  }

  gr_init();
  clrpal();
  // Reached only once the set-up has been accepted, so Escape there leaves the stored
  // configuration alone.
  savecfg();
  shm_init(xshafile);
  // These tables are loaded before the wait screen is drawn; the larger second set is loaded while
  // it is showing.
  want_tables({1, 2, 7});
  shm_do();
  fontcolor(&mainvp, 9, 0);
  std::memcpy(oldvgapal, vgapal, sizeof oldvgapal);
  pleasewait();
  snd_do();
  sb_playtune(xintrosong);
  want_tables({3, 4, 5, 6, 8, 14});
  shm_do();
  fout();
  // Done after fout, while the screen is dark, so the next fade-in starts from the saved colours.
  std::memcpy(vgapal, oldvgapal, sizeof vgapal);
  // Needed before show_game_window, because the viewport pointers are set here.
  layout_windows();
  initinfo();
  initobjinfo();
  inithints();
  initboard();
  initobjs();
  show_game_window();

  fout();
  undrawwin(&ourwin);
  shm_exit();
  gr_exit();
  stop_controls_and_sound();
  show_exit_screen();
  return 0;
}

// Does not return: it ends the program with status 1. Graphics are closed first so that the
// message appears on the text screen. Code 9 selects the advice on memory; other codes get the
// general line.
void rexit(s16 code) {
  shm_exit();
  gr_exit();
  stop_controls_and_sound();
  clear_text_screen();
  pc::con_gotoxy(1, 5);
  if (sound_blaster_build()) {
    pc::con_printf(" Yikes, this game is goofed!  Please report this code:  <%d>\r\n\r\n", code);
  } else {
    pc::con_printf(" Yikes!  An error has occured.  Please report this code:  %d-%lu\r\n\r\n", code,
                   static_cast<unsigned long>(pc::dos_free_memory()));
  }
  pc::con_puts(erroraddr);
  pc::con_puts("\r\n\r\n");
  if (code == 9) {
    pc::con_puts("   Problem: You don't have enough free RAM to run this game properly.\r\n");
    pc::con_puts(" Solutions: Boot from a blank floppy disk\r\n");
    pc::con_puts("            Run this game without any TSR's in memory\r\n");
    pc::con_puts("            Buy more memory (640K is required)\r\n");
    if (vocflag)
      pc::con_puts("            Turn off the digital Sound Blaster effects -- they eat up RAM\r\n");
  } else {
    pc::con_puts(" The problem may be due to not enough free RAM or disk space.");
  }
  pc::program_exit(1);
}

void fin() {
  // The sound is started before the fade so that the two run together; fout does the same.
  snd_play(1, kSoundFadeIn);
  fadein();
}

void fout() {
  snd_play(1, kSoundFadeOut);
  fadeout();
}

void pleasewait() {
  // The palette is blanked first, so the page is drawn and flipped unseen and the final fadein
  // brings it up whole.
  clrpal();
  setpagemode(1);
  wintype w;
  defwin(&w, 6, 56, 11, 3, 0, 0, 2);
  drawwin(&w);
  vptype* in = &w.inner;
  fontcolor(in, 15, -1);
  wprint(in, 32, 3, kFont2, "A NEW RELEASE FROM");
  wprint(in, 30, 10, kFont1, v_publisher);
  wprint(in, 48, 32, kFont2, "PRODUCED BY");
  wprint(in, 48, 39, kFont2, v_producer);
  fontcolor(in, 2, -1);
  // Centres the title at 8 pixels a character: 14 characters take 112 pixels, and half of the
  // remaining width goes to the left.
  const s16 title_x = s16((in->width - 8 * s16(std::strlen(v_title))) / 2);
  wprint(in, title_x, 21, kFont1, v_title);
  fontcolor(&mainvp, 1, 0);
  wprint(&mainvp, 64, 160, kFont2, "NOW LOADING, PLEASE WAIT...");
  pageflip();
  setpagemode(0);
  fadein();
}

}  // namespace rysa
