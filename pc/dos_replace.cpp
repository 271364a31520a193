// Renames, and files put in the place of others: one at a time or several all at once.
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos.h"
#include "pc/dos_host.h"

namespace pc {

using namespace dosfs;

namespace {

// Makes the file's bytes durable; false when the disk says no.
bool flush_file(int dir_fd, const std::string& entry) {
  HostFd file = open_to_look(dir_fd, entry);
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

// One entry of one folder.
struct Place {
  int dir;
  const std::string& entry;
};

bool same_place(Place a, Place b) {
  struct stat da {}, db {};
  return a.entry == b.entry && ::fstat(a.dir, &da) == 0 && ::fstat(b.dir, &db) == 0 && same_file(da, db);
}

// Where a move's old file is while the others are put in place.
enum class Placed : u8 {
  kNot,        // not moved yet
  kNew,        // no old file: the new one took a free name
  kExchanged,  // the old file has the new one's name
  kLinked,     // the old file has a kept name too
  kMovedAside, // the old file has a kept name only
  kReplaced,   // the old file is gone (the last move)
};

}  // namespace

int Dos::rename(std::string_view from, std::string_view to) {
  Move m;
  if (int err = find_move(drive_, from, to, m)) return err;
  // The same file under another case of its name may be renamed; any other name in use may not.
  bool same = m.existing && m.existing == m.entry && m.old_name.folders == m.new_name.folders;
  if (m.existing && !same) return -kDosAccessDenied;
  std::string host_name = lowered(m.new_name.file);
  if (::renameat(m.old_dir.get(), m.entry.c_str(), m.new_dir.get(), host_name.c_str()) != 0)
    return dos_error(errno);
  clear_left_overs(m.new_dir.get(), host_name);
  return 0;
}

int Dos::replace(std::string_view from, std::string_view to) {
  const DosMove move{from, to};
  return replace_all(std::span(&move, 1), nullptr);
}

int Dos::replace_all(std::span<const DosMove> moves, DosReplaceFault* fault) {
  DosReplaceFault own;
  DosReplaceFault& f = fault ? *fault : own;
  const auto deadline = std::chrono::steady_clock::now() + sharing_wait_;
  for (;;) {
    f = {};
    const int result = replace_all_once(moves, f);
    if (result != -kDosSharingViolation || !f.undone || std::chrono::steady_clock::now() >= deadline) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
}

int Dos::replace_all_once(std::span<const DosMove> moves, DosReplaceFault& f) {
  const std::size_t n = moves.size();
  std::vector<Move> ms(n);
  std::vector<std::string> target(n);
  const auto fail = [&f](std::size_t i, int err) {
    f.move = i;
    return err;
  };
  const auto from_of = [&](std::size_t i) { return Place{ms[i].old_dir.get(), ms[i].entry}; };
  const auto to_of = [&](std::size_t i) { return Place{ms[i].new_dir.get(), target[i]}; };
  for (std::size_t i = 0; i < n; ++i) {
    Move& m = ms[i];
    if (int err = find_move(drive_, moves[i].from, moves[i].to, m)) return fail(i, err);
    if (m.existing)
      if (int err = check_plain_file(m.new_dir.get(), *m.existing)) return fail(i, err);
    if (written_elsewhere(m.old_dir.get(), m.entry)) return fail(i, -kDosSharingViolation);
    target[i] = m.existing ? *m.existing : lowered(m.new_name.file);
    // A file named twice would be moved over itself or another move's file.
    if (same_place(from_of(i), to_of(i))) return fail(i, -kDosAccessDenied);
    for (std::size_t j = 0; j < i; ++j)
      if (same_place(from_of(i), from_of(j)) || same_place(to_of(i), to_of(j)) ||
          same_place(from_of(i), to_of(j)) || same_place(to_of(i), from_of(j)))
        return fail(i, -kDosAccessDenied);
  }
  for (std::size_t i = 0; i < n; ++i) {
    step(ReplaceStep::kFlushFile);
    if (flush_replaced_ && !flush_file(ms[i].old_dir.get(), ms[i].entry)) return fail(i, -kDosWriteFault);
  }
  // Every old file is held from here until it is gone, so that no other program writes it or
  // takes the name it waits under.
  std::vector<HostFd> held(n);
  std::vector<struct stat> old(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!ms[i].existing) continue;
    const Place to = to_of(i);
    held[i] = open_to_look(to.dir, to.entry);
    if (!held[i].ok()) return fail(i, errno == ENOENT ? -kDosSharingViolation : dos_error(errno));
    if (::fstat(held[i].get(), &old[i]) != 0 || !S_ISREG(old[i].st_mode)) return fail(i, -kDosAccessDenied);
    if (!written_here(held[i].get()) && lock_file(held[i].get()) == Lock::kHeld)
      return fail(i, -kDosSharingViolation);
    if (!names_file(to.dir, to.entry, old[i])) return fail(i, -kDosSharingViolation);  // replaced just now
  }

  // Each old file but the last's waits under another name until all are in place: the new
  // file's, where the drive can exchange two names, else a kept name of its own.
  std::vector<Placed> placed(n, Placed::kNot);
  std::vector<std::string> kept(n);
  int err = 0;
  std::size_t at = 0;
  for (; at < n && err == 0; ++at) {
    const std::size_t i = at;
    const Place from = from_of(i), to = to_of(i);
    step(ReplaceStep::kRename);
    if (!ms[i].existing) {
      // Another program's file that took the name since it was looked at is in the way.
      err = rename_to_free_name(from.dir, from.entry, to.dir, to.entry);
      if (err == -kDosFileExists) err = -kDosSharingViolation;
      placed[i] = Placed::kNew;
    } else if (i + 1 == n) {
      err = ::renameat(from.dir, from.entry.c_str(), to.dir, to.entry.c_str()) == 0 ? 0 : dos_error(errno);
      placed[i] = Placed::kReplaced;
    } else if (::renameat2(from.dir, from.entry.c_str(), to.dir, to.entry.c_str(), RENAME_EXCHANGE) == 0) {
      placed[i] = Placed::kExchanged;
    } else if (!unsupported(errno)) {
      err = dos_error(errno);
    } else {
      // A second name where the drive can link one, so the name is never missing; else the
      // old file is moved aside.
      kept[i] = kept_name(to.entry);
      const bool linked = ::linkat(to.dir, to.entry.c_str(), to.dir, kept[i].c_str(), 0) == 0;
      if (!linked && (!unsupported(errno) || ::renameat(to.dir, to.entry.c_str(), to.dir, kept[i].c_str()) != 0)) {
        err = dos_error(errno);
        continue;
      }
      step(ReplaceStep::kRename);
      if (::renameat(from.dir, from.entry.c_str(), to.dir, to.entry.c_str()) == 0) {
        placed[i] = linked ? Placed::kLinked : Placed::kMovedAside;
        continue;
      }
      err = dos_error(errno);
      // The old file still has its name where it was linked: the second name goes (or is
      // cleared later); else it moves back.
      if (linked)
        ::unlinkat(to.dir, kept[i].c_str(), 0);
      else
        f.undone = ::renameat(to.dir, kept[i].c_str(), to.dir, to.entry.c_str()) == 0;
    }
    if (err != 0) placed[i] = Placed::kNot;
  }
  if (err != 0) {
    const std::size_t failed = at - 1;
    for (std::size_t j = failed; j-- > 0;) {
      const Place from = from_of(j), to = to_of(j);
      bool back = false;
      switch (placed[j]) {
        case Placed::kExchanged:
          back = ::renameat2(from.dir, from.entry.c_str(), to.dir, to.entry.c_str(), RENAME_EXCHANGE) == 0;
          // An old file that cannot go back keeps a name that no save takes for its own.
          if (!back) ::renameat(from.dir, from.entry.c_str(), to.dir, kept_name(to.entry).c_str());
          break;
        case Placed::kLinked:
          // The new file takes its own name back as a second name first, so that the old
          // one's name is never missing.
          ::linkat(to.dir, to.entry.c_str(), from.dir, from.entry.c_str(), 0);
          back = ::renameat(to.dir, kept[j].c_str(), to.dir, to.entry.c_str()) == 0;
          break;
        case Placed::kMovedAside:
          ::renameat(to.dir, to.entry.c_str(), from.dir, from.entry.c_str());
          back = ::renameat(to.dir, kept[j].c_str(), to.dir, to.entry.c_str()) == 0;
          break;
        case Placed::kNew:
          back = ::renameat(to.dir, to.entry.c_str(), from.dir, from.entry.c_str()) == 0;
          break;
        default:
          back = true;
          break;
      }
      f.undone = f.undone && back;
    }
    return fail(failed, err);
  }
  for (std::size_t i = 0; i < n; ++i) {
    // The old file goes only while its waiting name still names it.
    const bool waits = placed[i] == Placed::kExchanged || placed[i] == Placed::kLinked || placed[i] == Placed::kMovedAside;
    const Place waiting = placed[i] == Placed::kExchanged ? from_of(i) : Place{to_of(i).dir, kept[i]};
    if (waits && names_file(waiting.dir, waiting.entry, old[i])) ::unlinkat(waiting.dir, waiting.entry.c_str(), 0);
  }
  step(ReplaceStep::kFlushFolder);
  for (std::size_t i = 0; flush_replaced_ && i < n; ++i) {
    bool flushed = false;
    for (std::size_t j = 0; j < i; ++j) flushed = flushed || ms[j].new_name.folders == ms[i].new_name.folders;
    if (!flushed) ::fsync(ms[i].new_dir.get());
  }
  held.clear();
  for (std::size_t i = 0; i < n; ++i) clear_left_overs(to_of(i).dir, to_of(i).entry);
  return 0;
}

}  // namespace pc
