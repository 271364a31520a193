#include "product/user_drive.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <signal.h>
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

// A host file descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now: false when the close reports an error.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// A drive file read whole, up to a bound.
struct PlainFile {
  enum Status { kRead, kMissing, kNotPlain, kTooLarge } status;
  std::string bytes;  // kRead only
};

// Reads a plain file of at most `max_bytes` bytes: never through a link, never waiting on a
// pipe or a device, and never holding more than the bound and one buffer (a file that grows
// while it is read is too large once it passes the bound).
PlainFile read_plain_file(const fs::path& p, std::size_t max_bytes) {
  Fd fd(::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.ok()) return {errno == ENOENT ? PlainFile::kMissing : PlainFile::kNotPlain, {}};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {PlainFile::kNotPlain, {}};
  if (std::uintmax_t(st.st_size) > max_bytes) return {PlainFile::kTooLarge, {}};
  PlainFile file{PlainFile::kRead, {}};
  file.bytes.reserve(std::size_t(st.st_size));
  char buf[65536];
  for (ssize_t n; (n = ::read(fd.get(), buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {PlainFile::kNotPlain, {}};
    if (std::size_t(n) > max_bytes - file.bytes.size()) return {PlainFile::kTooLarge, {}};
    file.bytes.append(buf, std::size_t(n));
  }
  return file;
}

// Far more than the record of every volume file needs.
constexpr std::size_t kMaxRecordBytes = 1 << 20;
// Far more than any volume file: a longer file in the drive is none the build put there.
constexpr std::size_t kMaxVolumeFileBytes = 64 << 20;

// Record lines: fingerprint, a blank, the name. Read as the drive's files are: never through a
// link, a plain file only, of a bounded size. Anything else counts as no record, with a note.
std::map<std::string, std::string> read_record(const fs::path& record, std::ostream& notes) {
  std::map<std::string, std::string> out;
  const PlainFile file = read_plain_file(record, kMaxRecordBytes);
  if (file.status == PlainFile::kMissing) return out;
  if (file.status != PlainFile::kRead) {
    notes << "rysa: " << record.string() << " is not a plain file of at most " << kMaxRecordBytes
          << " bytes; it is taken as no record of the volume files put in the drive\n";
    return out;
  }
  std::istringstream in(file.bytes);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos) out[line.substr(blank + 1)] = line.substr(0, blank);
  }
  return out;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A side file being written, and the file it was made as.
struct SideFile {
  Fd fd;
  fs::path name;
  struct stat made;

  // Whether the name is still the plain file made.
  bool still_named() const {
    struct stat now {};
    return ::lstat(name.c_str(), &now) == 0 && S_ISREG(now.st_mode) && same_file(now, made);
  }
};

bool all_digits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Removes the side files that refreshes stopped before their end left beside `to`: plain files
// under side names of processes that are gone. Anything else under such a name stays.
void clear_stopped_side_files(const fs::path& to) {
  const std::string prefix = to.filename().string() + ".part.";
  std::error_code ec;
  for (fs::directory_iterator it(to.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string::npos || !all_digits(rest.substr(0, dot)) || !all_digits(rest.substr(dot + 1))) continue;
    const long process = std::strtol(rest.c_str(), nullptr, 10);
    if (process <= 0 || process == long(::getpid()) || ::kill(pid_t(process), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(it->path().c_str());
  }
}

// Tries of side names for one file: names in the way are passed over.
constexpr int kSideNameTries = 100;

// A new side file beside `to`, open for writing under a name of this process's own:
// "<name>.part.<process>.<count>", which no DOS program makes (two dots, a long extension). It
// is made new, so whatever holds a name already (a file, a folder, a link, a pipe) is passed
// over, never followed or removed, and two refreshes at once never write the same side file.
SideFile create_side_file(const fs::path& to) {
  static unsigned count = 0;
  const std::string stem = to.string() + ".part." + std::to_string(::getpid()) + ".";
  for (int i = 0; i < kSideNameTries; ++i) {
    fs::path name = stem + std::to_string(count++);
    Fd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.ok() && errno == EEXIST) continue;
    struct stat made {};
    if (!fd.ok() || ::fstat(fd.get(), &made) != 0) throw std::runtime_error("cannot write " + name.string());
    return {std::move(fd), std::move(name), made};
  }
  throw std::runtime_error("cannot write " + to.string() + ": every side name is taken");
}

// Writes the whole file beside its place, then puts it there with one rename, and only while
// the side file is still the file written. Another refresh putting the same file there at the
// same time does the same with its own side file: the last rename wins, with the same bytes.
void write_whole(const fs::path& to, const std::string& bytes) {
  clear_stopped_side_files(to);
  SideFile side = create_side_file(to);
  const auto fail = [&side](const fs::path& what) {
    if (side.still_named()) ::unlink(side.name.c_str());
    throw std::runtime_error("cannot write " + what.string());
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(side.fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  const bool whole = done == bytes.size() && ::fsync(side.fd.get()) == 0;
  if (!side.fd.close() || !whole || !side.still_named()) fail(side.name);
  if (::rename(side.name.c_str(), to.c_str()) != 0) fail(to);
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
    const PlainFile now = there ? read_plain_file(target, std::max(kMaxVolumeFileBytes, build_bytes.size()))
                                : PlainFile{PlainFile::kMissing, {}};
    if (now.status != PlainFile::kMissing) {
      const std::string now_print = now.status == PlainFile::kRead ? fingerprint(now.bytes) : std::string();
      const bool as_built = now.status == PlainFile::kRead && now_print == print;
      const bool as_put = now.status == PlainFile::kRead && it != put.end() && it->second == now_print;
      if (!as_built && !as_put) {
        // The user's own: made there, changed there, or no plain file.
        const bool plain = now.status == PlainFile::kRead || now.status == PlainFile::kTooLarge;
        const char* why = !plain ? "it is not a plain file"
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
