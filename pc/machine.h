// The emulated PC: virtual time, ports, memory, interrupts and the devices.
#pragma once
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/pic.h"
#include "pc/scheduler.h"
#include "pc/types.h"

namespace pc {

class Host;
class Pit;
class Keyboard;
class GamePort;
class Video;
class Speaker;
class Dsp;
class Opl;
class Mixer;
class Dos;

// CPU registers as software interrupts see them.
struct Regs {
  u16 ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, ds = 0;
  bool carry = false;
  bool zero = false;
  u8 al() const { return u8(ax); }
  u8 ah() const { return u8(ax >> 8); }
  u8 bl() const { return u8(bx); }
  u8 bh() const { return u8(bx >> 8); }
  u8 cl() const { return u8(cx); }
  u8 ch() const { return u8(cx >> 8); }
  u8 dl() const { return u8(dx); }
  u8 dh() const { return u8(dx >> 8); }
  void set_al(u8 v) { ax = u16((ax & 0xFF00) | v); }
  void set_ah(u8 v) { ax = u16((ax & 0x00FF) | (v << 8)); }
  void set_bl(u8 v) { bx = u16((bx & 0xFF00) | v); }
  void set_bh(u8 v) { bx = u16((bx & 0x00FF) | (v << 8)); }
  void set_cl(u8 v) { cx = u16((cx & 0xFF00) | v); }
  void set_ch(u8 v) { cx = u16((cx & 0x00FF) | (v << 8)); }
  void set_dl(u8 v) { dx = u16((dx & 0xFF00) | v); }
  void set_dh(u8 v) { dx = u16((dx & 0x00FF) | (v << 8)); }
};

struct MachineConfig {
  // Host folder that is the emulated drive C: (the current directory is its root).
  std::filesystem::path drive = ".";
  // Host file that receives what is written to "PRN"; empty: <drive>/prn.out.
  std::filesystem::path printer;
  // Virtual cost of every call into the machine.
  Ticks yield_cost = 2;
  // Virtual cost of a software interrupt (int86) into the BIOS: the INT, the routine and the
  // IRET take a few microseconds on the PC whose speed the yield cost gives.
  Ticks interrupt_cost = 8;
  // Conventional memory and the part of it the program itself occupies.
  u32 conventional_memory = 640 * 1024;
  u32 program_size = 160 * 1024;
  // Monochrome display adapter instead of colour.
  bool monochrome = false;
  // The sound card's FM chip and DSP answer at their ports (without them the ports read FFh).
  bool opl_present = true;
  bool dsp_present = true;
  // Bytes that writes may still add to the files of the drive; a write that would grow the
  // drive beyond it writes what fits and returns the short count, as DOS does on a full disk.
  // Deletes and truncations give nothing back.
  std::uint64_t drive_free = UINT64_MAX;
  // A printer that is off line: writes to "PRN" fail with a write fault.
  bool printer_offline = false;
  // dos_replace puts the new file's bytes on the disk before the rename, so that even a power
  // cut leaves the old file or the new one (the hosts ask for it; a stopped program leaves one
  // or the other without it, and tests and fuzz rigs go faster).
  bool flush_replaced = false;
  // How long a create or a replace that meets another program's file tries again before it
  // reports a sharing violation.
  std::chrono::milliseconds sharing_wait{1000};
  Host* host = nullptr;
};

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  // Distinct for every machine built in this process, starting at 1.
  std::uint64_t serial() const { return serial_; }
  Host* host() const { return config_.host; }
  void set_host(Host* h);
  // Switches the machine off and on again: afterwards it is what a machine newly built with the
  // configuration it was built with would be, under a new serial. Its memory is kept and cleared
  // rather than allocated anew.
  void reset();

  // --- virtual time ---
  Ticks now() const { return now_; }
  Scheduler& scheduler() { return scheduler_; }
  // Every call into the machine: time moves on by the yield cost, due events run, and
  // pending interrupts are delivered. With nothing due this is an add and two compares.
  void yield() { yield(config_.yield_cost); }
  void yield(Ticks cost) {
    advance(cost);
    deliver_interrupts();
  }
  // Moves time on by dt, running device events as they fall due (no interrupts delivered).
  void advance(Ticks dt) {
    now_ += dt;
    if (now_ >= scheduler_.next_due()) [[unlikely]]
      run_events();
  }
  // Lets dt pass as a busy-waiting program would, delivering interrupts as they come.
  void idle(Ticks dt);
  // Lets time pass to the next device event (at most `limit`) and delivers the interrupts it
  // brings, as a CPU halted until the next interrupt would.
  void wait_for_event(Ticks limit = kMaxWait);
  void set_yield_cost(Ticks t) { config_.yield_cost = t; }
  static constexpr Ticks kMaxWait = kPitHz / 100;
  // Hardware interrupts delivered so far.
  std::uint64_t interrupts_delivered() const { return interrupts_delivered_; }
  // Moves time on over the rounds of a polling loop that would end before the next device
  // event, each taking `cost`: with nothing run between, they read what the last round read.
  void skip_polls(Ticks cost) {
    const Ticks due = scheduler_.next_due();
    if (cost > 0 && due > now_) now_ += (due - now_ - 1) / cost * cost;
  }

  // --- CPU and interrupts ---
  bool interrupts_enabled() const { return if_; }
  void set_interrupts_enabled(bool on) { if_ = on; }
  void deliver_interrupts() {
    if (if_ && pic_->requested()) [[unlikely]]
      deliver_requested();
  }
  Isr vector(u8 n) const { return vectors_[n]; }
  void set_vector(u8 n, Isr h) { vectors_[n] = h; }
  // Runs software interrupt n through the vector table with the given registers: the
  // handler reads and writes r itself through regs().
  void software_interrupt(u8 n, Regs& r) {
    // Restores the outer registers and flag however the handler ends (a program exit
    // thrown from inside a wait leaves through here).
    struct Outer {
      Machine& m;
      Regs* regs;
      bool flag;
      ~Outer() {
        m.regs_ = regs;
        m.if_ = flag;
      }
    } outer{*this, regs_, if_};
    regs_ = &r;
    if_ = false;
    vectors_[n]();
  }
  Regs& regs() { return *regs_; }

  // --- ports ---
  using PortIn = std::function<u8(u16)>;
  using PortOut = std::function<void(u16, u8)>;
  void map_ports(u16 first, u16 last, PortIn in, PortOut out);
  u8 port_in(u16 port) {
    const PortHandler& h = port_handlers_[port_map_[port]];
    return h.in ? h.in(port) : 0xFF;
  }
  void port_out(u16 port, u8 value) {
    const PortHandler& h = port_handlers_[port_map_[port]];
    if (h.out) h.out(port, value);
  }

  // --- memory (1 MB real-mode address space; A0000h-BFFFFh belongs to the video adapter) ---
  static u32 linear(u16 seg, u16 off) { return ((u32(seg) << 4) + off) & 0xFFFFF; }
  u8 read8(u32 addr) {
    addr &= 0xFFFFF;
    if (addr < kVideoFirst) [[likely]]
      return ram_[addr];
    return read8_upper(addr);
  }
  void write8(u32 addr, u8 v) {
    addr &= 0xFFFFF;
    if (addr < kVideoFirst) [[likely]] {
      ram_[addr] = v;
      return;
    }
    write8_upper(addr, v);
  }
  u16 read16(u32 addr) { return u16(read8(addr) | (read8(addr + 1) << 8)); }
  void write16(u32 addr, u16 v) {
    write8(addr, u8(v));
    write8(addr + 1, u8(v >> 8));
  }
  u32 read32(u32 addr) { return u32(read16(addr)) | (u32(read16(addr + 2)) << 16); }
  void write32(u32 addr, u32 v) {
    write16(addr, u16(v));
    write16(addr + 2, u16(v >> 16));
  }

  // --- devices ---
  Pic& pic() { return *pic_; }
  Pit& pit() { return *pit_; }
  Keyboard& keyboard() { return *keyboard_; }
  GamePort& gameport() { return *gameport_; }
  Video& video() { return *video_; }
  Speaker& speaker() { return *speaker_; }
  Dsp& dsp() { return *dsp_; }
  Opl& opl() { return *opl_; }
  Mixer& mixer() { return *mixer_; }
  Dos& dos() { return *dos_; }

  // Large device memories outlive a reset: a device takes one, zeroed, when it is built and
  // gives it back when it goes.
  std::vector<u8> take_buffer(std::size_t size);
  void give_back(std::vector<u8> buffer);

 private:
  static constexpr u32 kVideoFirst = 0xA0000;
  void run_events();
  void deliver_requested();
  u8 read8_upper(u32 addr);
  void write8_upper(u32 addr, u8 v);
  void schedule_host_sync();
  void power_on();
  void power_off();

  MachineConfig built_config_;  // as given, for a reset
  MachineConfig config_;
  std::uint64_t serial_;
  Ticks now_ = 0;
  std::uint64_t interrupts_delivered_ = 0;
  Scheduler scheduler_;
  Scheduler::EventId host_sync_event_ = 0;
  bool if_ = true;
  std::array<Isr, 256> vectors_{};
  Regs cpu_regs_;
  Regs* regs_ = &cpu_regs_;  // those of the software interrupt running, if any
  std::vector<u8> ram_;

  struct PortHandler {
    PortIn in;
    PortOut out;
  };
  std::vector<PortHandler> port_handlers_;
  std::vector<u16> port_map_;  // port -> index into port_handlers_ (0: nothing there)
  std::vector<std::vector<u8>> spare_buffers_;

  std::unique_ptr<Pic> pic_;
  std::unique_ptr<Pit> pit_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<GamePort> gameport_;
  std::unique_ptr<Video> video_;
  std::unique_ptr<Speaker> speaker_;
  std::unique_ptr<Dsp> dsp_;
  std::unique_ptr<Opl> opl_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<Dos> dos_;
};

namespace detail {
extern Machine* current_machine;
[[noreturn]] void no_machine();
}  // namespace detail

// The machine the program runs on (the most recently built one that still exists).
inline Machine& machine() {
  if (!detail::current_machine) [[unlikely]]
    detail::no_machine();
  return *detail::current_machine;
}
inline bool has_machine() { return detail::current_machine != nullptr; }

}  // namespace pc
