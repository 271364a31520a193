// DOS file services on the drive folder.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos.h"

namespace pc {

namespace {

// A host file descriptor that closes itself.
class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  ~HostFd() { reset(); }
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;
  HostFd& operator=(HostFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// "PRN", "PRN:" or "PRN.ext".
bool is_printer(std::string_view file) {
  if (file.size() < 3 || !same_name(file.substr(0, 3), "prn")) return false;
  std::string_view rest = file.substr(3);
  return rest.empty() || rest == ":" || rest.front() == '.';
}

bool valid_component(std::string_view part) {
  if (part.empty() || part == "..") return false;
  for (char c : part) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\"*:<>?|", c)) return false;
  }
  return true;
}

// A DOS name taken apart: the folders below the root and the file.
struct DosName {
  std::vector<std::string> folders;
  std::string file;
  bool printer = false;
};

// 0, or minus the DOS error for a name that is malformed or leaves the drive.
int parse(std::string_view name, DosName& out) {
  if (name.empty()) return -kDosFileNotFound;
  if (name.front() == '/') return -kDosPathNotFound;  // a host path
  if (name.size() >= 2 && name[1] == ':') {
    char d = lower(name[0]);
    if (d < 'a' || d > 'z') return -kDosPathNotFound;
    name.remove_prefix(2);
  }
  if (!name.empty() && is_separator(name.front())) name.remove_prefix(1);  // the root
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || is_separator(name[i])) {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string_view file = parts.back();
  parts.pop_back();
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (!valid_component(part)) return -kDosPathNotFound;
    out.folders.emplace_back(part);
  }
  out.file = file;
  out.printer = is_printer(file);
  if (!out.printer && (file == "." || !valid_component(file))) return -kDosPathNotFound;
  return 0;
}

// The entry of a folder named name without regard to case: an exact match first, else the
// first in byte order.
std::optional<std::string> find_entry(int dir_fd, std::string_view name) {
  int copy = ::dup(dir_fd);
  if (copy < 0) return std::nullopt;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return std::nullopt;
  }
  ::rewinddir(dir);
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view entry = e->d_name;
    if (!same_name(entry, name)) continue;
    if (entry == name) {
      best = std::string(entry);
      break;
    }
    if (!best || entry < *best) best = std::string(entry);
  }
  ::closedir(dir);
  return best;
}

// Opens the folder that holds the named file; 0, or minus the DOS error. Symbolic links are
// never followed, so the walk stays inside the drive.
int open_folder(const std::filesystem::path& drive, const DosName& name, HostFd& out) {
  HostFd dir(::open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return -kDosPathNotFound;
  for (const std::string& folder : name.folders) {
    std::optional<std::string> entry = find_entry(dir.get(), folder);
    if (!entry) return -kDosPathNotFound;
    HostFd next(
        ::openat(dir.get(), entry->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) return -kDosPathNotFound;
    dir = std::move(next);
  }
  out = std::move(dir);
  return 0;
}

// 0 when the entry is a plain file; a link is refused as a path out of the drive, anything
// else (a folder, a device) as access denied.
int check_plain_file(int dir_fd, const std::string& entry) {
  struct stat st {};
  if (::fstatat(dir_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -kDosFileNotFound;
  if (S_ISLNK(st.st_mode)) return -kDosPathNotFound;
  if (!S_ISREG(st.st_mode)) return -kDosAccessDenied;
  return 0;
}

int dos_error(int err) {
  switch (err) {
    case ENOENT:
      return -kDosFileNotFound;
    case ELOOP:
    case ENOTDIR:
      return -kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return -kDosTooManyOpenFiles;
    default:
      return -kDosAccessDenied;
  }
}

// Writes all of buf; the bytes written, or minus the DOS error when none were.
int write_all(int fd, const void* buf, u16 count) {
  const auto* bytes = static_cast<const u8*>(buf);
  int done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, bytes + done, std::size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A full disk gives a short count, as DOS does.
      if (done > 0 || (n < 0 && errno == ENOSPC)) return done;
      return -kDosAccessDenied;
    }
    done += int(n);
  }
  return done;
}

// 0 when the open file is a plain file, and for writing one that no other name shares: a hard
// link made from outside the drive would let a write land outside it. Reads through such a
// link are let be: they change nothing.
int check_open_file(int fd, bool writing) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -kDosAccessDenied;
  if (writing && st.st_nlink > 1) return -kDosAccessDenied;
  return 0;
}

// The name a create gives its new file for the moment before it takes its place: the file's
// name, ".~", the process and a count, so no other program uses it at the same time.
std::string fresh_name(const std::string& host_name) {
  static std::atomic<unsigned> count{0};
  return host_name + ".~" + std::to_string(::getpid()) + "." + std::to_string(count++);
}

// Whether `entry` is a name fresh_name gave for `host_name`: ".~" and digits and dots after it.
bool is_fresh_name_of(std::string_view entry, const std::string& host_name) {
  if (entry.size() <= host_name.size() + 2 || entry.substr(0, host_name.size()) != host_name) return false;
  std::string_view rest = entry.substr(host_name.size());
  if (rest.substr(0, 2) != ".~") return false;
  for (char c : rest.substr(2))
    if ((c < '0' || c > '9') && c != '.') return false;
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes `entry` when it is a plain file that no program holds (its creator was stopped
// before it took its place).
void remove_if_left_over(int dir_fd, const std::string& entry) {
  HostFd fd(::openat(dir_fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat held {}, named {};
  if (!fd.ok() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;  // its creator is at work
  if (::fstatat(dir_fd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named))
    ::unlinkat(dir_fd, entry.c_str(), 0);
}

void remove_left_over_fresh_files(int dir_fd, const std::string& host_name) {
  int copy = ::dup(dir_fd);
  if (copy < 0) return;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return;
  }
  ::rewinddir(dir);
  std::vector<std::string> found;
  while (const dirent* e = ::readdir(dir))
    if (is_fresh_name_of(e->d_name, host_name)) found.emplace_back(e->d_name);
  ::closedir(dir);
  for (const std::string& entry : found) remove_if_left_over(dir_fd, entry);
}

// A new, empty file put under `host_name` by one rename, so that an old file of that name (and
// every other name it has) keeps its bytes and the name is never missing. The file is locked
// while its descriptor is open: it is being written. The descriptor, or minus the DOS error.
int create_new_file(int dir_fd, const std::string& host_name) {
  remove_left_over_fresh_files(dir_fd, host_name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string fresh = fresh_name(host_name);
    HostFd fd(::openat(dir_fd, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.ok() && errno == EEXIST) {
      remove_if_left_over(dir_fd, fresh);
      continue;
    }
    if (!fd.ok()) return dos_error(errno);
    // Another create may take a fresh file for a left-over one until it is locked; it then
    // removes it, and this one starts again.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::renameat(dir_fd, fresh.c_str(), dir_fd, host_name.c_str()) != 0) {
      if (errno == ENOENT) continue;
      const int err = dos_error(errno);
      ::unlinkat(dir_fd, fresh.c_str(), 0);
      return err;
    }
    return fd.release();
  }
  return -kDosAccessDenied;
}

// Makes the file's bytes and its folder's entries durable; false when the disk says no.
bool flush_file(int dir_fd, const std::string& entry) {
  HostFd file(::openat(dir_fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return file.ok() && check_open_file(file.get(), false) == 0 && ::fsync(file.get()) == 0;
}

// The two ends of a rename: the folders, the plain file to move, and the entry that the new
// name has now, if any.
struct Move {
  DosName old_name, new_name;
  HostFd old_dir, new_dir;
  std::string entry;
  std::optional<std::string> existing;
};

int find_move(const std::filesystem::path& drive, std::string_view from, std::string_view to, Move& m) {
  if (int err = parse(from, m.old_name)) return err;
  if (int err = parse(to, m.new_name)) return err;
  if (m.old_name.printer || m.new_name.printer) return -kDosAccessDenied;
  if (int err = open_folder(drive, m.old_name, m.old_dir)) return err;
  if (int err = open_folder(drive, m.new_name, m.new_dir)) return err;
  std::optional<std::string> entry = find_entry(m.old_dir.get(), m.old_name.file);
  if (!entry) return -kDosFileNotFound;
  if (int err = check_plain_file(m.old_dir.get(), *entry)) return err;
  m.entry = *entry;
  m.existing = find_entry(m.new_dir.get(), m.new_name.file);
  return 0;
}

}  // namespace

Dos::Handle* Dos::find(int handle) {
  if (handle < 0 || handle >= kDosMaxHandles) return nullptr;
  Handle& h = handles_[std::size_t(handle)];
  return h.device == Device::kNone ? nullptr : &h;
}

int Dos::free_slot() const {
  for (int i = 0; i < kDosMaxHandles; ++i) {
    if (handles_[std::size_t(i)].device == Device::kNone) return i;
  }
  return -1;
}

bool Dos::written_elsewhere(int dir_fd, const std::string& entry) const {
  HostFd fd(::openat(dir_fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat file {};
  if (!fd.ok() || ::fstat(fd.get(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
  for (const Handle& h : handles_) {
    struct stat held {};
    if (h.device == Device::kFile && ::fstat(h.fd, &held) == 0 && same_file(held, file)) return false;
  }
  return ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

int Dos::open(std::string_view name, int mode) {
  int access = mode & 7;
  const int sharing = mode & 0x70;
  if (access > kDosReadWrite) return -kDosInvalidAccess;
  DosName parsed;
  if (int err = parse(name, parsed)) return err;
  int slot = free_slot();
  if (slot < 0) return -kDosTooManyOpenFiles;
  if (parsed.printer) {
    handles_[std::size_t(slot)] = {Device::kPrinter, -1, access};
    return slot;
  }
  HostFd dir;
  if (int err = open_folder(drive_, parsed, dir)) return err;
  std::optional<std::string> entry = find_entry(dir.get(), parsed.file);
  if (!entry) return -kDosFileNotFound;
  if (int err = check_plain_file(dir.get(), *entry)) return err;
  if ((sharing == kDosDenyAll || sharing == kDosDenyWrite) && written_elsewhere(dir.get(), *entry))
    return -kDosSharingViolation;
  static constexpr int kHostAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  // Not blocking: a FIFO put there after the check must not stop the machine.
  HostFd fd(::openat(dir.get(), entry->c_str(), kHostAccess[access] | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.ok()) return dos_error(errno);
  if (int err = check_open_file(fd.get(), access != kDosRead)) return err;
  handles_[std::size_t(slot)] = {Device::kFile, fd.release(), access};
  return slot;
}

int Dos::create(std::string_view name) {
  DosName parsed;
  if (int err = parse(name, parsed)) return err;
  int slot = free_slot();
  if (slot < 0) return -kDosTooManyOpenFiles;
  if (parsed.printer) {
    handles_[std::size_t(slot)] = {Device::kPrinter, -1, kDosReadWrite};
    return slot;
  }
  HostFd dir;
  if (int err = open_folder(drive_, parsed, dir)) return err;
  std::optional<std::string> entry = find_entry(dir.get(), parsed.file);
  if (entry) {
    if (int err = check_plain_file(dir.get(), *entry)) return err;
    if (written_elsewhere(dir.get(), *entry)) return -kDosSharingViolation;
  }
  std::string host_name = entry ? *entry : lowered(parsed.file);
  int fd = create_new_file(dir.get(), host_name);
  if (fd < 0) return fd;
  handles_[std::size_t(slot)] = {Device::kFile, fd, kDosReadWrite};
  return slot;
}

int Dos::read(int handle, void* buf, u16 count) {
  Handle* h = find(handle);
  if (!h) return -kDosInvalidHandle;
  if (h->access == kDosWrite) return -kDosAccessDenied;
  if (h->device != Device::kFile) return 0;
  auto* bytes = static_cast<u8*>(buf);
  int done = 0;
  while (done < count) {
    ssize_t n = ::read(h->fd, bytes + done, std::size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? done : -kDosAccessDenied;
    if (n == 0) break;
    done += int(n);
  }
  return done;
}

int Dos::write(int handle, const void* buf, u16 count) {
  Handle* h = find(handle);
  if (!h) return -kDosInvalidHandle;
  if (h->access == kDosRead) return -kDosAccessDenied;
  switch (h->device) {
    case Device::kConsole:
      return count;
    case Device::kPrinter:
      return write_printer(buf, count);
    default:
      break;
  }
  if (count == 0) {
    off_t pos = ::lseek(h->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(h->fd, pos) != 0) return -kDosAccessDenied;
    return 0;
  }
  // Only growth of the file uses drive space.
  struct stat st {};
  off_t pos = ::lseek(h->fd, 0, SEEK_CUR);
  if (pos < 0 || ::fstat(h->fd, &st) != 0) return -kDosAccessDenied;
  std::uint64_t end = std::uint64_t(pos) + count;
  std::uint64_t growth = end > std::uint64_t(st.st_size) ? end - std::uint64_t(st.st_size) : 0;
  u16 fits = count;
  if (growth > drive_free_) fits = u16(count - (growth - drive_free_));
  if (fits == 0) return 0;
  int done = write_all(h->fd, buf, fits);
  if (done > 0) {
    std::uint64_t new_end = std::uint64_t(pos) + std::uint64_t(done);
    if (new_end > std::uint64_t(st.st_size)) drive_free_ -= new_end - std::uint64_t(st.st_size);
  }
  return done;
}

int Dos::write_printer(const void* buf, u16 count) {
  if (count == 0) return 0;
  if (printer_offline_) return -kDosWriteFault;
  // The capture file is never reached through a link. A device or a pipe named by the host
  // may take the output; a plain file must have no other name.
  HostFd out(::open(printer_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!out.ok()) return -kDosAccessDenied;
  struct stat st {};
  if (::fstat(out.get(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_nlink > 1)) return -kDosAccessDenied;
  if (::fcntl(out.get(), F_SETFL, O_APPEND) != 0) return -kDosAccessDenied;
  return write_all(out.get(), buf, count);
}

s32 Dos::seek(int handle, s32 offset, int whence) {
  Handle* h = find(handle);
  if (!h) return -kDosInvalidHandle;
  if (whence < kDosSeekSet || whence > kDosSeekEnd) return -kDosInvalidFunction;
  if (h->device != Device::kFile) return 0;
  off_t base = 0;
  if (whence == kDosSeekCur) {
    base = ::lseek(h->fd, 0, SEEK_CUR);
  } else if (whence == kDosSeekEnd) {
    struct stat st {};
    base = ::fstat(h->fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) return -kDosSeekError;
  std::int64_t target = std::int64_t(base) + offset;
  if (target < 0 || target > INT32_MAX) return -kDosSeekError;
  if (::lseek(h->fd, off_t(target), SEEK_SET) < 0) return -kDosSeekError;
  return s32(target);
}

int Dos::close(int handle) {
  Handle* h = find(handle);
  if (!h) return -kDosInvalidHandle;
  if (h->fd >= 0) ::close(h->fd);
  *h = Handle{};
  return 0;
}

int Dos::remove(std::string_view name) {
  DosName parsed;
  if (int err = parse(name, parsed)) return err;
  if (parsed.printer) return -kDosAccessDenied;
  HostFd dir;
  if (int err = open_folder(drive_, parsed, dir)) return err;
  std::optional<std::string> entry = find_entry(dir.get(), parsed.file);
  remove_left_over_fresh_files(dir.get(), entry ? *entry : lowered(parsed.file));
  if (!entry) return -kDosFileNotFound;
  if (int err = check_plain_file(dir.get(), *entry)) return err;
  if (written_elsewhere(dir.get(), *entry)) return -kDosSharingViolation;
  if (::unlinkat(dir.get(), entry->c_str(), 0) != 0) return dos_error(errno);
  return 0;
}

int Dos::rename(std::string_view from, std::string_view to) {
  Move m;
  if (int err = find_move(drive_, from, to, m)) return err;
  // The same file under another case of its name may be renamed; any other name in use may not.
  bool same = m.existing && m.existing == m.entry && m.old_name.folders == m.new_name.folders;
  if (m.existing && !same) return -kDosAccessDenied;
  std::string host_name = lowered(m.new_name.file);
  if (::renameat(m.old_dir.get(), m.entry.c_str(), m.new_dir.get(), host_name.c_str()) != 0)
    return dos_error(errno);
  return 0;
}

int Dos::replace(std::string_view from, std::string_view to) {
  const DosMove move{from, to};
  return replace_all(std::span(&move, 1), nullptr);
}

int Dos::replace_all(std::span<const DosMove> moves, std::size_t* failed) {
  std::vector<Move> ms(moves.size());
  std::vector<std::string> target(moves.size());
  std::vector<bool> was_new(moves.size()), exchanged(moves.size());
  const auto fail = [failed](std::size_t i, int err) {
    if (failed) *failed = i;
    return err;
  };
  for (std::size_t i = 0; i < moves.size(); ++i) {
    Move& m = ms[i];
    if (int err = find_move(drive_, moves[i].from, moves[i].to, m)) return fail(i, err);
    if (m.existing) {
      if (int err = check_plain_file(m.new_dir.get(), *m.existing)) return fail(i, err);
      if (written_elsewhere(m.new_dir.get(), *m.existing)) return fail(i, -kDosSharingViolation);
    }
    if (written_elsewhere(m.old_dir.get(), m.entry)) return fail(i, -kDosSharingViolation);
    was_new[i] = !m.existing;
    target[i] = m.existing ? *m.existing : lowered(m.new_name.file);
  }
  for (std::size_t i = 0; i < ms.size(); ++i) {
    step(ReplaceStep::kFlushFile);
    if (flush_replaced_ && !flush_file(ms[i].old_dir.get(), ms[i].entry)) return fail(i, -kDosWriteFault);
  }

  // Each rename but the last exchanges the two names where the drive can, so that it can be
  // taken back; the old file then waits under the new one's name until all are done.
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const Move& m = ms[i];
    const char* to = target[i].c_str();
    step(ReplaceStep::kRename);
    int done = -1;
    if (!was_new[i] && i + 1 < ms.size()) {
      done = ::renameat2(m.old_dir.get(), m.entry.c_str(), m.new_dir.get(), to, RENAME_EXCHANGE);
      exchanged[i] = done == 0;
    }
    // A drive that cannot exchange names gets a plain rename, which cannot be taken back.
    if (done != 0 && (was_new[i] || i + 1 == ms.size() || errno == EINVAL || errno == ENOSYS))
      done = ::renameat(m.old_dir.get(), m.entry.c_str(), m.new_dir.get(), to);
    if (done == 0) continue;
    const int err = dos_error(errno);
    for (std::size_t j = i; j-- > 0;) {
      const Move& back = ms[j];
      const char* placed = target[j].c_str();
      if (exchanged[j])
        ::renameat2(back.old_dir.get(), back.entry.c_str(), back.new_dir.get(), placed, RENAME_EXCHANGE);
      else if (was_new[j])
        ::renameat(back.new_dir.get(), placed, back.old_dir.get(), back.entry.c_str());
    }
    return fail(i, err);
  }
  step(ReplaceStep::kFlushFolder);
  for (std::size_t i = 0; flush_replaced_ && i < ms.size(); ++i) {
    bool flushed = false;
    for (std::size_t j = 0; j < i; ++j) flushed = flushed || ms[j].new_name.folders == ms[i].new_name.folders;
    if (!flushed) ::fsync(ms[i].new_dir.get());
  }
  for (std::size_t i = 0; i < ms.size(); ++i)
    if (exchanged[i]) ::unlinkat(ms[i].old_dir.get(), ms[i].entry.c_str(), 0);
  return 0;
}

s32 Dos::file_length(int handle) {
  Handle* h = find(handle);
  if (!h) return -kDosInvalidHandle;
  if (h->device != Device::kFile) return 0;
  struct stat st {};
  if (::fstat(h->fd, &st) != 0) return -kDosAccessDenied;
  return st.st_size > INT32_MAX ? INT32_MAX : s32(st.st_size);
}

}  // namespace pc
