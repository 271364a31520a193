// The names a create or a replace gives a file for a moment, and the clean-up of what stopped
// programs left under them.
#include <atomic>
#include <cerrno>
#include <charconv>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos.h"
#include "pc/dos_host.h"

namespace pc::dosfs {

namespace {

constexpr std::string_view kKeptSuffix = ".old";

std::string moment_name(const std::string& host_name) {
  static std::atomic<unsigned> count{0};
  return host_name + ".~" + std::to_string(::getpid()) + "." + std::to_string(count++);
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

enum class Moment { kNone, kFresh, kKept };

// What `entry` is for `host_name`: a fresh name ("<name>.~<process>.<count>"), a kept name
// (the same with ".old"), or neither; `process` receives the process number.
Moment moment_of(std::string_view entry, const std::string& host_name, long& process) {
  if (entry.size() <= host_name.size() + 2 || entry.substr(0, host_name.size()) != host_name) return Moment::kNone;
  std::string_view rest = entry.substr(host_name.size());
  if (rest.substr(0, 2) != ".~") return Moment::kNone;
  rest.remove_prefix(2);
  Moment kind = Moment::kFresh;
  if (rest.size() > kKeptSuffix.size() && rest.substr(rest.size() - kKeptSuffix.size()) == kKeptSuffix) {
    kind = Moment::kKept;
    rest.remove_suffix(kKeptSuffix.size());
  }
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos) return Moment::kNone;
  const std::string_view pid = rest.substr(0, dot), count = rest.substr(dot + 1);
  if (!all_digits(pid) || !all_digits(count)) return Moment::kNone;
  if (std::from_chars(pid.data(), pid.data() + pid.size(), process).ec != std::errc()) return Moment::kNone;
  return kind;
}

// Whether no program holds the open file any more. Where the drive cannot lock, the process
// that named it must be gone: this program's own and those still running are kept.
bool abandoned(int fd, long process) {
  switch (lock_file(fd)) {
    case Lock::kTaken:
      return true;
    case Lock::kHeld:
      return false;
    case Lock::kNoLocks:
      break;
  }
  if (process <= 0 || process == long(::getpid())) return false;
  return ::kill(pid_t(process), 0) != 0 && errno == ESRCH;
}

void clear_one(int dir_fd, const std::string& entry, const std::string& host_name, Moment kind, long process) {
  HostFd fd = open_to_look(dir_fd, entry);
  struct stat held {};
  if (!fd.ok() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return;
  if (!abandoned(fd.get(), process) || !names_file(dir_fd, entry, held)) return;
  if (kind == Moment::kFresh) {
    ::unlinkat(dir_fd, entry.c_str(), 0);
    return;
  }
  struct stat named {};
  if (::fstatat(dir_fd, host_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) ::renameat(dir_fd, entry.c_str(), dir_fd, host_name.c_str());
  } else if (same_file(named, held)) {
    ::unlinkat(dir_fd, entry.c_str(), 0);  // a second name only
  }
}

// Puts the locked new file `fresh` under `host_name`: 0, or minus the DOS error; without
// `replace`, file exists when the name is taken.
int take_name(int dir_fd, const std::string& fresh, const std::string& host_name, bool replace) {
  if (replace)
    return ::renameat(dir_fd, fresh.c_str(), dir_fd, host_name.c_str()) == 0 ? 0 : dos_error(errno);
  return rename_to_free_name(dir_fd, fresh, dir_fd, host_name);
}

}  // namespace

bool unsupported(int err) {
  return err == EINVAL || err == ENOSYS || err == EPERM || err == ENOTSUP || err == EOPNOTSUPP;
}

Lock lock_file(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? Lock::kHeld : Lock::kNoLocks;
  }
  return Lock::kTaken;
}

int rename_to_free_name(int from_dir, const std::string& from, int to_dir, const std::string& to) {
  if (::renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return -kDosFileExists;
  if (!unsupported(errno)) return dos_error(errno);
  // A drive that cannot refuse a rename over a name may still refuse a second name.
  if (::linkat(from_dir, from.c_str(), to_dir, to.c_str(), 0) == 0) {
    ::unlinkat(from_dir, from.c_str(), 0);
    return 0;
  }
  if (errno == EEXIST) return -kDosFileExists;
  if (!unsupported(errno)) return dos_error(errno);
  // Neither: the name is checked just before the rename.
  struct stat st {};
  if (::fstatat(to_dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return -kDosFileExists;
  return ::renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0 ? 0 : dos_error(errno);
}

std::string fresh_name(const std::string& host_name) { return moment_name(host_name); }

std::string kept_name(const std::string& host_name) { return moment_name(host_name) + std::string(kKeptSuffix); }

void clear_left_overs(int dir_fd, const std::string& host_name) {
  int copy = ::dup(dir_fd);
  if (copy < 0) return;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return;
  }
  ::rewinddir(dir);
  struct Found {
    std::string entry;
    Moment kind;
    long process;
  };
  std::vector<Found> found;
  while (const dirent* e = ::readdir(dir)) {
    long process = 0;
    const Moment kind = moment_of(e->d_name, host_name, process);
    if (kind != Moment::kNone) found.push_back({e->d_name, kind, process});
  }
  ::closedir(dir);
  for (const Found& f : found) clear_one(dir_fd, f.entry, host_name, f.kind, f.process);
}

int create_new_file(int dir_fd, const std::string& host_name, bool replace) {
  clear_left_overs(dir_fd, host_name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string fresh = fresh_name(host_name);
    HostFd fd(::openat(dir_fd, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.ok() && errno == EEXIST) {
      clear_left_overs(dir_fd, host_name);
      continue;
    }
    if (!fd.ok()) return dos_error(errno);
    // Another create's clean-up may take a fresh file for a left-over one until it is locked;
    // it then removes it, and this one starts again. A drive without locks goes on without.
    if (lock_file(fd.get()) == Lock::kHeld) continue;
    const int taken = take_name(dir_fd, fresh, host_name, replace);
    if (taken == 0) return fd.release();
    if (taken == -kDosFileNotFound) continue;  // removed by another's clean-up after all
    ::unlinkat(dir_fd, fresh.c_str(), 0);
    return taken;
  }
  return -kDosAccessDenied;
}

}  // namespace pc::dosfs
