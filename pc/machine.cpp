/*
 * Builds and tears down the devices of the emulated PC and drives its virtual time. power_on sets
 * up the vector table, port map and BIOS data before it constructs the devices; power_off removes
 * them in reverse order, and reset runs one after the other with the state cleared in between.
 * When time reaches a scheduled event, run_events runs it; idle and wait_for_event then deliver
 * the interrupts that such events raise, through the vector table.
 */
#include "pc/machine.h"

#include <algorithm>
#include <stdexcept>

#include "pc/bda.h"
#include "pc/dos.h"
#include "pc/dsp.h"
#include "pc/gameport.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/mixer.h"
#include "pc/opl.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace pc {

namespace {

std::uint64_t g_machines_built = 0;

void unused_interrupt() {}

// Hardware interrupt with no handler of its own: acknowledge it and go on.
void unused_irq() { machine().port_out(0x20, 0x20); }

}  // namespace

namespace detail {

Machine* current_machine = nullptr;

void no_machine() { throw std::logic_error("no emulated machine"); }

}  // namespace detail

Machine::Machine(MachineConfig config)
    : built_config_(std::move(config)), ram_(0x100000, 0), port_map_(0x10000, 0) {
  power_on();
}

Machine::~Machine() {
  power_off();
  if (detail::current_machine == this) detail::current_machine = nullptr;
}

void Machine::reset() {
  power_off();
  now_ = 0;
  scheduler_ = Scheduler{};
  // This id belonged to the scheduler just replaced. Left in place, schedule_host_sync would try
  // to cancel it in the new one.
  host_sync_event_ = 0;
  if_ = true;
  cpu_regs_ = Regs{};
  regs_ = &cpu_regs_;
  std::fill(ram_.begin(), ram_.end(), u8(0));
  std::fill(port_map_.begin(), port_map_.end(), u16(0));
  power_on();
}

void Machine::power_on() {
  config_ = built_config_;
  serial_ = ++g_machines_built;
  // Entry 0 is the empty handler that unmapped ports point to: reads give FFh and writes do
  // nothing. It must exist before a device calls map_ports.
  port_handlers_.assign(1, PortHandler{});
  if (config_.printer.empty()) config_.printer = config_.drive / "prn.out";
  detail::current_machine = this;
  // The defaults go in before the devices are built, so that handlers installed by a constructor,
  // such as the keyboard's, are not overwritten.
  vectors_.fill(&unused_interrupt);
  for (u8 n = 8; n < 16; ++n) vectors_[n] = &unused_irq;

  write16(bda::kEquipment, config_.monochrome ? 0x0030 : 0x0020);
  write16(bda::kMemorySize, u16(config_.conventional_memory / 1024));
  write16(bda::kCrtcBase, config_.monochrome ? 0x3B4 : 0x3D4);

  pic_ = std::make_unique<Pic>(*this);
  pit_ = std::make_unique<Pit>(*this);
  keyboard_ = std::make_unique<Keyboard>(*this);
  gameport_ = std::make_unique<GamePort>(*this);
  video_ = std::make_unique<Video>(*this);
  speaker_ = std::make_unique<Speaker>(*this);
  dsp_ = std::make_unique<Dsp>(*this);
  opl_ = std::make_unique<Opl>(*this);
  mixer_ = std::make_unique<Mixer>(*this);
  dos_ = std::make_unique<Dos>(*this);
  schedule_host_sync();
}

// Devices may still cancel their events; they go before the scheduler.
void Machine::power_off() {
  dos_.reset();
  mixer_.reset();
  opl_.reset();
  dsp_.reset();
  speaker_.reset();
  video_.reset();
  gameport_.reset();
  keyboard_.reset();
  pit_.reset();
  pic_.reset();
}

std::vector<u8> Machine::take_buffer(std::size_t size) {
  for (auto it = spare_buffers_.begin(); it != spare_buffers_.end(); ++it) {
    if (it->size() != size) continue;
    std::vector<u8> buffer = std::move(*it);
    spare_buffers_.erase(it);
    std::fill(buffer.begin(), buffer.end(), u8(0));
    return buffer;
  }
  return std::vector<u8>(size, 0);
}

void Machine::give_back(std::vector<u8> buffer) { spare_buffers_.push_back(std::move(buffer)); }

void Machine::set_host(Host* h) {
  config_.host = h;
  schedule_host_sync();
}

// The host's periodic call, at the period it asks for (none when it asks for 0).
void Machine::schedule_host_sync() {
  if (host_sync_event_) scheduler_.cancel(host_sync_event_);
  host_sync_event_ = 0;
  Ticks period = config_.host ? config_.host->sync_period() : 0;
  if (period == 0) return;
  host_sync_event_ = scheduler_.at(now_ + period, [this] {
    // Cleared first so that rescheduling does not cancel the event now running. The next call is
    // booked before sync, so a set_host from inside sync can replace it.
    host_sync_event_ = 0;
    schedule_host_sync();
    if (config_.host) config_.host->sync(*this);
  });
}

void Machine::run_events() {
  Ticks target = now_;
  // Gives events their own time: if advance moved from 100 to 150 and an event was due at 120, it
  // sees now_ as 120, and the clock then returns to 150.
  scheduler_.run_until(target, [this](Ticks t) { now_ = t; });
  now_ = target;
}

void Machine::idle(Ticks dt) {
  Ticks target = now_ + dt;
  // The target is fixed at the start, so time spent in interrupt handlers counts towards dt.
  while (now_ < target) {
    Ticks step = target - now_;
    Ticks due = scheduler_.next_due();
    if (due > now_ && due - now_ < step) step = due - now_;
    if (step == 0) step = 1;
    advance(step);
    deliver_interrupts();
  }
}

void Machine::wait_for_event(Ticks limit) {
  Ticks due = scheduler_.next_due();
  // An event already due gives a step of 0, and advance(0) still runs it.
  Ticks step = due > now_ ? due - now_ : 0;
  advance(step < limit ? step : limit);
  deliver_interrupts();
}

void Machine::deliver_requested() {
  while (if_) {
    int irq = pic_->pending();
    if (irq < 0) return;
    pic_->acknowledge(irq);
    ++interrupts_delivered_;
    // The interrupt gate clears IF; the return restores the flags the CPU pushed.
    if_ = false;
    vectors_[Pic::kVectorBase + irq]();
    if_ = true;
  }
}

void Machine::map_ports(u16 first, u16 last, PortIn in, PortOut out) {
  port_handlers_.push_back(PortHandler{std::move(in), std::move(out)});
  u16 index = u16(port_handlers_.size() - 1);
  // The counter is wider than a port number: a u16 would wrap to 0 after FFFFh and never end the
  // loop. A later mapping of the same port replaces the earlier one.
  for (u32 p = first; p <= last; ++p) port_map_[p] = index;
}

u8 Machine::read8_upper(u32 addr) {
  if (addr < 0xC0000) return video_->read(addr);
  return ram_[addr];
}

void Machine::write8_upper(u32 addr, u8 v) {
  if (addr < 0xC0000) video_->write(addr, v);
  // C0000h and above is ROM.
}

}  // namespace pc
