#include "product/user_drive.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "host/options.h"

namespace product {

namespace fs = std::filesystem;

namespace {

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// FNV-1a, 64 bits: enough to tell one build of a file from the next.
std::string fingerprint(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  std::ostringstream s;
  s << std::hex << h << "-" << std::dec << bytes.size();
  return s.str();
}

// Record lines: fingerprint, a blank, the name.
std::map<std::string, std::string> read_record(const fs::path& record) {
  std::map<std::string, std::string> out;
  std::ifstream in(record);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos) out[line.substr(blank + 1)] = line.substr(0, blank);
  }
  return out;
}

// Writes the whole file beside its place, then puts it there.
void write_whole(const fs::path& to, const std::string& bytes) {
  const fs::path part = to.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + part.string());
  }
  std::error_code ec;
  fs::rename(part, to, ec);
  if (ec) {
    fs::remove(part, ec);
    throw std::runtime_error("cannot write " + to.string());
  }
}

}  // namespace

fs::path data_folder(const Getenv& getenv) {
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "rysa";
  const char* home = getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / "rysa";
  throw host::OptionError("neither XDG_DATA_HOME nor HOME is set: PC_DRIVE names the drive folder");
}

std::vector<std::string> read_names(const fs::path& list) {
  std::vector<std::string> names;
  std::ifstream in(list);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) names.push_back(line);
  return names;
}

void refresh_volume_files(const fs::path& from, const std::vector<std::string>& names, const fs::path& to,
                          const fs::path& record) {
  fs::create_directories(to);
  std::map<std::string, std::string> put = read_record(record);
  bool changed = false;
  for (const std::string& name : names) {
    const fs::path source = from / name;
    if (!fs::is_regular_file(source)) continue;
    const std::string bytes = read_bytes(source);
    const std::string print = fingerprint(bytes);
    const fs::path target = to / name;
    auto it = put.find(name);
    if (fs::exists(fs::symlink_status(target)) && it != put.end() && it->second == print) continue;
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    write_whole(target, bytes);
    put[name] = print;
    changed = true;
  }
  if (!changed) return;
  std::ostringstream text;
  for (const auto& [name, print] : put) text << print << ' ' << name << '\n';
  write_whole(record, text.str());
}

fs::path product_drive(const Getenv& getenv, const fs::path& build_drive, const std::vector<std::string>& names) {
  const char* chosen = getenv("PC_DRIVE");
  if (chosen && *chosen) return chosen;
  const fs::path data = data_folder(getenv);
  refresh_volume_files(build_drive, names, drive_in(data), record_in(data));
  return drive_in(data);
}

}  // namespace product
