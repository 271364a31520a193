// What the DOS file services share inside pc/: host descriptors, DOS names taken apart, the
// walk to a file's folder, and the names a create or a replace uses for a moment.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace pc::dosfs {

// A host file descriptor that closes itself.
class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  ~HostFd() { reset(); }
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;
  HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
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
  void reset();

 private:
  int fd_ = -1;
};

std::string lowered(std::string_view s);

// A DOS name taken apart: the folders below the root and the file.
struct DosName {
  std::vector<std::string> folders;
  std::string file;
  bool printer = false;
};

// 0, or minus the DOS error for a name that is malformed or leaves the drive.
int parse(std::string_view name, DosName& out);
// The entry of a folder named name without regard to case: an exact match first, else the
// first in byte order.
std::optional<std::string> find_entry(int dir_fd, std::string_view name);
// Opens the folder that holds the named file; 0, or minus the DOS error. Symbolic links are
// never followed, so the walk stays inside the drive.
int open_folder(const std::filesystem::path& drive, const DosName& name, HostFd& out);
// 0 when the entry is a plain file; a link is refused as a path out of the drive, anything
// else (a folder, a device) as access denied.
int check_plain_file(int dir_fd, const std::string& entry);
// 0 when the open file is a plain file, and for writing one that no other name shares.
int check_open_file(int fd, bool writing);
// Minus the DOS error for a host errno.
int dos_error(int err);
bool same_file(const struct stat& a, const struct stat& b);
// Opens an entry to look at it: never through a link, never blocking.
HostFd open_to_look(int dir_fd, const std::string& entry);
// Whether the entry names the very file `st` describes.
bool names_file(int dir_fd, const std::string& entry, const struct stat& st);

// Whether the drive refused a host call because it cannot do it at all (rather than failing
// it this time): exchanging names, replacing only where no file is, a second name.
bool unsupported(int err);

// Renames where no file has the new name: 0, file exists when one has, or minus the DOS
// error. Where the drive cannot refuse a rename over a name, a second name and the removal of
// the first do; where it cannot make one either, the name is checked just before the rename.
int rename_to_free_name(int from_dir, const std::string& from, int to_dir, const std::string& to);

// Takes an exclusive lock without waiting. kHeld: another program holds the file; kNoLocks:
// the drive cannot lock it (a network drive whose lock service is away, locks emulated where a
// read-only descriptor cannot take them).
enum class Lock { kTaken, kHeld, kNoLocks };
Lock lock_file(int fd);

// The name a create gives its new file for the moment before it takes its place:
// "<name>.~<process>.<count>".
std::string fresh_name(const std::string& host_name);
// The name under which a replace keeps an old file while the new one takes its place, on a
// drive that cannot exchange names: "<name>.~<process>.<count>.old".
std::string kept_name(const std::string& host_name);
// Clears what stopped programs left beside `host_name`: new files of creates are removed, an
// old file kept aside goes back to its name when that is missing (a stop between the two
// renames), and a second name of the file the name still holds is removed. Files that a
// program still holds stay; so does an old file whose name holds a newer one: it may be the
// only copy of an earlier save.
void clear_left_overs(int dir_fd, const std::string& host_name);
// A new, empty file put under `host_name`, locked while its descriptor is open: with `replace`
// an old file of that name is replaced by one rename (its other names keep its bytes), else
// the create fails with file exists when the name is taken. The descriptor, or minus the DOS
// error.
int create_new_file(int dir_fd, const std::string& host_name, bool replace);

}  // namespace pc::dosfs
