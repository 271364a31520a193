// Host options, read from the environment (the command line belongs to the DOS program).
//
//   PC_HOST        sdl (default) or headless
//   PC_DRIVE       folder that is drive C: and the current directory (default: .)
//   PC_PRINTER     file that receives what the program prints (default: <drive>/prn.out)
//   PC_MONO        1: monochrome display adapter
//   PC_DRIVE_FREE  bytes that writes may still add to the drive (default: no limit)
//   PC_PRINTER_OFFLINE 1: the printer is off line, writes to it fail
//   PC_BUILD       the build that rvfile1.EXE to rvfile3.EXE start: worx (default) or sb
//   PC_SCRIPT      headless: script of host events (default: none, the program runs alone)
//   PC_OUT         headless: folder for the script's PNG and WAV files (default: .)
//   PC_SDL_SHOT    sdl: PNG file that receives the window's picture when the program ends
//   PC_SDL_QUIT_MS sdl: end the program after this many virtual milliseconds
//   PC_SDL_SCALE   sdl: initial window size as a multiple of 320x240 (default 3)
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// Exit status when the host itself cannot run (bad option, bad script, no display).
inline constexpr int kHostErrorStatus = 125;
// Exit status of a program ended by the host: window closed, or PC_SDL_QUIT_MS reached.
inline constexpr int kHostStopStatus = 255;

enum class HostKind { Sdl, Headless };
// The build of the volume programs that the product's batch files start.
enum class VolumeBuild { Worx, SoundBlaster };

struct HostOptions {
  HostKind kind = HostKind::Sdl;
  std::filesystem::path drive = ".";
  std::filesystem::path printer;
  bool monochrome = false;
  std::optional<unsigned> drive_free;
  bool printer_offline = false;
  VolumeBuild volume_build = VolumeBuild::Worx;
  std::filesystem::path script;
  std::filesystem::path out = ".";
  std::filesystem::path sdl_shot;
  std::optional<unsigned> sdl_quit_ms;
  int sdl_scale = 3;
};

struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the options through getenv (a stand-in in tests); throws OptionError.
HostOptions read_options(const std::function<const char*(const char*)>& getenv);

// The DOS command line: argv[0] becomes the program's base name in upper case, the
// arguments stay as they are.
std::vector<std::string> dos_args(int argc, char** argv);

}  // namespace host
