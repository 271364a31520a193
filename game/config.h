// Set-up dialog, command-line switches and the configuration record.
#pragma once
#include <span>

#include "game/defs.h"

namespace rysa {

// The hardware set-up, as the configuration file stores it (22 bytes, little-endian).
struct cfgtype {
  s16 askall;     // 1: no valid set-up, the dialog asks every question
  s16 joystick;   // 1: the joystick is used
  s16 joyxl, joyxc, joyxr;
  s16 joyyu, joyyc, joyyd;
  s16 videomode;  // 0 CGA, 2 EGA, 4 VGA
  s16 music;      // 1: music on
  s16 digital;    // 1: digital sound effects on
};

inline constexpr int kCfgRecordBytes = 22;
inline constexpr int kPathBytes = 64;  // at most 63 characters and the NUL

extern cfgtype cf;
// Data directory prefix from the /P switch, put before the names of the configuration file,
// the saved games and the temporary board. A /P directory too long to fit is ignored.
extern char path[kPathBytes];
// 1 after /NOSND: no speaker effects either.
extern s16 nosnd;

// The record's bytes, field by field.
void cfg_to_bytes(const cfgtype& c, std::span<u8, kCfgRecordBytes> out);
cfgtype cfg_from_bytes(std::span<const u8, kCfgRecordBytes> in);

// Upper-cases every argument in place and takes the data directory of the /P arguments.
void cfg_getpath(int argc, char** argv);
// Switch help, CPU speed test, the other switches.
void cfg_init(int argc, char** argv);
// 1 when the configuration is settled, 0 when the user pressed Escape.
s16 doconfig();

}  // namespace rysa
