// The calls a DOS program makes into the machine: ports, interrupts, memory, BIOS.
// Every call is a yield point: virtual time moves on and due interrupts are delivered first.
// Plain memory access (peek/poke) is not, except reads of the BIOS data area, which
// programs busy-poll (the tick count, the keyboard buffer).
#pragma once
#include "pc/machine.h"
#include "pc/types.h"

namespace pc {

void outportb(u16 port, u8 value);
// Busy-polled (retrace, game port): inline, so a poll costs little more than the yield.
inline u8 inportb(u16 port) {
  Machine& m = machine();
  m.yield();
  return m.port_in(port);
}
// Word access: the low byte at port, the high byte at port + 1.
void outport(u16 port, u16 value);
u16 inport(u16 port);

void disable();  // clear the interrupt flag
void enable();   // set the interrupt flag

Isr getvect(u8 n);
void setvect(u8 n, Isr handler);

// Software interrupt n through the vector table (it costs MachineConfig::interrupt_cost). A
// handler reads and writes isr_regs().
void int86(u8 n, Regs& r);
Regs& isr_regs();

namespace detail {
// The machine, after the yield of a read of the BIOS data area (other memory costs nothing).
inline Machine& reading(u32 addr) {
  Machine& m = machine();
  if (addr >= 0x400 && addr < 0x500) m.yield();
  return m;
}
}  // namespace detail

inline u8 peekb(u16 seg, u16 off) {
  const u32 addr = Machine::linear(seg, off);
  return detail::reading(addr).read8(addr);
}
inline void pokeb(u16 seg, u16 off, u8 value) { machine().write8(Machine::linear(seg, off), value); }
inline u16 peek(u16 seg, u16 off) {
  const u32 addr = Machine::linear(seg, off);
  return detail::reading(addr).read16(addr);
}
inline void poke(u16 seg, u16 off, u16 value) { machine().write16(Machine::linear(seg, off), value); }

// Runs done() until it holds, as a program reading the BIOS data area in a loop does: each
// round costs the yields of its reads, but the rounds that would end before the next device
// event are not run, only their time is added; they would read what the last round read.
// done() only reads. A round in which an interrupt handler ran took that handler's time too,
// so it tells nothing of the next round's.
template <class Done>
void poll_until(Done done) {
  Machine& m = machine();
  for (;;) {
    const Ticks start = m.now();
    const std::uint64_t interrupts = m.interrupts_delivered();
    if (done()) return;
    if (m.interrupts_delivered() == interrupts) m.skip_polls(m.now() - start);
  }
}

// A far pointer to a 16-bit word of memory; each read through it is a peek.
struct FarWordPtr {
  u16 seg;
  u16 off;
  u16 operator*() const { return peek(seg, off); }
};

}  // namespace pc
