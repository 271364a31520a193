// A fresh machine with the game as start-up leaves it in VGA, the menu board's files on its
// drive, and helpers that type keys at virtual times and read the shown page.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "game/gr.h"
#include "game/macro.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/rvol.h"
#include "tests/game/test_dirs.h"
#include "tools/vga_world.h"

namespace rysa::test {

struct Menu : ::testing::Test {
  using Key = pc::Key;
  std::filesystem::path drive;
  std::unique_ptr<pc::Machine> machine;
  bool rescued = false;  // a fallback key had to end the routine under test

  Menu() {
    namespace fs = std::filesystem;
    drive = own_test_dir("menu_drive");
    fs::remove_all(drive);
    fs::create_directories(drive);
    for (const char* name : {xshafile, dmafile, introboard})
      fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / name, drive / name);
    pc::MachineConfig cfg;
    cfg.drive = drive;
    machine = std::make_unique<pc::Machine>(cfg);
  }

  void SetUp() override {
    start_vga_world();
    stopmac();
    setpagemode(0);
  }

  void TearDown() override {
    stopmac();
    end_vga_world();
  }

  ~Menu() override {
    machine.reset();
    std::filesystem::remove_all(drive);
  }

  pc::Scheduler::EventId at_ms(std::uint64_t ms, std::function<void()> fn) {
    return machine->scheduler().at(machine->now() + pc::ticks_from_ms(ms), std::move(fn));
  }
  void hold_at(std::uint64_t ms, Key k, std::uint64_t held_ms = 30) {
    at_ms(ms, [this, k] { machine->keyboard().host_key(k, true); });
    at_ms(ms + held_ms, [this, k] { machine->keyboard().host_key(k, false); });
  }
  void type_at(std::uint64_t ms, Key k) { hold_at(ms, k); }
  // Keys typed 150 ms apart (about three clock ticks) from ms on; the time after the last.
  std::uint64_t type_keys_at(std::uint64_t ms, const std::vector<Key>& keys) {
    for (Key k : keys) {
      type_at(ms, k);
      ms += 150;
    }
    return ms;
  }
  // Ctrl and a letter: the control codes 1 to 26.
  void ctrl_at(std::uint64_t ms, Key k) {
    at_ms(ms, [this] { machine->keyboard().host_key(Key::LeftCtrl, true); });
    hold_at(ms + 10, k);
    at_ms(ms + 60, [this] { machine->keyboard().host_key(Key::LeftCtrl, false); });
  }
  // A key typed late, in case the routine did not end on the test's keys; end_case takes it
  // back when it was not needed, so it cannot reach the next case.
  void rescue_at(std::uint64_t ms, Key k) {
    rescue_ids.push_back(at_ms(ms, [this, k] {
      rescued = true;
      machine->keyboard().host_key(k, true);
    }));
    rescue_ids.push_back(at_ms(ms + 30, [this, k] { machine->keyboard().host_key(k, false); }));
  }
  void end_case() {
    for (auto id : rescue_ids) machine->scheduler().cancel(id);
    rescue_ids.clear();
    rescued = false;
  }
  std::vector<pc::Scheduler::EventId> rescue_ids;

  // Colour index of pixel (x, y) on the shown page (VGA).
  int pixel(int x, int y) const {
    return machine->video().plane_byte(x & 3, u16(pageshow * 0x4000 + y * 80 + x / 4));
  }
  std::vector<int> block(int x0, int y0, int w, int h) const {
    std::vector<int> out;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) out.push_back(pixel(x, y));
    return out;
  }
  int count_in(int x0, int y0, int w, int h, int colour) const {
    int n = 0;
    for (int v : block(x0, y0, w, h)) n += v == colour;
    return n;
  }
};

}  // namespace rysa::test
