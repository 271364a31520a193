// The product's refresh of the user's drive. For each volume file of a list the input gives the
// build's copy (none, version 1 or 2), what the record says was put there (nothing, version 1
// or 2, a line that is no fingerprint), and what the user's drive has under the name (nothing,
// version 1 or 2, the user's own file, a link to the file or the folder outside, a hard link to
// the file outside, a pipe, a folder), with a link or a folder where the new file is written.
// Nothing outside may change, no link may become a volume file, a file the user changed or made
// keeps its bytes, and a file missing gets the build's copy.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/target.h"
#include "product/user_drive.h"

namespace rysa::fuzz {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNames = {"map.ry1", "rysa1.sha", "rysa.bat", "ORDER.DOC", "3.ry1"};

std::string expected_outside;

std::optional<std::string> plain_bytes(const fs::path& p) {
  if (!fs::is_regular_file(fs::symlink_status(p))) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string version(const std::string& name, int v) { return name + " version " + std::to_string(v); }

struct Entry {
  int built = 0;     // the build's copy: 0 none, 1 or 2
  int recorded = 0;  // the record: 0 nothing, 1 or 2, 3 a line that is no fingerprint
  u8 users = 0;      // what the user's drive has
};

// The record as the refresh writes it after putting each recorded version there.
void make_record(const fs::path& base, const std::vector<Entry>& entries, const fs::path& record) {
  const fs::path build = base / "was_built", drive = base / "was_put";
  fs::create_directories(build);
  std::vector<std::string> names;
  std::string nonsense;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const int v = entries[i].recorded;
    if (v == 1 || v == 2) {
      write(build / kNames[i], version(kNames[i], v));
      names.push_back(kNames[i]);
    }
    if (v == 3) nonsense += "nonsense " + kNames[i] + "\n";
  }
  std::ostringstream notes;
  product::refresh_volume_files(build, names, drive, record, notes);
  std::ofstream(record, std::ios::binary | std::ios::app) << nonsense;
}

void place(const fs::path& target, u8 what) {
  const fs::path outside = drive().parent_path() / "outside";
  std::error_code ec;
  switch (what % 9) {
    case 1: write(target, version(target.filename().string(), 1)); break;
    case 2: write(target, version(target.filename().string(), 2)); break;
    case 3: write(target, "the user's own file"); break;
    case 4: fs::create_symlink(outside / "keep", target, ec); break;
    case 5: fs::create_symlink(outside, target, ec); break;
    case 6: fs::create_hard_link(outside / "keep", target, ec); break;
    case 7: ::mkfifo(target.c_str(), 0644); break;
    case 8: fs::create_directory(target, ec); break;
    default: break;
  }
  if (what & 0x10) fs::create_symlink(outside / "keep", target.string() + ".part", ec);
  if (what & 0x20) fs::create_directory(target.string() + ".part", ec);
}

void setup() {
  if (expected_outside.empty()) expected_outside = outside_state();
}

void input(Bytes bytes) {
  const fs::path base = drive() / "refresh";
  const fs::path build = base / "build", user = base / "data" / "drive", record = base / "data" / "volume-files";
  std::error_code ec;
  fs::remove_all(base, ec);
  fs::create_directories(build);
  fs::create_directories(user);
  std::vector<Entry> entries(kNames.size());
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const std::size_t at = 3 * i;
    if (at + 2 >= bytes.size()) break;
    entries[i] = {bytes[at] % 3, bytes[at + 1] % 4, bytes[at + 2]};
  }
  make_record(base, entries, record);
  std::vector<std::optional<std::string>> before;
  std::vector<fs::file_type> before_type;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (entries[i].built != 0) write(build / kNames[i], version(kNames[i], entries[i].built));
    place(user / kNames[i], entries[i].users);
    before.push_back(plain_bytes(user / kNames[i]));
    before_type.push_back(fs::symlink_status(user / kNames[i]).type());
  }

  std::ostringstream notes;
  bool refused = false;
  try {
    product::refresh_volume_files(build, kNames, user, record, notes);
  } catch (const std::runtime_error&) {
    refused = true;  // a new file that cannot be written
  }
  check(outside_state() == expected_outside, "something outside the drive changed");
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const Entry& e = entries[i];
    const fs::path target = user / kNames[i];
    const std::optional<std::string> now = plain_bytes(target);
    if (!before[i]) {
      if (before_type[i] != fs::file_type::not_found) {
        check(fs::symlink_status(target).type() == before_type[i], "a link, pipe or folder was replaced");
      } else if (e.built != 0 && !refused) {
        check(now == version(kNames[i], e.built), "a missing file was not put there");
      }
      continue;
    }
    const bool as_put = e.recorded != 0 && *before[i] == version(kNames[i], e.recorded);
    const bool as_built = e.built != 0 && *before[i] == version(kNames[i], e.built);
    if (!as_put && !as_built) check(now == before[i], "a file the user changed or made was written over");
    if (as_put && e.built != 0 && !refused) check(now == version(kNames[i], e.built), "the build's new copy was not put there");
  }
  fs::remove_all(base, ec);
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_PC_TARGET(rysa::fuzz::setup, rysa::fuzz::input)
