#include "product/user_drive.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The bytes of a plain file, never read through a link; nullopt for anything else.
std::optional<std::string> plain_file_bytes(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bytes.emplace();
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        bytes.reset();
        break;
      }
      bytes->append(buf, std::size_t(n));
    }
  }
  ::close(fd);
  return bytes;
}

// Far more than the record of every volume file needs.
constexpr off_t kMaxRecordBytes = 1 << 20;

// Record lines: fingerprint, a blank, the name. Read as the drive's files are: never through a
// link, a plain file only, of a bounded size. Anything else counts as no record, with a note.
std::map<std::string, std::string> read_record(const fs::path& record, std::ostream& notes) {
  std::map<std::string, std::string> out;
  const int fd = ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return out;
  struct stat st {};
  std::string text;
  bool plain = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxRecordBytes;
  if (plain) {
    text.resize(std::size_t(kMaxRecordBytes) + 1);
    std::size_t done = 0;
    for (ssize_t n; plain && done < text.size() && (n = ::read(fd, text.data() + done, text.size() - done)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      plain = n > 0;
      if (plain) done += std::size_t(n);
    }
    plain = plain && done <= std::size_t(kMaxRecordBytes);
    text.resize(done);
  }
  if (fd >= 0) ::close(fd);
  if (!plain) {
    notes << "rysa: " << record.string() << " is not a plain file of at most " << kMaxRecordBytes
          << " bytes; it is taken as no record of the volume files put in the drive\n";
    return out;
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos) out[line.substr(blank + 1)] = line.substr(0, blank);
  }
  return out;
}

// Writes the whole file beside its place, then puts it there with one rename. The side file is
// made new (a stale one is removed first), so no link under its name is followed, and it is
// put in place only while it is still the file written.
void write_whole(const fs::path& to, const std::string& bytes) {
  const fs::path part = to.string() + ".part";
  const auto fail = [&part](const fs::path& what) {
    ::unlink(part.c_str());
    throw std::runtime_error("cannot write " + what.string());
  };
  ::unlink(part.c_str());
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + part.string());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  struct stat written {};
  const bool whole = done == bytes.size() && ::fsync(fd) == 0 && ::fstat(fd, &written) == 0;
  if (::close(fd) != 0 || !whole) fail(part);
  struct stat now {};
  if (::lstat(part.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_ino != written.st_ino ||
      now.st_dev != written.st_dev)
    fail(part);
  if (::rename(part.c_str(), to.c_str()) != 0) fail(to);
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
                          const fs::path& record, std::ostream& notes) {
  fs::create_directories(to);
  std::map<std::string, std::string> put = read_record(record, notes);
  bool changed = false;
  for (const std::string& name : names) {
    const fs::path source = from / name;
    if (!fs::is_regular_file(source)) continue;
    const std::string build_bytes = read_bytes(source);
    const std::string print = fingerprint(build_bytes);
    const fs::path target = to / name;
    auto it = put.find(name);
    const bool there = fs::exists(fs::symlink_status(target));
    // Put there already, or changed there since while the build's copy stayed the same.
    if (there && it != put.end() && it->second == print) continue;
    if (there) {
      const std::optional<std::string> bytes = plain_file_bytes(target);
      const std::string now = bytes ? fingerprint(*bytes) : std::string();
      const bool as_built = bytes && now == print;
      const bool as_put = bytes && it != put.end() && it->second == now;
      if (!as_built && !as_put) {
        // The user's own: made there, changed there, or no plain file.
        const char* why = !bytes ? "it is not a plain file"
                          : it == put.end() ? "the build did not put it there"
                                            : "it was changed there";
        notes << "rysa: " << name << " in " << to.string() << " is kept (" << why << "); the build's new "
              << name << " was not put in place\n";
        continue;
      }
      if (as_built) {
        put[name] = print;
        changed = true;
        continue;
      }
    }
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    write_whole(target, build_bytes);
    put[name] = print;
    changed = true;
  }
  if (!changed) return;
  std::ostringstream text;
  for (const auto& [name, print] : put) text << print << ' ' << name << '\n';
  try {
    write_whole(record, text.str());
  } catch (const std::runtime_error& e) {
    notes << "rysa: " << e.what() << "; the volume files put in the drive are not recorded\n";
  }
}

fs::path product_drive(const Getenv& getenv, const fs::path& build_drive, const std::vector<std::string>& names) {
  const char* chosen = getenv("PC_DRIVE");
  if (chosen && *chosen) return chosen;
  const fs::path data = data_folder(getenv);
  refresh_volume_files(build_drive, names, drive_in(data), record_in(data), std::cerr);
  return drive_in(data);
}

}  // namespace product
