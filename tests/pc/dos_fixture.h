// A machine on a drive folder of its own, and the helpers the DOS file tests share.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "pc/dos.h"
#include "pc/machine.h"

namespace pc {

namespace fs = std::filesystem;

inline fs::path make_temp_folder() {
  std::string pattern = (fs::temp_directory_path() / "dos_test_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

inline void put_file(const fs::path& p, const std::string& contents) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << contents;
}

inline std::string host_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads the rest of a DOS file.
inline std::string read_all(int handle) {
  std::string out;
  char buf[7];  // small on purpose: several reads
  for (int n; (n = dos_read(handle, buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  return out;
}

inline int write_text(int handle, std::string_view text) {
  return dos_write(handle, text.data(), u16(text.size()));
}

// A machine whose drive is a fresh folder, with a second folder beside it that no name may
// reach.
class DosTest : public ::testing::Test {
 protected:
  DosTest() : root_(make_temp_folder()), drive_(root_ / "drive"), outside_(root_ / "outside") {
    fs::create_directories(drive_);
    fs::create_directories(outside_);
  }
  ~DosTest() override {
    machine_.reset();
    fs::remove_all(root_);
  }
  void SetUp() override { start(MachineConfig{}); }

  void start(MachineConfig cfg) {
    machine_.reset();
    cfg.drive = drive_;
    machine_ = std::make_unique<Machine>(cfg);
  }
  // A new machine on an empty drive, flushing replaced files or not.
  void start_empty(bool flush_replaced) {
    MachineConfig cfg;
    cfg.flush_replaced = flush_replaced;
    start(cfg);
    fs::remove_all(drive_);
    fs::create_directories(drive_);
  }

  fs::path root_, drive_, outside_;
  std::unique_ptr<Machine> machine_;
};

}  // namespace pc
