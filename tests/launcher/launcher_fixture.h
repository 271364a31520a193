// Runs the launcher, or parts of it, on a fresh emulated PC and reads back what it left.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/uncrunch.h"
#include "host/headless.h"
#include "host/script.h"
#include "launcher/catalog.h"
#include "launcher/pages.h"
#include "pc/api.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace rysa::test {

namespace fs = std::filesystem;

using TextScreen = std::vector<u8>;  // 4000 bytes: 25 rows of 80 cells
inline constexpr int kRowBytes = 160;

// A folder of the running test's own.
inline fs::path test_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path dir = fs::path(TEST_OUT_DIR) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The test's folder with a folder "drive" in it, and beside that a file "precious" that no
// name in the drive may change; the drive folder.
inline fs::path drive_beside_precious() {
  const fs::path root = test_dir();
  fs::create_directories(root / "drive");
  write_file(root / "precious", "precious");
  return root / "drive";
}

inline TextScreen text_screen(pc::Machine& m, u16 seg = 0xB800, u16 off = 0) {
  TextScreen s(4000);
  for (u32 i = 0; i < s.size(); ++i) s[i] = m.read8(pc::Machine::linear(seg, u16(off + i)));
  return s;
}

// Row r of a screen, 160 bytes.
inline std::vector<u8> row_of(const TextScreen& s, int r) {
  return {s.begin() + r * kRowBytes, s.begin() + (r + 1) * kRowBytes};
}

// A crunched screen as the browser shows it: decoded onto a cleared page (in text memory
// behind the launcher's two pages).
inline TextScreen decoded(const CrunchedPage& page) {
  const TextPtr spare{0xB800, 8000};
  clearpage(spare);
  uncrunch(page.data, spare.seg, spare.off, page.length);
  return text_screen(pc::machine(), spare.seg, spare.off);
}

// A whole launcher run under the headless host, with probes that look at the machine at
// given virtual times.
struct Session {
  fs::path dir;
  std::string script;
  bool mono = false;
  std::uint64_t drive_free = UINT64_MAX;
  bool printer_offline = false;
  std::vector<std::pair<double, std::function<void(pc::Machine&)>>> probes;

  std::unique_ptr<host::HeadlessHost> host;
  std::unique_ptr<pc::Machine> machine;

  void probe(double seconds, std::function<void(pc::Machine&)> fn) {
    probes.emplace_back(seconds, std::move(fn));
  }
  // A screen snapshot at a time, kept in `out`.
  void snap(double seconds, TextScreen& out) {
    probe(seconds, [&out](pc::Machine& m) { out = text_screen(m); });
  }

  int run(pc::ProgramMain program) {
    host = std::make_unique<host::HeadlessHost>(host::parse_script(script), dir);
    pc::MachineConfig config;
    config.drive = dir;
    config.monochrome = mono;
    config.drive_free = drive_free;
    config.printer_offline = printer_offline;
    config.host = host.get();
    machine = std::make_unique<pc::Machine>(config);
    host->start(*machine);
    for (auto& [seconds, fn] : probes) {
      pc::Machine* m = machine.get();
      machine->scheduler().at(pc::Ticks(seconds * double(pc::kPitHz)), [m, f = fn] { f(*m); });
    }
    const int status = pc::run_program(*machine, program, {"LAUNCHER"});
    host->finish(*machine);
    return status;
  }
};

// Presses keys on the machine's keyboard; they arrive as virtual time passes.
inline void press(pc::Machine& m, pc::Key key) {
  m.keyboard().host_key(key, true);
  m.keyboard().host_key(key, false);
}

inline void type(pc::Machine& m, const std::string& text) {
  for (char c : text)
    for (auto [k, down] : pc::keys_for_char(c)) m.keyboard().host_key(k, down);
}

}  // namespace rysa::test
