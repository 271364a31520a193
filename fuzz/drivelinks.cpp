// Links, pipes and folders under the names the programs write and read. The input gives each
// name of a list what is put there (nothing, a file, a link to the file or the folder outside
// the drive, a hard link to the file outside, a pipe, a folder), then the order of the
// programs' file operations. Nothing outside the drive may change, no call may wait on a pipe,
// and no handle may stay open.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/target.h"
#include "game/copyfile.h"
#include "game/config.h"
#include "game/gr.h"
#include "game/macro.h"
#include "pc/dos.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNames[] = {"rysa1.cfg", "rysa1.$$$", "rysa1.$$0",  "temp",        "temp.$$$",
                                  "ry1save.0", "ry1save.$$$", "ry1savem.0", "ry1savem.$$$", "temp.mac",
                                  "screen0.RAW", "screen0.MAP", "prn.out",  "rvfileb.bat", "rvfileb.$$$"};
constexpr int kMaxOperations = 12;

std::string expected_outside;

void setup() {
  start_world(xshafile);
  path[0] = 0;
  if (expected_outside.empty()) expected_outside = outside_state();
}

void place(const char* name, u8 what, Bytes bytes) {
  const fs::path at = drive() / name;
  const fs::path outside = drive().parent_path() / "outside";
  std::error_code ec;
  fs::remove_all(at, ec);  // left by an input that ended the program
  switch (what % 8) {
    case 1: put_file(name, bytes); break;
    case 2: fs::create_symlink(outside / "keep", at, ec); break;
    case 3: fs::create_symlink(outside, at, ec); break;
    case 4: fs::create_hard_link(outside / "keep", at, ec); break;
    case 5: ::mkfifo(at.c_str(), 0644); break;
    case 6: fs::create_directory(at, ec); break;
    case 7: fs::create_symlink("missing", at, ec); break;
    default: break;
  }
}

// The files of a screen capture, created and written as the capture does (with less picture).
void capture() {
  for (const char* name : {"\\screen0.RAW", "\\screen0.MAP"}) {
    const int handle = pc::dos_create(name);
    if (handle < 0) continue;
    pc::dos_write(handle, "0 0 0\r\n", 7);
    pc::dos_close(handle);
  }
}

// The chain batch file as the launcher writes it: beside, then put in place.
void write_chain_batch() {
  const int handle = pc::dos_create("rvfileb.$$$");
  if (handle < 0) return;
  pc::dos_write(handle, "rvfile1.EXE %1\r\n", 16);
  pc::dos_close(handle);
  pc::dos_replace("rvfileb.$$$", "rvfileb.bat");
}

void operate(u8 op) {
  switch (op % 12) {
    case 0: savecfg(); break;
    case 1: loadcfg(); break;
    case 2: trysaveboard(tempname); break;
    case 3:
      if (checkboardfile(tempname) == BoardCheck::Whole) loadboard(tempname);
      break;
    case 4: saveslot(0, "FUZZ"); break;
    case 5:
      if (checkboardfile("ry1save.0") == BoardCheck::Whole) loadslot(0);
      break;
    case 6:
      recordmac("temp.mac");
      macrecend();
      break;
    case 7:
      playmac("temp.mac");
      stopmac();
      break;
    case 8: capture(); break;
    case 9: pc::dos_write(pc::kDosPrinterHandle, "form\r\n", 6); break;
    case 10: write_chain_batch(); break;
    default: copyfile("ry1savem.0", tempname); break;
  }
}

void input(Bytes bytes) {
  check(outside_state() == expected_outside, "something outside the drive changed");
  std::size_t at = 0;
  for (const char* name : kNames) {
    if (at >= bytes.size()) break;
    const u8 what = bytes[at++];
    const std::size_t length = std::min<std::size_t>(bytes.size() - at, what >> 3);
    place(name, what, bytes.subspan(at, length));
    at += length;
  }
  for (int n = 0; n < kMaxOperations && at < bytes.size(); ++n) operate(bytes[at++]);
  check(files_open() == 1, "a file was left open");  // the shape file stays open
  check(outside_state() == expected_outside, "something outside the drive changed");
  remove_files_made();
  zapobjs();
  initboard();
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)
