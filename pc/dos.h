// DOS services: files, memory, Ctrl-Break.
//
// File names are DOS names on the drive folder (MachineConfig::drive): matched without regard
// to case, folders separated by backslashes or slashes, "C:" and a leading backslash mean the
// root, which is also the current directory. ".." components, host absolute paths (a leading
// '/') and symbolic links are refused with path not found, so no name reaches outside the drive.
// New files get lower-case names unless a file of that name in another case exists. Writes
// reach the host file at once; they are on the disk only where a replace flushes them
// (MachineConfig::flush_replaced).
//
// Nothing is written through a link: a create puts a new file in place of the old one by a
// rename (other names of the old file, hard links among them, keep its bytes), and a file
// that has another name is not opened for writing. Reading through a hard link is allowed.
// Folders, pipes and devices under a name are refused with access denied.
//
// Programs on one drive share it as under a file-sharing loader: a file is being written from
// its create until that handle is closed, and while another program writes it, it is not
// created anew, deleted, put in another's place or replaced, nor opened with a sharing mode
// that denies writing (sharing violation); while this program writes it, it is not deleted
// nor opened denying writes either. A create or a replace that meets a sharing violation tries
// again for a short while (MachineConfig::sharing_wait) before it reports it, as DOS retries.
// The new file a create makes, and an old file a replace keeps aside, are named only for a
// moment, under names no DOS program can make; such names left behind by a stopped program
// are cleared by the next create, delete or replace of the name. A drive that cannot lock
// files, exchange two names or link a second name is used as one program uses it.
//
// Every call is a yield point. Results are DOS results: a value >= 0 on success, or minus the
// DOS error code.
#pragma once
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pc/types.h"

namespace pc {

class Machine;

// DOS error codes (results are their negatives).
inline constexpr int kDosInvalidFunction = 1;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosNotEnoughMemory = 8;
inline constexpr int kDosInvalidAccess = 12;
inline constexpr int kDosNotSameDevice = 17;
inline constexpr int kDosSeekError = 25;
inline constexpr int kDosWriteFault = 29;
inline constexpr int kDosSharingViolation = 32;
inline constexpr int kDosFileExists = 80;

// Open modes.
inline constexpr int kDosRead = 0;
inline constexpr int kDosWrite = 1;
inline constexpr int kDosReadWrite = 2;
// Sharing modes, or-ed into an open mode.
inline constexpr int kDosDenyAll = 0x10;
inline constexpr int kDosDenyWrite = 0x20;

// Seek origins.
inline constexpr int kDosSeekSet = 0;
inline constexpr int kDosSeekCur = 1;
inline constexpr int kDosSeekEnd = 2;

// Standard handles: 0 input, 1 output, 2 error output (console: reads give 0 bytes, writes
// are accepted and dropped), 3 auxiliary (likewise), 4 printer.
inline constexpr int kDosPrinterHandle = 4;
inline constexpr int kDosMaxHandles = 20;

// Opens an existing file; mode 0 read, 1 write, 2 read/write, with a sharing mode: deny-all and
// deny-write are refused while another program writes the file; the others are not checked.
// "PRN", "PRN:" and "PRN.ext" in any case open the printer; writes to a printer
// that is off line (MachineConfig::printer_offline) fail with a write fault.
int dos_open(std::string_view name, int mode);
// Creates a file, open for read/write: a new, empty file takes the name (an existing file of
// that name is replaced, as a truncation would).
int dos_create(std::string_view name);
// Creates a file that must not exist yet (function 5Bh): file exists (80) when the name is
// taken, also by a program that takes it at the same moment.
int dos_create_new(std::string_view name);
// Reads up to count bytes at the position; 0 at the end of the file.
int dos_read(int handle, void* buf, u16 count);
// Writes count bytes at the position; a write of 0 bytes truncates the file there.
int dos_write(int handle, const void* buf, u16 count);
// Moves the position to offset from the start (0), the position (1) or the end (2) and
// returns the new position. Beyond the end is allowed; before the start is a seek error.
s32 dos_seek(int handle, s32 offset, int whence);
int dos_close(int handle);
int dos_delete(std::string_view name);
// Renames a file (function 56h); refused with access denied when the new name exists.
int dos_rename(std::string_view from, std::string_view to);
// Puts the file `from` in the place of `to` with one rename: whenever the machine stops, `to`
// names its old file or the new one, whole; with MachineConfig::flush_replaced the new file's
// bytes are on the disk before the rename and the folder's entry after it. `from` may still
// be open on the handle that wrote it. `to` may be missing; an existing `to` must be a plain
// file. A drive extension for safe saving: DOS itself has only delete and rename.
int dos_replace(std::string_view from, std::string_view to);
// dos_replace for several files at once, all or none: every name is checked, the old files are
// held against other programs, and (when flushing) every new file is on the disk before the
// first rename; the renames follow back to back and the folders are flushed once after them.
// Each old file but the last waits under another name until all are in place: the new file's
// name where the drive can exchange two names, else a name of its own. When a rename fails the
// ones before it are taken back; an old file that cannot be put back is left under the name it
// waits under, never deleted. Two moves that name one file are refused (access denied).
// A stop between two renames can leave the first files new and the rest old.
struct DosMove {
  std::string_view from, to;
};
struct DosReplaceFault {
  std::size_t move = 0;  // the move at fault
  bool undone = true;    // every name holds the file it held before
};
int dos_replace_all(std::span<const DosMove> moves, DosReplaceFault* fault = nullptr);
s32 dos_file_length(int handle);

// Blocks of memory from the conventional-memory budget: each costs its size rounded up to
// 16-byte paragraphs plus a 16-byte header. nullptr when the budget cannot hold it. The
// bytes are zeroed.
void* dos_alloc(u32 bytes);
// Gives a block back; a pointer that is not a block is ignored.
void dos_free(void* block);
// Bytes free: conventional memory less the program and the blocks with their headers.
u32 dos_free_memory();

// Ctrl-Break checking flag (DOS function 33h; off at start). Interrupt 21h function 33h,
// subfunction 0 (get into DL) and 1 (set from DL), reaches the same flag. Whatever the flag,
// a Ctrl-Break (the BIOS's interrupt 1Bh) is noted for the command interpreter.
bool dos_get_break();
void dos_set_break(bool on);

class Dos {
 public:
  explicit Dos(Machine& m);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  int open(std::string_view name, int mode);
  int create(std::string_view name);
  int create_new(std::string_view name);
  int read(int handle, void* buf, u16 count);
  int write(int handle, const void* buf, u16 count);
  s32 seek(int handle, s32 offset, int whence);
  int close(int handle);
  int remove(std::string_view name);
  int rename(std::string_view from, std::string_view to);
  int replace(std::string_view from, std::string_view to);
  int replace_all(std::span<const DosMove> moves, DosReplaceFault* fault);
  s32 file_length(int handle);
  // Called before each host step of a replace (a flush of a new file, a rename or a link that
  // moves a name, the flush of a folder), so that tests can stop the program there.
  enum class ReplaceStep { kFlushFile, kRename, kFlushFolder };
  void set_replace_hook(std::function<void(ReplaceStep)> hook) { replace_hook_ = std::move(hook); }
  // Bytes that writes may still add to the drive.
  std::uint64_t drive_free() const { return drive_free_; }

  void* alloc(u32 bytes);
  void free(void* block);
  u32 free_memory() const;

  // The files open and the memory blocks held now. When a program started after `before` ends,
  // release_since closes the files and frees the blocks it left, as DOS does at a program's end.
  struct Holdings {
    std::array<bool, kDosMaxHandles> open{};
    std::vector<void*> blocks;
  };
  Holdings holdings() const;
  void release_since(const Holdings& before);

  bool break_check() const { return break_check_; }
  void set_break_check(bool on) { break_check_ = on; }
  // Whether Ctrl-Break was pressed (interrupt 1Bh) since the last time this was asked.
  bool take_break() { return std::exchange(break_pending_, false); }
  void note_break() { break_pending_ = true; }
  // Interrupt 21h functions that are not ours go to the vector found at start.
  Isr previous_int21() const { return previous_int21_; }

 private:
  enum class Device : u8 { kNone, kConsole, kPrinter, kFile };
  struct Handle {
    Device device = Device::kNone;
    int fd = -1;  // host file, for kFile
    int access = kDosReadWrite;
  };
  struct Block {
    std::unique_ptr<u8[]> bytes;
    u32 cost;
  };

  Handle* find(int handle);
  int free_slot() const;
  // Whether the entry is a file that another program is writing (not one open here).
  bool written_elsewhere(int dir_fd, const std::string& entry) const;
  // Whether a handle of this program is open for writing on the file.
  bool written_here(int fd) const;
  bool written_here(int dir_fd, const std::string& entry) const;
  int create_file(std::string_view name, bool replace);
  int replace_all_once(std::span<const DosMove> moves, DosReplaceFault& fault);
  // Runs a call again while it meets a sharing violation, for at most the sharing wait.
  int with_sharing_retries(const std::function<int()>& call) const;
  void step(ReplaceStep s) const {
    if (replace_hook_) replace_hook_(s);
  }
  int open_printer(int access);
  int write_printer(const void* buf, u16 count);

  std::filesystem::path drive_;
  std::filesystem::path printer_;
  std::uint64_t drive_free_;
  bool printer_offline_;
  bool flush_replaced_;
  std::chrono::milliseconds sharing_wait_;
  std::function<void(ReplaceStep)> replace_hook_;
  std::array<Handle, kDosMaxHandles> handles_{};
  u32 budget_;
  u32 used_ = 0;
  std::unordered_map<void*, Block> blocks_;
  bool break_check_ = false;
  bool break_pending_ = false;
  Isr previous_int21_ = nullptr;
};

}  // namespace pc
