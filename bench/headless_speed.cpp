// Headless speed of volume 1 (the build this program is linked with), as a ratio to real
// time: 60 s of virtual time at the set-up dialog of a first start, at its summary on the next
// start (the joystick the headless PC has is read at every poll there), in the main menu (Up
// on its first item every 8 s keeps its demos from starting), in the demos it starts after a
// while without a key (levels played with the view scrolling), and playing the map board with
// scripted walking. Each run is a fork of this process on a fresh
// copy of the sample drive, so the figures leave out the loading of shared libraries; the
// best of three runs is shown, with its CPU time and peak memory (which counts only the
// pages of the shared libraries the run touched).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/headless.h"
#include "shell/verdan.h"

#ifndef BENCH_PROGRAM
#define BENCH_PROGRAM "RYSA1"
#endif

namespace fs = std::filesystem;

namespace {

struct Scene {
  const char* name;
  std::string setup;  // run first, untimed, on the same drive ("": none)
  std::string script;
  double seconds;     // virtual time of the timed run
};

// Right and left on the map board, a change every 1.5 s.
std::string walking(int from, int to) {
  std::string s;
  for (int t = from; t + 4 <= to; t += 4) {
    s += "at " + std::to_string(t) + "s key down Right\n";
    s += "at " + std::to_string(t + 1) + ".5s key up Right\n";
    s += "at " + std::to_string(t + 2) + "s key down Left\n";
    s += "at " + std::to_string(t + 3) + ".5s key up Left\n";
  }
  return s;
}

// Up every 8 s: on the menu's first item it moves nothing but counts as a key.
std::string staying(int from, int to) {
  std::string s;
  for (int t = from; t < to; t += 8) s += "at " + std::to_string(t) + "s key press Up\n";
  return s;
}

struct Result {
  double wall = 0, cpu = 0;
  long peak_kb = 0;
  int status = -1;
};

Result run(const fs::path& drive, const std::string& script) {
  Result r;
  std::fflush(nullptr);  // or the child would print what is waiting here again
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    host::HeadlessConfig config;
    config.machine.drive = drive;
    config.out = drive.parent_path() / "out";
    config.script = script;
    int status = 1;
    try {
      status = host::run_headless(&rysa::main, {BENCH_PROGRAM}, config);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.peak_kb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace

int main() {
  const std::string answers = "at 1s type \"nnkv\"\n";  // no digital sound, no music, keys, VGA
  const Scene scenes[] = {
      {"dialog", "", "at 60s stop\n", 60},
      {"summary", answers + "at 3s stop\n", "at 60s stop\n", 60},
      {"menu", "", answers + staying(8, 61) + "at 61s stop\n", 61},
      {"demo", "", answers + "at 61s stop\n", 61},
      {"play", "", answers + "at 3s key press P\n" + walking(4, 63) + "at 63s stop\n", 63},
  };
  const fs::path work = fs::temp_directory_path() / ("headless_speed." + std::to_string(getpid()));
  std::printf("%s        x real    x cpu   wall s  peak MB\n", BENCH_PROGRAM);
  for (const Scene& s : scenes) {
    Result best;
    for (int round = 0; round < 3; ++round) {
      fs::remove_all(work);
      fs::create_directories(work);
      fs::copy(RYSA_DRIVE, work / "drive", fs::copy_options::recursive);
      if (!s.setup.empty()) run(work / "drive", s.setup);
      Result r = run(work / "drive", s.script);
      if (r.status != 255) std::fprintf(stderr, "%s: the run ended with %d\n", s.name, r.status);
      if (round == 0 || r.wall < best.wall) best = r;
    }
    std::printf("%-12s %8.0f %8.0f %8.3f %8.1f\n", s.name, s.seconds / best.wall, s.seconds / best.cpu, best.wall,
                double(best.peak_kb) / 1024);
  }
  fs::remove_all(work);
}
