/*
 * Keeps one emulated machine on a temporary host folder and runs fuzz inputs on it. The folder is
 * made by the first call of drive(), which the file helpers and Rig::run all go through, so no
 * caller has to prepare it. The functions that list blocks, open handles and paths outside the
 * drive only report; check() compares, and a mismatch ends the process in fail().
 */
#include "fuzz/rig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "pc/dos.h"
#include "pc/program.h"

namespace rysa::fuzz {

namespace fs = std::filesystem;

namespace {

// The drive is the folder "c" of a folder of its own, beside a folder "outside" holding one
// file, which a link in the drive points at: names that would reach it can be told.
fs::path make_drive() {
  std::string pattern = (fs::temp_directory_path() / "rysa_fuzz_XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so pattern names the real folder only after
  // this call.
  if (!::mkdtemp(pattern.data())) fail("cannot make the drive folder");
  const fs::path base = pattern;
  const fs::path dir = base / "c";
  fs::create_directory(dir);
  fs::create_directory(base / "outside");
  std::ofstream(base / "outside" / "keep") << "kept";
  fs::create_directory_symlink("../outside", dir / "out");
  for (const auto& entry : fs::directory_iterator(FUZZ_BUILD_DRIVE))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
  // The pattern's buffer outlives the handler; the path returned does not.
  static std::string remove_at_exit;
  remove_at_exit = pattern;
  // atexit takes a plain function, so the lambda captures nothing and reads the static. abort()
  // runs no exit handlers: after a finding the folder stays.
  std::atexit([] { std::error_code ec; fs::remove_all(remove_at_exit, ec); });
  return dir;
}

fs::path host_path(std::string_view name) { return drive() / std::string(name); }

}  // namespace

// What the drive held when it was made.
std::set<fs::path>& drive_at_start() {
  static std::set<fs::path> entries;
  return entries;
}

const fs::path& drive() {
  static const fs::path dir = [] {
    fs::path made = make_drive();
    // The list is filled before drive() first returns, so a caller that has the path also has a
    // complete list. Nothing in this initialiser may call drive(), which would re-enter a static
    // still being built.
    for (const auto& e : fs::directory_iterator(made)) drive_at_start().insert(e.path());
    return made;
  }();
  return dir;
}

void remove_files_made() {
  std::error_code ec;
  std::vector<fs::path> made;
  for (const auto& e : fs::directory_iterator(drive()))
    if (!drive_at_start().contains(e.path())) made.push_back(e.path());
  // Removal waits for the walk to end, because a folder changed under its iterator may or may not
  // show the change. remove_all deletes a link, not what it points at.
  for (const fs::path& p : made) fs::remove_all(p, ec);
}

pc::Machine& machine() { return pc::machine(); }

void put_file(std::string_view name, Bytes bytes) {
  std::ofstream out(host_path(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) fail("cannot write a drive file");
}

std::vector<u8> file_bytes(std::string_view name) {
  std::ifstream in(host_path(name), std::ios::binary | std::ios::ate);
  if (!in) return {};
  // A failed tellg gives -1, which counts as size 0; the later resize keeps only the bytes really
  // read.
  std::vector<u8> bytes(std::size_t(std::max<std::streamoff>(0, in.tellg())));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(in.gcount()));
  return bytes;
}

void remove_file(std::string_view name) {
  std::error_code ec;
  fs::remove(host_path(name), ec);
}

std::string outside_state() {
  std::string state;
  const fs::path base = drive().parent_path();
  for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == drive()) {
      it.disable_recursion_pending();
      continue;
    }
    state += it->path().string() + "\n";
    // is_regular_file looks through links, so a link is ruled out separately and adds only its
    // path.
    if (it->is_regular_file() && !it->is_symlink()) {
      std::ifstream in(it->path(), std::ios::binary);
      state.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return state;
}

std::set<const void*> blocks_held() {
  const pc::Dos::Holdings h = machine().dos().holdings();
  return {h.blocks.begin(), h.blocks.end()};
}

int files_open() {
  const pc::Dos::Holdings h = machine().dos().holdings();
  int n = 0;
  for (std::size_t i = pc::kDosPrinterHandle + 1; i < h.open.size(); ++i) n += h.open[i] ? 1 : 0;
  return n;
}

void fail(const char* what) {
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

Rig::Rig(std::function<void()> setup, std::function<void(Bytes)> input)
    : setup_(std::move(setup)), input_(std::move(input)) {}

void Rig::run(const std::uint8_t* data, std::size_t size) {
  if (!machine_) {
    pc::MachineConfig config;
    config.drive = drive();
    machine_ = std::make_unique<pc::Machine>(config);
    fresh_ = true;
  }
  if (fresh_) {
    fresh_ = false;
    try {
      setup_();
    } catch (const pc::ProgramExit&) {
      fail("the target's set-up ended the program");
    }
  }
  try {
    input_(Bytes(data, size));
  } catch (const pc::ProgramExit&) {
    ++exits_;
    // Set-up is put off to the next run, where a ProgramExit from it is a finding and not one more
    // counted exit.
    machine_->reset();
    fresh_ = true;
  }
}

}  // namespace rysa::fuzz
