// Set-up dialog, command-line switches and the configuration record.
#include "game/config.h"

#include <cstring>

#include "game/build.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/program.h"
#include "game/sound.h"
#include "pc/console.h"
#include "pc/dos.h"

namespace rysa {

cfgtype cf;
char path[kPathBytes] = "";
s16 nosnd = 0;

namespace {

constexpr s16 kEnter = 13;
constexpr s16 kEscape = 27;
// Typed at the digital-sound question, shows the free memory; the prompt never mentions it.
constexpr s16 kFreeMemoryKey = 'M';
// Loop passes per tick below which digital sound is never offered.
constexpr s32 kSlowCpu = 4000;

constexpr const char* kSwitchHelp[] = {
    " /NOSB  (No Sound Blaster card)\r\n",
    " /SB    (With a Sound Blaster)\r\n",
    " /NOSND (If all else fails)\r\n",
};

void put16(std::span<u8, kCfgRecordBytes> out, int at, s16 v) {
  out[size_t(at)] = u8(u16(v) & 0xFF);
  out[size_t(at) + 1] = u8(u16(v) >> 8);
}

s16 get16(std::span<const u8, kCfgRecordBytes> in, int at) {
  return s16(u16(in[size_t(at)] | in[size_t(at) + 1] << 8));
}

void upcase(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = char(*s - 'a' + 'A');
}

// Polls until a key is typed and leaves it in `key`, letters upper-cased.
void getkey_upper() {
  getkey();
  if (key >= 'a' && key <= 'z') key = s16(key - 'a' + 'A');
}

// Reads keys until Y, N or Escape: 1 for Y, 0 for N, -1 for Escape. The free-memory key shows
// the free memory when `hidden_key` is set.
int ask_yes_no(bool hidden_key) {
  for (;;) {
    getkey_upper();
    if (key == kEscape) return -1;
    if (key == 'Y') return 1;
    if (key == 'N') return 0;
    if (hidden_key && key == kFreeMemoryKey)
      pc::con_printf("%lu", static_cast<unsigned long>(pc::dos_free_memory()));
  }
}

void wait_any_key() {
  pc::con_puts(" Press any key to continue...");
  getkey();
}

// The saved set-up, checked against the machine. Returns the new value of "ask".
s16 take_saved_setup() {
  x_ourmode = u8(cf.videomode & 0xFF);
  s16 ask = 0;
  joyflag = joypresent();
  if (!joyflag) {
    cf.joystick = 0;
  } else if (cf.joystick) {
    joyxl = cf.joyxl;
    joyxc = cf.joyxc;
    joyxr = cf.joyxr;
    joyyu = cf.joyyu;
    joyyc = cf.joyyc;
    joyyd = cf.joyyd;
    // A stick off centre (or a waiting arrow key) means the set-up no longer holds.
    checkctrl(kMenuMode);
    if (dx1 != 0 || dy1 != 0) ask = 1;
  }
  return ask;
}

// A device not detected, or switched off on the command line, keeps no sound in the record,
// whichever way the dialog goes: its question is skipped and the record would be taken as is.
void drop_missing_sound() {
  if (!musicflag) cf.music = 0;
  if (!vocflag) cf.digital = 0;
}

// The summary of the saved set-up: 1 to keep it, 0 to configure, -1 for Escape.
int confirm_setup() {
  pc::con_clrscr();
  pc::con_puts("\r\n");
  pc::con_puts(" Your configuration:\r\n");
  pc::con_puts(cf.digital ? "    Digital Sound Blaster sound effects ON\r\n"
                          : "    No digitized sound effects\r\n");
  pc::con_puts(cf.music ? "    Sound Blaster musical sound track ON\r\n"
                        : "    No musical sound track\r\n");
  pc::con_puts(cf.joystick ? "    A joystick\r\n" : "    No joystick\r\n");
  if (x_ourmode == kModeCga) {
    pc::con_puts("    CGA graphics (You're missing some\r\n");
    pc::con_puts("    hot 256-color VGA scenery!)\r\n");
  } else if (x_ourmode == kModeEga) {
    pc::con_puts("    16-color EGA graphics\r\n");
  } else {
    pc::con_puts("    256-color VGA graphics\r\n");
  }
  pc::con_puts("\r\n");
  pc::con_puts("  Press ENTER if this is correct\r\n");
  pc::con_puts("      or press 'C' to configure: ");
  for (;;) {
    getkey_upper();
    if (key == kEscape) return -1;
    if (key == kEnter) return 1;
    if (key == 'C') return 0;
  }
}

// The digital-sound question; false for Escape.
bool ask_digital() {
  if (systime < kSlowCpu) {
    pc::con_puts("\r\n\r\n");
    pc::con_puts(" A Sound Blaster card was detected, but your CPU is\r\n");
    pc::con_puts(" too slow to support digitized sound.  Digital sound\r\n");
    pc::con_puts(" is now OFF.\r\n\r\n");
    wait_any_key();
    return true;
  }
  pc::con_puts(" A Sound Blaster card has been detected.\r\n\r\n");
  pc::con_puts(" This game will play high-quality digital sound\r\n");
  pc::con_puts(" through your Sound Blaster if you wish.\r\n\r\n");
  pc::con_puts(" Warning:  There's a teeny chance this will cause\r\n");
  pc::con_puts(" problems if you have less than 640K of RAM, or\r\n");
  pc::con_puts(" if your computer is not totally compatible.\r\n\r\n");
  pc::con_puts(" Do you want digital sound? ");
  const int answer = ask_yes_no(true);
  if (answer < 0) return false;
  cf.digital = s16(answer);
  return true;
}

// The music question; false for Escape.
bool ask_music() {
  pc::con_clrscr();
  pc::con_puts("\r\n\r\n\r\n");
  pc::con_puts(" This game features a Sound Blaster-compatible\r\n");
  pc::con_puts(" musical sound track.\r\n\r\n\r\n");
  pc::con_puts(" Do you want the musical sound track? ");
  const int answer = ask_yes_no(false);
  if (answer < 0) return false;
  cf.music = s16(answer);
  return true;
}

// The controller and graphics questions; false for Escape.
bool ask_controller_and_graphics() {
  pc::con_clrscr();
  pc::con_puts("\r\n");
  if (!gc_config()) return false;
  cf.joystick = joyflag;
  pc::con_clrscr();
  pc::con_puts("\r\n");
  pc::con_puts(" Please tell us about your graphics:\r\n");
  pc::con_puts("     CGA 4-color graphics\r\n");
  pc::con_puts("     EGA 16-color graphics\r\n");
  pc::con_puts("     VGA 256-color graphics\r\n");
  pc::con_puts("\r\n");
  pc::con_puts(" Note: If you have a slow old computer, CGA\r\n");
  pc::con_puts("       graphics are recommended.\r\n");
  return gr_config() != 0;
}

// Every question of the dialog; false for Escape.
bool ask_everything() {
  pc::con_clrscr();
  if (!vocflag && !musicflag) {
    pc::con_puts("\r\n");
    pc::con_puts(" No Sound Blaster-compatible music card has been\r\n");
    pc::con_puts(" detected.\r\n\r\n");
    wait_any_key();
  }
  if (vocflag && !ask_digital()) return false;
  if (musicflag && !ask_music()) return false;
  return ask_controller_and_graphics();
}

// The answers become the record and the globals.
void settle() {
  if (systime < kSlowCpu) {
    vocflag = 0;
    cf.digital = 0;
  }
  cf.askall = 0;
  joyflag = cf.joystick;
  cf.joyxl = joyxl;
  cf.joyxc = joyxc;
  cf.joyxr = joyxr;
  cf.joyyu = joyyu;
  cf.joyyc = joyyc;
  cf.joyyd = joyyd;
  cf.videomode = x_ourmode;
  vocflag = cf.digital;
  musicflag = cf.music;
}

}  // namespace

void cfg_to_bytes(const cfgtype& c, std::span<u8, kCfgRecordBytes> out) {
  const s16 fields[] = {c.askall, c.joystick, c.joyxl,     c.joyxc, c.joyxr,  c.joyyu,
                        c.joyyc,  c.joyyd,    c.videomode, c.music, c.digital};
  for (int i = 0; i < 11; ++i) put16(out, 2 * i, fields[i]);
}

cfgtype cfg_from_bytes(std::span<const u8, kCfgRecordBytes> in) {
  cfgtype c;
  c.askall = get16(in, 0);
  c.joystick = get16(in, 2);
  c.joyxl = get16(in, 4);
  c.joyxc = get16(in, 6);
  c.joyxr = get16(in, 8);
  c.joyyu = get16(in, 10);
  c.joyyc = get16(in, 12);
  c.joyyd = get16(in, 14);
  c.videomode = get16(in, 16);
  c.music = get16(in, 18);
  c.digital = get16(in, 20);
  return c;
}

void cfg_getpath(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    upcase(argv[i]);
    if (argv[i][0] == '/' && argv[i][1] == 'P' && std::strlen(argv[i] + 2) < sizeof path)
      std::strcpy(path, argv[i] + 2);
  }
}

void cfg_init(int argc, char** argv) {
  pc::con_clrscr();
  pc::con_puts("\r\n\r\nDetecting your hardward...\r\n");
  pc::con_puts("\r\nIf your system locks, reboot and type:\r\n");
  for (const char* help : kSwitchHelp) pc::con_printf("   %s%s", pgmname, help);
  if (build.cardswitch != nullptr) build.cardswitch(false);
  readspeed();
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "/TEST") == 0) {
      pc::con_printf("%ld", static_cast<long>(systime));
      getkey();
    } else if (std::strcmp(arg, "/NOSB") == 0) {
      vocflag = 0;
      musicflag = 0;
    } else if (std::strcmp(arg, "/NOSND") == 0) {
      vocflag = 0;
      musicflag = 0;
      nosnd = 1;
    } else if (std::strcmp(arg, "/SB") == 0 && build.cardswitch != nullptr) {
      build.cardswitch(true);
    }
    // "/DEMO" changes nothing.
  }
}

s16 doconfig() {
  drop_missing_sound();
  s16 ask = cf.askall;
  if (ask == 0) ask = take_saved_setup();
  if (ask == 0) {
    const int answer = confirm_setup();
    if (answer < 0) return 0;
    if (answer == 0) ask = 1;
  }
  if (ask != 0 && !ask_everything()) return 0;
  settle();
  return 1;
}

}  // namespace rysa
