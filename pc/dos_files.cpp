// DOS file services on the drive folder.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos.h"
#include "pc/dos_host.h"

namespace pc {

namespace dosfs {

// Carries out DOS file calls on a host folder that acts as the drive, and gives back a handle, a
// count or a position, or minus a DOS error. A name goes through parse, then open_folder walks to
// its folder and find_entry picks the host entry, so later steps work from that folder's
// descriptor and not from a path. Opening and creating store their result in handles_, whose index
// is the handle that the read, write, seek, length and close calls look up with find. Writes to
// files draw on drive_free_. Sharing is judged by the handle table for this program and by host
// file locks for others.
void HostFd::reset() {
  // The descriptor is forgotten once closed, so a later reset or the destructor cannot close the
  // same number after the host has given it to another file.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

// Folds A to Z only and ignores the locale, so bytes outside ASCII stay as they are and a name
// keeps its length.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

namespace {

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
  // "prn.txt" and "PRN:" match, "prnt" does not.
  if (file.size() < 3 || !same_name(file.substr(0, 3), "prn")) return false;
  std::string_view rest = file.substr(3);
  return rest.empty() || rest == ":" || rest.front() == '.';
}

bool valid_component(std::string_view part) {
  if (part.empty() || part == "..") return false;
  for (char c : part) {
    // The control test comes first because strchr would also find a zero byte, at the end of its
    // list. The cast keeps bytes from 0x80 up from counting as negative and being refused as
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\"*:<>?|", c)) return false;
  }
  return true;
}

}  // namespace

// 0, or minus the DOS error for a name that is malformed or leaves the drive.
int parse(std::string_view name, DosName& out) {
  if (name.empty()) return -kDosFileNotFound;
  if (name.front() == '/') return -kDosPathNotFound;  // a host path
  // Any drive letter is accepted and dropped, so "C:\DATA\A.TXT" and "\DATA\A.TXT" both give the
  // folder DATA and the file A.TXT. There is no current folder: a name without a leading separator
  // also starts at the root.
  if (name.size() >= 2 && name[1] == ':') {
    char d = lower(name[0]);
    if (d < 'a' || d > 'z') return -kDosPathNotFound;
    name.remove_prefix(2);
  }
  if (!name.empty() && is_separator(name.front())) name.remove_prefix(1);  // the root
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Running one step past the end closes the last part, so there is always at least one and
  // parts.back() is valid. A trailing separator leaves an empty file name and a doubled one an
  // empty folder; valid_component refuses both.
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
    // Folders are appended, so the caller must pass a fresh DosName. On an error it may be left
    // partly filled.
    out.folders.emplace_back(part);
  }
  out.file = file;
  // Tested before valid_component, which would refuse the colon of "PRN:". Folders in front do not
  // matter: "SUB\PRN" is the printer too.
  out.printer = is_printer(file);
  if (!out.printer && (file == "." || !valid_component(file))) return -kDosPathNotFound;
  return 0;
}

// The entry of a folder named name without regard to case: an exact match first, else the
// first in byte order.
std::optional<std::string> find_entry(int dir_fd, std::string_view name) {
  // closedir closes the descriptor it was given, so the walk uses a copy and the caller's stays
  // open. The copy shares its read position with the original, hence the rewind before reading.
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
    // Makes the choice independent of the order in which the host lists entries: for "README.TXT"
    // with "readme.txt" and "Readme.txt" present, "Readme.txt" wins, as 'R' sorts before 'r'.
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
    // One component per call, because O_NOFOLLOW guards only the last component of a path. The
    // drive folder itself is opened without it and may be a link.
    HostFd next(
        ::openat(dir.get(), entry->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) return -kDosPathNotFound;
    dir = std::move(next);
  }
  // The caller's descriptor is set only on success.
  out = std::move(dir);
  return 0;
}

// 0 when the entry is a plain file; a link is refused as a path out of the drive, anything
// else (a folder, a device) as access denied.
int check_plain_file(int dir_fd, const std::string& entry) {
  struct stat st {};
  // Looks at the entry itself, not at what a link points to. This tests a name, which may change
  // hands before the open, so open tests the descriptor again with check_open_file.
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
    case EXDEV:
      return -kDosNotSameDevice;
    default:
      return -kDosAccessDenied;
  }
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

// Device and inode together identify a file, whatever name or case it was reached by.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

HostFd open_to_look(int dir_fd, const std::string& entry) {
  return HostFd(::openat(dir_fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// Tells a caller that already holds a file whether the name still leads to it or has been given to
// another since.
bool names_file(int dir_fd, const std::string& entry, const struct stat& st) {
  struct stat named {};
  return ::fstatat(dir_fd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(named, st);
}

}  // namespace dosfs

using namespace dosfs;

namespace {

// Writes all of buf; the bytes written, or minus the DOS error when none were.
int write_all(int fd, const void* buf, u16 count) {
  const auto* bytes = static_cast<const u8*>(buf);
  int done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, bytes + done, std::size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    // An error after some bytes is reported as a short count, so the caller learns how much
    // arrived. A minus result means that nothing was written.
    if (n <= 0) {
      // A full disk gives a short count, as DOS does.
      if (done > 0 || (n < 0 && errno == ENOSPC)) return done;
      return -kDosAccessDenied;
    }
    done += int(n);
  }
  return done;
}

}  // namespace

Dos::Handle* Dos::find(int handle) {
  if (handle < 0 || handle >= kDosMaxHandles) return nullptr;
  Handle& h = handles_[std::size_t(handle)];
  return h.device == Device::kNone ? nullptr : &h;
}

int Dos::free_slot() const {
  // The lowest free number is taken. Nothing is reserved until the caller fills the slot, so a
  // failed open or create has nothing to give back.
  for (int i = 0; i < kDosMaxHandles; ++i) {
    if (handles_[std::size_t(i)].device == Device::kNone) return i;
  }
  return -1;
}

// Looks for the exclusive lock that create_new_file leaves on its descriptor, by trying for a
// shared one without waiting. A lock gained here goes when fd closes on return. Where the host
// cannot lock, the answer is false.
bool Dos::written_elsewhere(int dir_fd, const std::string& entry) const {
  HostFd fd = open_to_look(dir_fd, entry);
  struct stat file {};
  if (!fd.ok() || ::fstat(fd.get(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
  // A host lock belongs to one opening of a file, so this program's own create would look like
  // another program's. Files held here are therefore left to written_here.
  for (const Handle& h : handles_) {
    struct stat held {};
    if (h.device == Device::kFile && ::fstat(h.fd, &held) == 0 && same_file(held, file)) return false;
  }
  return ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool Dos::written_here(int fd) const {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return false;
  // Compares the files and not their names, so a handle opened under another case of the name is
  // found too.
  for (const Handle& h : handles_) {
    struct stat held {};
    if (h.device == Device::kFile && h.access != kDosRead && ::fstat(h.fd, &held) == 0 && same_file(held, file))
      return true;
  }
  return false;
}

bool Dos::written_here(int dir_fd, const std::string& entry) const {
  HostFd fd = open_to_look(dir_fd, entry);
  return fd.ok() && written_here(fd.get());
}

int Dos::with_sharing_retries(const std::function<int()>& call) const {
  // The deadline is tested after the call, so there is at least one try even with no wait set.
  // With a wait of 10 ms and quick calls, tries come at about 0, 4, 8 and 12 ms, and the last
  // result is returned. The calling thread sleeps in between.
  const auto deadline = std::chrono::steady_clock::now() + sharing_wait_;
  for (;;) {
    const int result = call();
    if (result != -kDosSharingViolation || std::chrono::steady_clock::now() >= deadline) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
}

int Dos::open(std::string_view name, int mode) {
  // The low three bits give the access and bits 4 to 6 the sharing: 0x42 is access 2 with sharing
  // 0x40. Other bits are ignored. The access later indexes kHostAccess, so larger values must be
  // refused here.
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
  if (!entry) {
    // An old file that a stopped replace left aside under a kept name goes back to its name.
    clear_left_overs(dir.get(), lowered(parsed.file));
    entry = find_entry(dir.get(), parsed.file);
  }
  if (!entry) return -kDosFileNotFound;
  if (int err = check_plain_file(dir.get(), *entry)) return err;
  // Only the two modes that deny writing look for a writer. The sharing bits are not kept in the
  // handle, so they count at this moment only.
  if ((sharing == kDosDenyAll || sharing == kDosDenyWrite) &&
      (written_elsewhere(dir.get(), *entry) || written_here(dir.get(), *entry)))
    return -kDosSharingViolation;
  static constexpr int kHostAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  // Not blocking: a FIFO put there after the check must not stop the machine.
  HostFd fd(::openat(dir.get(), entry->c_str(), kHostAccess[access] | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.ok()) return dos_error(errno);
  if (int err = check_open_file(fd.get(), access != kDosRead)) return err;
  // The table owns the descriptor from here on, and close gives it up. On the earlier returns
  // HostFd closes it.
  handles_[std::size_t(slot)] = {Device::kFile, fd.release(), access};
  return slot;
}

int Dos::create(std::string_view name) {
  return with_sharing_retries([&] { return create_file(name, true); });
}

// Needs no retries: without replace, create_file reports a name in use before it reaches the
// sharing test.
int Dos::create_new(std::string_view name) { return create_file(name, false); }

int Dos::create_file(std::string_view name, bool replace) {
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
  if (entry && !replace) return -kDosFileExists;
  if (entry) {
    if (int err = check_plain_file(dir.get(), *entry)) return err;
    if (written_elsewhere(dir.get(), *entry)) return -kDosSharingViolation;
  }
  // An existing file keeps the case of its host name: creating "REPORT.TXT" over "Report.txt"
  // keeps "Report.txt", while a new file becomes "report.txt". An older handle on a replaced file
  // goes on with the old bytes.
  std::string host_name = entry ? *entry : lowered(parsed.file);
  int fd = create_new_file(dir.get(), host_name, replace);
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
  // Repeats until the count is met, so a short result means the end of the file, or an error after
  // some bytes.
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
      // Console output is dropped but reported as written in full.
      return count;
    case Device::kPrinter:
      return write_printer(buf, count);
    default:
      break;
  }
  // As in DOS, writing no bytes sets the file's length to the current position: at 100, a file of
  // 500 bytes is cut to 100 and one of 40 is extended to 100 with zeros.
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
  // Overwritten bytes cost nothing: 300 bytes written at 900 in a file of 1000 end at 1200, a
  // growth of 200.
  std::uint64_t growth = end > std::uint64_t(st.st_size) ? end - std::uint64_t(st.st_size) : 0;
  u16 fits = count;
  if (growth > drive_free_) fits = u16(count - (growth - drive_free_));
  if (fits == 0) return 0;
  int done = write_all(h->fd, buf, fits);
  if (done > 0) {
    // The charge follows the bytes that reached the file, so a short write pays only for the
    // growth it caused.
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
  // Opening without blocking keeps a pipe with no reader from stopping the program. Setting the
  // flags to O_APPEND alone then turns blocking back on, so a slow reader delays the output
  // instead of cutting it short.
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
  // Added in 64 bits so that the sum cannot overflow. The result must fit s32, where minus values
  // are errors: -10 from the end of a 100-byte file gives 90, -1 from the start is refused and the
  // position stays. A target past the end is allowed.
  std::int64_t target = std::int64_t(base) + offset;
  if (target < 0 || target > INT32_MAX) return -kDosSeekError;
  if (::lseek(h->fd, off_t(target), SEEK_SET) < 0) return -kDosSeekError;
  return s32(target);
}

int Dos::close(int handle) {
  Handle* h = find(handle);
  if (!h) return -kDosInvalidHandle;
  // Printer handles carry -1 and have nothing to close. For a created file this also drops its
  // lock, after which other programs no longer see it as being written.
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
  clear_left_overs(dir.get(), entry ? *entry : lowered(parsed.file));
  if (!entry) return -kDosFileNotFound;
  if (int err = check_plain_file(dir.get(), *entry)) return err;
  // The host would delete a file that is still open, so the refusal has to be made here. Handles
  // that only read do not prevent it; they keep the file's bytes until they are closed.
  if (written_elsewhere(dir.get(), *entry) || written_here(dir.get(), *entry)) return -kDosSharingViolation;
  if (::unlinkat(dir.get(), entry->c_str(), 0) != 0) return dos_error(errno);
  return 0;
}

s32 Dos::file_length(int handle) {
  Handle* h = find(handle);
  if (!h) return -kDosInvalidHandle;
  if (h->device != Device::kFile) return 0;
  struct stat st {};
  if (::fstat(h->fd, &st) != 0) return -kDosAccessDenied;
  // Larger files report the highest s32 value, since a wrapped length would look like an error.
  return st.st_size > INT32_MAX ? INT32_MAX : s32(st.st_size);
}

}  // namespace pc
