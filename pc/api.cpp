/*
 * Carries a program's port, vector and interrupt calls to the shared machine, mostly yielding
 * first so that due interrupts run before the call takes effect.
 */
#include "pc/api.h"

namespace pc {

void outportb(u16 port, u8 value) {
  Machine& m = machine();
  m.yield();
  m.port_out(port, value);
  // An end of interrupt or an unmask lets a held request in at once.
  m.deliver_interrupts();
}

// Each byte write yields on its own, so an interrupt handler can run between the two.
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
  // Set before the yield, so that interrupts held until now can arrive within this call.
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
  m.yield(m.config().interrupt_cost);
  m.software_interrupt(n, r);
}

Regs& isr_regs() { return machine().regs(); }

}  // namespace pc
