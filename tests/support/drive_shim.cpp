// The drive as other file systems and other programs show it: locks, name exchange, renames
// only to free names or second names refused, renames that fail, and a log of the calls that
// put files on the disk or move names. Everything is off until an environment variable asks
// for it, read at every call, so that a test program linked with it can turn a behaviour on
// and off as it runs; LD_PRELOAD puts it under a whole program.
//   DRIVE_SHIM_FLOCK      flock fails with this errno (ENOLCK, EBADF, ...)
//   DRIVE_SHIM_EXCHANGE   renameat2 with RENAME_EXCHANGE fails with this errno (EINVAL, EPERM, ENOSYS)
//   DRIVE_SHIM_NOREPLACE  renameat2 with RENAME_NOREPLACE fails with this errno
//   DRIVE_SHIM_LINK       linkat fails with this errno
//   DRIVE_SHIM_FAIL       renames to these names fail: NAME, or NAME@K for only the K-th
//                         rename to NAME since the variable took its value; comma separated
//   DRIVE_SHIM_FAIL_ERRNO the errno of those failures (EIO when not set)
//   DRIVE_SHIM_LOG        a file that receives a line for every call that moves a name or
//                         flushes: "fsync NAME", "fsync FOLDER/", "rename FROM TO",
//                         "exchange A B", "link FROM TO", "unlink NAME"
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The errno a variable names, or 0 when it is not set.
int refusal(const char* variable) {
  const char* v = std::getenv(variable);
  if (!v || !*v) return 0;
  static const std::map<std::string, int> kNames = {
      {"ENOLCK", ENOLCK}, {"EBADF", EBADF},   {"EINVAL", EINVAL}, {"EPERM", EPERM},
      {"ENOSYS", ENOSYS}, {"ENOTSUP", ENOTSUP}, {"EIO", EIO},     {"EXDEV", EXDEV}};
  const auto it = kNames.find(v);
  return it != kNames.end() ? it->second : EIO;
}

std::string base(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void note(const std::string& line) {
  const char* log = std::getenv("DRIVE_SHIM_LOG");
  if (!log || !*log) return;
  static const auto real_open = real<int (*)(const char*, int, ...)>("open");
  const int fd = real_open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

// Whether this rename to `to` is one DRIVE_SHIM_FAIL names.
bool failing(const char* to) {
  static std::string names;
  static std::map<std::string, int> seen;
  const char* v = std::getenv("DRIVE_SHIM_FAIL");
  const std::string now = v ? v : "";
  if (now != names) {
    names = now;
    seen.clear();
  }
  if (names.empty()) return false;
  const std::string name = base(to);
  const int count = ++seen[name];
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    const std::string item = names.substr(start, end - start);
    const std::size_t at = item.find('@');
    if (item.substr(0, at) == name && (at == std::string::npos || std::atoi(item.c_str() + at + 1) == count))
      return true;
    start = end + 1;
  }
  return false;
}

int failure() {
  const int err = refusal("DRIVE_SHIM_FAIL_ERRNO");
  return err ? err : EIO;
}

std::string fd_name(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n < 0) return "?";
  path[n] = 0;
  struct stat st {};
  const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  return base(path) + (folder ? "/" : "");
}

}  // namespace

extern "C" {

// Tells a test that the calls below are the shim's.
int drive_shim_linked() { return 1; }

int flock(int fd, int op) {
  if (const int err = refusal("DRIVE_SHIM_FLOCK")) {
    errno = err;
    return -1;
  }
  static const auto next = real<int (*)(int, int)>("flock");
  return next(fd, op);
}

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
  static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const int err = (flags & RENAME_EXCHANGE)    ? refusal("DRIVE_SHIM_EXCHANGE")
                  : (flags & RENAME_NOREPLACE) ? refusal("DRIVE_SHIM_NOREPLACE")
                                               : 0;
  if (err) {
    errno = err;
    return -1;
  }
  if (failing(to)) {
    errno = failure();
    return -1;
  }
  const int result = next(olddir, from, newdir, to, flags);
  if (result == 0) note(std::string(flags & RENAME_EXCHANGE ? "exchange " : "rename ") + base(from) + " " + base(to));
  return result;
}

int renameat(int olddir, const char* from, int newdir, const char* to) {
  static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
  if (failing(to)) {
    errno = failure();
    return -1;
  }
  const int result = next(olddir, from, newdir, to);
  if (result == 0) note("rename " + base(from) + " " + base(to));
  return result;
}

int linkat(int olddir, const char* from, int newdir, const char* to, int flags) {
  if (const int err = refusal("DRIVE_SHIM_LINK")) {
    errno = err;
    return -1;
  }
  static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  const int result = next(olddir, from, newdir, to, flags);
  if (result == 0) note("link " + base(from) + " " + base(to));
  return result;
}

int unlinkat(int dir, const char* name, int flags) {
  static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
  const int result = next(dir, name, flags);
  if (result == 0) note("unlink " + base(name));
  return result;
}

int fsync(int fd) {
  static const auto next = real<int (*)(int)>("fsync");
  const int result = next(fd);
  if (result == 0) note("fsync " + fd_name(fd));
  return result;
}

}  // extern "C"
