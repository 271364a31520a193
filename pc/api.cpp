#include "pc/api.h"

namespace pc {

namespace {

bool in_bios_data(u32 addr) { return addr >= 0x400 && addr < 0x500; }

}  // namespace

void outportb(u16 port, u8 value) {
  Machine& m = machine();
  m.yield();
  m.port_out(port, value);
  // An end of interrupt or an unmask lets a held request in at once.
  m.deliver_interrupts();
}

u8 inportb(u16 port) {
  Machine& m = machine();
  m.yield();
  return m.port_in(port);
}

void outport(u16 port, u16 value) {
  outportb(port, u8(value));
  outportb(u16(port + 1), u8(value >> 8));
}

u16 inport(u16 port) {
  u8 lo = inportb(port);
  return u16(lo | (inportb(u16(port + 1)) << 8));
}

void disable() {
  Machine& m = machine();
  m.yield();
  m.set_interrupts_enabled(false);
}

void enable() {
  Machine& m = machine();
  m.set_interrupts_enabled(true);
  m.yield();
}

Isr getvect(u8 n) {
  Machine& m = machine();
  m.yield();
  return m.vector(n);
}

void setvect(u8 n, Isr handler) {
  Machine& m = machine();
  m.yield();
  m.set_vector(n, handler);
}

void int86(u8 n, Regs& r) {
  Machine& m = machine();
  m.yield();
  m.software_interrupt(n, r);
}

Regs& isr_regs() { return machine().regs(); }

u8 peekb(u16 seg, u16 off) {
  Machine& m = machine();
  u32 addr = Machine::linear(seg, off);
  if (in_bios_data(addr)) m.yield();
  return m.read8(addr);
}

void pokeb(u16 seg, u16 off, u8 value) { machine().write8(Machine::linear(seg, off), value); }

u16 peek(u16 seg, u16 off) {
  Machine& m = machine();
  u32 addr = Machine::linear(seg, off);
  if (in_bios_data(addr)) m.yield();
  return m.read16(addr);
}

void poke(u16 seg, u16 off, u16 value) { machine().write16(Machine::linear(seg, off), value); }

}  // namespace pc
