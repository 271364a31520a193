// A DOS program for the window's input test: its keyboard handler keeps every byte the
// keyboard controller sends (port 60h, then on to the BIOS); when Escape is read through
// interrupt 16h it writes them, in hex, to KEYS.TXT and ends.
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_main.h"
#include "pc/api.h"
#include "pc/dos.h"

namespace {

std::vector<pc::u8> g_bytes;
pc::Isr g_bios_int9 = nullptr;

void keep_int9() {
  g_bytes.push_back(pc::inportb(0x60));
  g_bios_int9();
}

int keylog_main(int, char**) {
  g_bios_int9 = pc::getvect(9);
  pc::setvect(9, &keep_int9);
  for (;;) {
    pc::Regs r;
    r.set_ah(0x00);
    pc::int86(0x16, r);
    if (r.al() == 27) break;
  }
  pc::setvect(9, g_bios_int9);
  std::string text;
  for (pc::u8 b : g_bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", b);
    text += hex;
  }
  const int handle = pc::dos_create("KEYS.TXT");
  if (handle < 0) return 1;
  pc::dos_write(handle, text.data(), pc::u16(text.size()));
  pc::dos_close(handle);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return host_main(argc, argv, keylog_main); }
