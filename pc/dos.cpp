/*
 * Hooks the DOS and Ctrl-Break interrupts, accounts for memory blocks against a fixed budget, and
 * forwards the program's dos_ calls to the current machine's Dos object. Each of those calls goes
 * through dos_call(), which yields before the service runs, while the interrupt handlers reach the
 * same object without yielding. A caller takes holdings() before a program starts and passes it to
 * release_since() when the program ends.
 */
#include "pc/dos.h"

#include <algorithm>
#include <cstdint>

#include <unistd.h>

#include "pc/machine.h"

namespace pc {

namespace {

// Interrupt 21h: function 33h (Ctrl-Break check); everything else goes on down the chain.
void int21() {
  Machine& m = machine();
  Regs& r = m.regs();
  if (r.ah() != 0x33) {
    // With no earlier handler the call returns with its registers unchanged.
    if (Isr previous = m.dos().previous_int21()) previous();
    return;
  }
  switch (r.al()) {
    case 0x00:
      r.set_dl(m.dos().break_check() ? 1 : 0);
      break;
    case 0x01:
      m.dos().set_break_check(r.dl() != 0);
      break;
    default:
      r.set_al(0xFF);
      break;
  }
}

// Interrupt 1Bh, which the BIOS calls on Ctrl-Break.
void int1b() { machine().dos().note_break(); }

Dos& dos_call() {
  Machine& m = machine();
  m.yield();
  return m.dos();
}

}  // namespace

Dos::Dos(Machine& m)
    : drive_(m.config().drive),
      printer_(m.config().printer),
      drive_free_(m.config().drive_free),
      printer_offline_(m.config().printer_offline),
      flush_replaced_(m.config().flush_replaced),
      sharing_wait_(m.config().sharing_wait),
      budget_(m.config().conventional_memory > m.config().program_size
                  ? m.config().conventional_memory - m.config().program_size
                  : 0) {
  if (printer_.empty()) printer_ = drive_ / "prn.out";
  // Handles 0 to 3 are the console and 4 the printer; the rest stay kNone and are free for files.
  for (int i = 0; i < kDosPrinterHandle; ++i) handles_[std::size_t(i)] = {Device::kConsole};
  handles_[kDosPrinterHandle] = {Device::kPrinter};
  // Must be read before the new vector is set, or int21 would pass calls on to itself without end.
  previous_int21_ = m.vector(0x21);
  m.set_vector(0x21, &int21);
  m.set_vector(0x1B, &int1b);
}

Dos::~Dos() {
  for (Handle& h : handles_) {
    // Only handles with a host file have a descriptor; the console's stay at -1.
    if (h.fd >= 0) ::close(h.fd);
    h = Handle{};
  }
}

// --- memory ---

namespace {

// A block's share of the budget: whole paragraphs and a one-paragraph header.
std::uint64_t block_cost(u32 bytes) { return (std::uint64_t(bytes) + 15) / 16 * 16 + 16; }

}  // namespace

void* Dos::alloc(u32 bytes) {
  std::uint64_t cost = block_cost(bytes);
  // Past this check the cost fits in 32 bits, and used_ never exceeds budget_, so free_memory()
  // cannot wrap below zero.
  if (cost > free_memory()) return nullptr;
  Block b{std::make_unique<u8[]>(bytes ? bytes : 1), u32(cost)};
  // Taken before the block is moved into the map; the move leaves the bytes at the same address,
  // which is also the key.
  void* p = b.bytes.get();
  blocks_.emplace(p, std::move(b));
  used_ += u32(cost);
  return p;
}

void Dos::free(void* block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end()) return;
  // Read before the erase, which destroys the entry and releases its bytes.
  used_ -= it->second.cost;
  blocks_.erase(it);
}

u32 Dos::free_memory() const { return budget_ - used_; }

Dos::Holdings Dos::holdings() const {
  Holdings h;
  // The standard handles count as open too, so release_since leaves them alone if they were open
  // before.
  for (std::size_t i = 0; i < handles_.size(); ++i) h.open[i] = handles_[i].device != Device::kNone;
  for (const auto& [p, b] : blocks_) h.blocks.push_back(p);
  return h;
}

void Dos::release_since(const Holdings& before) {
  for (std::size_t i = 0; i < handles_.size(); ++i)
    if (!before.open[i] && handles_[i].device != Device::kNone) close(int(i));
  // Collected first because free() erases from blocks_, which would invalidate the iterator of a
  // loop over it.
  std::vector<void*> left;
  for (const auto& [p, b] : blocks_)
    if (std::find(before.blocks.begin(), before.blocks.end(), p) == before.blocks.end()) left.push_back(p);
  for (void* p : left) free(p);
}

// --- the program's calls ---

int dos_open(std::string_view name, int mode) { return dos_call().open(name, mode); }
int dos_create(std::string_view name) { return dos_call().create(name); }
int dos_create_new(std::string_view name) { return dos_call().create_new(name); }
int dos_read(int handle, void* buf, u16 count) { return dos_call().read(handle, buf, count); }
int dos_write(int handle, const void* buf, u16 count) {
  return dos_call().write(handle, buf, count);
}
s32 dos_seek(int handle, s32 offset, int whence) {
  return dos_call().seek(handle, offset, whence);
}
int dos_close(int handle) { return dos_call().close(handle); }
int dos_delete(std::string_view name) { return dos_call().remove(name); }
int dos_rename(std::string_view from, std::string_view to) {
  return dos_call().rename(from, to);
}
int dos_replace(std::string_view from, std::string_view to) {
  return dos_call().replace(from, to);
}
int dos_replace_all(std::span<const DosMove> moves, DosReplaceFault* fault) {
  return dos_call().replace_all(moves, fault);
}
s32 dos_file_length(int handle) { return dos_call().file_length(handle); }

void* dos_alloc(u32 bytes) { return dos_call().alloc(bytes); }
void dos_free(void* block) { dos_call().free(block); }
u32 dos_free_memory() { return dos_call().free_memory(); }

bool dos_get_break() { return dos_call().break_check(); }
void dos_set_break(bool on) { dos_call().set_break_check(on); }

}  // namespace pc
