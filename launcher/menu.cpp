// The volume menu and the chain batch file.
#include "launcher/menu.h"

#include <cstdlib>
#include <string_view>

#include "game/copyfile.h"
#include "game/uncrunch.h"
#include "launcher/catalog.h"
#include "launcher/pages.h"
#include "launcher/screen.h"
#include "pc/api.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/program.h"

namespace rysa {

std::array<std::string, 6> filenames;
s16 choice = 1;
u8 vgaflag = 0;
std::array<u8, 768> basepal{};
std::array<u8, 768> workpal{};

namespace {

constexpr u16 kDacWriteIndex = 0x3C8;
constexpr u16 kDacData = 0x3C9;
constexpr u16 kInputStatus = 0x3DA;
constexpr u8 kRetrace = 0x08;
constexpr int kFadeFrames = 96;
// Run-time error number of a write that did not take all its bytes.
constexpr int kDiskWriteError = 101;

bool text_mode(int mode) { return (mode >= 0 && mode <= 3) || mode == pc::kMono; }

// The report goes on a text screen: after the picture menu the display is in mode 13h and
// faded to black, where text memory is not shown.
[[noreturn]] void runtime_error(int code) {
  if (!text_mode(pc::con_screen_mode())) pc::con_textmode(pc::kColor80);
  pc::con_printf("Runtime error %d\r\n", code);
  pc::program_exit(code);
}

void sweep(int from, int to) {
  const int step = from <= to ? 1 : -1;
  for (int i = from;; i += step) {
    const int r = pc::con_random(2000);
    pc::con_sound(unsigned(r + 2000 - 20 * i));
    pc::con_delay(1);
    if (i == to) break;
  }
  pc::con_nosound();
}

void click() {
  pc::con_sound(5000);
  pc::con_delay(1);
  pc::con_sound(10000);
  pc::con_delay(1);
  pc::con_nosound();
}

void show_picture() {
  workpal.fill(0);
  pc::Regs r;
  r.ax = 0x0013;
  pc::int86(0x10, r);
  uploadpal();
  for (std::size_t i = 0; i < menupicture.size(); ++i) {
    pc::pokeb(0xA000, u16(i), menupicture[i]);
  }
  picmenu();
}

void text_menu() {
  pc::con_textmode(pc::kColor80);
  hidecursor();
  uncrunch(menutext.data, screenptr.seg, screenptr.off, menutext.length);
  choice = -1;
  while (choice < 0) {
    const int key = pc::con_getch();
    if (key >= '1' && key <= '4') {
      choice = s16(key - '0');
    } else if (key == 27) {
      choice = 0;
    }
  }
}

// Writes the text whole: 0, or the DOS error number of a failed write, or the run time's
// disk-write error for a short one.
int write_all(int handle, std::string_view text) {
  const int written = pc::dos_write(handle, text.data(), u16(text.size()));
  if (written < 0) return -written;
  if (written != int(text.size())) return kDiskWriteError;
  return 0;
}

}  // namespace

void menu_init() {
  isvga();
  for (auto& name : filenames) name.clear();
}

void isvga() {
  pc::Regs r;
  r.ax = 0x1A00;
  r.bx = 0;
  pc::int86(0x10, r);
  vgaflag = (r.bl() == 7 || r.bl() == 8) ? 1 : 0;
}

s16 menuloop() {
  pc::con_clrscr();
  choice = 1;
  basepal = menupalette;
  for (;;) {
    if (vgaflag) {
      show_picture();
    } else {
      text_menu();
    }
    sweepdown();
    exithook();
    if (choice != 4) break;
    browse();
    sweepup();
  }
  writebatch(choice);
  pc::con_textmode(pc::kColor80);
  showcursor();
  return choice;
}

void menu_colours(int frame, int selected, std::array<u8, 768>& out) {
  out = basepal;
  for (int j = 1; j <= 4; ++j) {
    for (int k = 32 * j * 3; k < (32 * j + 32) * 3; ++k) {
      const int base = basepal[std::size_t(k)];
      if (j != selected) {
        out[std::size_t(k)] = u8(base * 5 / 8);
      } else {
        const int f = 24 + std::abs(frame % 16 - 8);
        out[std::size_t(k)] = u8(base * f / 32);
      }
    }
    if (j == selected) {
      for (int c = 0; c < 3; ++c) out[std::size_t((32 * j + 1) * 3 + c)] = 63;
    }
  }
  if (frame >= kFadeFrames) return;
  for (int colour = 0; colour < 256; ++colour) {
    int num = 32, den = 32;  // no fade
    if (colour == 3 || colour == 11 || (colour >= 160 && colour <= 173)) {
      num = frame < 32 ? frame : 32;
    } else if (colour < 32) {
      num = frame < 64 ? 0 : frame - 64;
    } else if (colour < 160) {
      num = frame < 32 ? 0 : frame < 64 ? frame - 32 : 32;
    }
    for (int c = 0; c < 3; ++c) {
      u8& v = out[std::size_t(colour * 3 + c)];
      v = u8(v * num / den);
    }
  }
}

void picmenu() {
  int frame = 0;
  s16 last = choice;
  bool done = false;
  for (;;) {
    menu_colours(frame, choice, workpal);
    uploadpal();
    ++frame;
    if (pc::con_kbhit()) {
      int key = pc::con_getch();
      if (key == 0) key = pc::con_getch();
      switch (key) {
        case 0x48: case 0x49: case 0x4B:
          if (choice > 1) --choice;
          break;
        case 0x4D: case 0x50: case 0x51:
          if (choice < 4) ++choice;
          break;
        case '1': case '2': case '3': case '4':
          choice = s16(key - '0');
          break;
        case 27:
          choice = 0;
          done = true;
          break;
        case '\r': case ' ':
          done = true;
          break;
        default:
          break;
      }
      if (choice != last) {
        last = choice;
        click();
      }
      if (done) return;
    }
  }
}

void uploadpal() {
  pc::outportb(kDacWriteIndex, 0);
  for (std::size_t chunk = 0; chunk < 3; ++chunk) {
    while (!(pc::inportb(kInputStatus) & kRetrace)) {
    }
    for (std::size_t i = chunk * 256; i < chunk * 256 + 256; ++i) {
      pc::outportb(kDacData, workpal[i]);
    }
  }
}

void sweepdown() { sweep(1, 100); }
void sweepup() { sweep(50, 1); }

void fadeaway() {
  if (!vgaflag) return;
  const std::array<u8, 768> shown = workpal;
  for (int v = 16; v >= 0; --v) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      workpal[i] = u8(63 - (63 - shown[i]) * v / 16);
    }
    uploadpal();
  }
  for (int v = 15; v >= 0; --v) {
    workpal.fill(u8(4 * v));
    uploadpal();
  }
}

void writebatch(int a) {
  // Written into a side file made new, so that no other program writes it too, and put in
  // place of the old file when whole: a stop at any moment leaves the one or the other.
  SideFile file;
  if (!opensidefile(file, filenames[5].c_str())) runtime_error(-file.error);
  int error = 0;
  if (a >= 1 && a <= 3) {
    const std::string params = " %1 %2 %3\r\n";
    error = write_all(file.handle, filenames[std::size_t(a)] + params);
    if (error == 0) error = write_all(file.handle, filenames[4] + params);
  }
  PlaceFault fault;
  if (error == 0 && !placesidefiles(std::span(&file, 1), &fault)) error = -fault.error;
  if (error != 0) {
    // Not put in place (a folder or a link under the name, a full disk): the side file goes.
    dropsidefiles(std::span(&file, 1));
    runtime_error(error);
  }
}

}  // namespace rysa
