/*
 * Models the three counters without ticking them. A channel keeps its reload value and the time it
 * started, and its count and output level are computed from the clocks elapsed whenever they are
 * asked for. A control word stops a channel, and the count bytes that follow restart it through
 * load. Channel 0 alone needs scheduler events, to raise IRQ0 on time, while changes to channel 2
 * or its port 61h bits are passed on to the speaker.
 */
#include "pc/pit.h"

#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/speaker.h"

namespace pc {

namespace {

constexpr u16 kControlPort = 0x43;
constexpr u8 kGate2Bit = 0x01;
constexpr u8 kSpeakerDataBit = 0x02;
constexpr u8 kWritableBits61 = 0x0F;
constexpr u8 kRefreshBit = 0x10;
constexpr u8 kOut2Bit = 0x20;

bool periodic(u8 mode) { return mode == 2 || mode == 3; }
bool gate_triggered(u8 mode) { return mode == 1 || mode == 5; }
// A full 65536 does not fit in the 16-bit count register, so a written 0 stands for it.
u32 count_from_word(u32 word) { return word == 0 ? 65536 : word; }

}  // namespace

Pit::Pit(Machine& m) : m_(m) {
  m.map_ports(
      0x40, 0x43, [this](u16 p) { return in(p); }, [this](u16 p, u8 v) { out(p, v); });
  m.map_ports(
      0x61, 0x61, [this](u16) { return port61_in(); }, [this](u16, u8 v) { port61_out(v); });

  // As the BIOS leaves them: channel 0 at 18.2 Hz, channel 1 refreshing memory, channel 2
  // ready for a tone with its gate closed.
  const Ticks now = m.now();
  channels_[0] = Channel{.mode = 3, .reload = 65536, .running = true, .start = now};
  channels_[1] = Channel{.mode = 2, .reload = kRefreshCount, .running = true, .start = now};
  channels_[2] = Channel{.mode = 3, .reload = 65536, .running = true, .gate = false, .start = now};
  // The field starts out true, which would make the status byte report a count still to be loaded.
  for (Channel& c : channels_) c.null_count = false;
  schedule_irq0();
  install_bios_timer(m);
}

Pit::~Pit() {
  // The event's callback holds this, so it must not outlive the timer.
  if (irq0_event_) m_.scheduler().cancel(irq0_event_);
}

// --- ports 40h-43h ---

u8 Pit::in(u16 port) {
  if (port == kControlPort) return 0xFF;
  return read_count(port - 0x40);
}

void Pit::out(u16 port, u8 v) {
  if (port == kControlPort)
    control(v);
  else
    write_count(port - 0x40, v);
}

// Bits 7-6 pick the channel, 5-4 the byte access, 3-1 the mode and 0 BCD. B6h, for example, is
// channel 2, low then high byte, mode 3, binary. Half-written counts and unread latches are
// dropped, so the next count byte is taken as a first byte.
void Pit::control(u8 v) {
  int channel = v >> 6;
  if (channel == 3) {
    read_back(v);
    return;
  }
  u8 access = (v >> 4) & 3;
  if (access == 0) {
    latch_count(channel);
    return;
  }
  Channel& c = channels_[channel];
  u8 mode = (v >> 1) & 7;
  c.mode = mode >= 6 ? u8(mode - 4) : mode;
  c.access = access;
  c.bcd = (v & 1) != 0;
  // The counter stops until a new count is written.
  c.running = false;
  c.triggered = false;
  c.null_count = true;
  c.write_high = false;
  c.read_high = false;
  c.count_latched = false;
  c.status_latched = false;
  // With running false this just cancels the pending interrupt.
  if (channel == 0) schedule_irq0();
  if (channel == 2) notify_speaker();
}

// Bits 1 to 3 select channels 0 to 2, and bits 4 and 5 ask for status and count when clear. C2h
// therefore latches both for channel 0. A status not yet read is kept.
void Pit::read_back(u8 v) {
  for (int channel = 0; channel < 3; ++channel) {
    if (!(v & (2u << channel))) continue;
    Channel& c = channels_[channel];
    if (!(v & 0x10) && !c.status_latched) {
      c.status = status_byte(channel);
      c.status_latched = true;
    }
    if (!(v & 0x20)) latch_count(channel);
  }
}

void Pit::latch_count(int channel) {
  Channel& c = channels_[channel];
  if (c.count_latched) return;  // the first latch holds until it is read
  c.latch = current_count(channel);
  c.count_latched = true;
  // The latched word is read from its low byte, even if an earlier read stopped halfway.
  c.read_high = false;
}

u8 Pit::status_byte(int channel) const {
  const Channel& c = channels_[channel];
  return u8((output(channel) ? 0x80 : 0) | (c.null_count ? 0x40 : 0) | (c.access << 4) |
            (c.mode << 1) | (c.bcd ? 1 : 0));
}

// A latched status goes out before any count. With two-byte access the latch is released after the
// high byte; without a latch, the two bytes come from the live count at two different times.
u8 Pit::read_count(int channel) {
  Channel& c = channels_[channel];
  if (c.status_latched) {
    c.status_latched = false;
    return c.status;
  }
  u16 value = c.count_latched ? c.latch : current_count(channel);
  bool high;
  bool done;
  switch (c.access) {
    case 1:
      high = false;
      done = true;
      break;
    case 2:
      high = true;
      done = true;
      break;
    default:
      high = c.read_high;
      c.read_high = !c.read_high;
      done = high;
      break;
  }
  if (done) c.count_latched = false;
  return high ? u8(value >> 8) : u8(value);
}

void Pit::write_count(int channel, u8 v) {
  Channel& c = channels_[channel];
  switch (c.access) {
    case 1:
      load(channel, v);
      break;
    case 2:
      load(channel, u32(v) << 8);
      break;
    default:
      // The first byte is only stored, and a running counter carries on until the second arrives.
      // A9h then 04h loads 04A9h, which is 1193.
      if (!c.write_high) {
        c.write_low = v;
        c.write_high = true;
      } else {
        c.write_high = false;
        load(channel, c.write_low | (u32(v) << 8));
      }
      break;
  }
}

// The count starts again from now, even in the middle of a period. Modes 1 and 5 also need a gate
// edge before they count.
void Pit::load(int channel, u32 word) {
  Channel& c = channels_[channel];
  c.reload = count_from_word(word);
  c.running = true;
  c.triggered = false;
  c.null_count = false;
  c.start = m_.now();
  c.held_elapsed = 0;
  if (channel == 0) schedule_irq0();
  if (channel == 2) notify_speaker();
}

// --- counting ---

Ticks Pit::elapsed(const Channel& c) const {
  // A low gate stops modes 0 and 4 where they are; modes 1 and 5 ignore its level and react to its
  // rising edge.
  if (!c.gate) {
    if (periodic(c.mode)) return 0;  // held at the reload value
    if (c.mode == 0 || c.mode == 4) return c.held_elapsed;
  }
  return m_.now() - c.start;
}

u16 Pit::count_at(const Channel& c, Ticks e) const {
  const u32 n = c.reload;
  if (!c.running || (gate_triggered(c.mode) && !c.triggered)) return u16(n);
  switch (c.mode) {
    case 2:
      return u16(n - e % n);
    case 3: {
      // Two steps a clock through each half of the wave; odd counts read even.
      Ticks p = e % n;
      // A reload of 5 gives halves of 3 and 2 clocks, reading 4, 2, 0 and then 4, 2.
      Ticks first_half = (n + 1) / 2;
      Ticks j = p < first_half ? p : p - first_half;
      return u16((n - 2 * j) & ~1u);
    }
    default:  // 0, 1, 4, 5: down through zero and on round
      // The cast wraps below zero: a reload of 10 reads FFFEh after 12 clocks.
      return u16(n - e);
  }
}

bool Pit::output_at(const Channel& c, Ticks e) const {
  const u32 n = c.reload;
  if (!c.running) return c.mode != 0;
  switch (c.mode) {
    case 0:
      return e >= n;
    case 1:
      return !c.triggered || e >= n;
    case 2:
      // Low for the last clock of the period, so with a reload of 18 at clock 17.
      return !c.gate || e % n != n - 1;
    case 3:
      return !c.gate || e % n < (n + 1) / 2;
    case 4:
      return e != n;
    default:  // 5
      return !c.triggered || e != n;
  }
}

u16 Pit::current_count(int channel) const {
  const Channel& c = channels_.at(channel);
  return count_at(c, elapsed(c));
}

bool Pit::output(int channel) const {
  const Channel& c = channels_.at(channel);
  return output_at(c, elapsed(c));
}

// --- channel 0: IRQ0 on each rising edge of the output ---

void Pit::schedule_irq0() {
  // Without this cancel, a reload would leave two chains of interrupts running.
  if (irq0_event_) {
    m_.scheduler().cancel(irq0_event_);
    irq0_event_ = 0;
  }
  const Channel& c = channels_[0];
  if (!c.running) return;
  Ticks edge;
  switch (c.mode) {
    case 0:
    case 2:
    case 3:
      // In all three modes the output rises one full reload after the start: mode 0 ends its
      // count, and modes 2 and 3 begin a new period.
      edge = c.start + c.reload;
      break;
    case 4:
      edge = c.start + c.reload + 1;  // the end of the one-clock pulse
      break;
    default:
      return;  // modes 1 and 5 wait for a gate edge; channel 0's gate is tied high
  }
  irq0_event_ = m_.scheduler().at(edge, [this, edge] { irq0_edge(edge); });
}

void Pit::irq0_edge(Ticks edge) {
  irq0_event_ = 0;
  m_.pic().raise(0);
  const Channel& c = channels_[0];
  if (!periodic(c.mode)) return;
  // Counting from the edge rather than from the current time keeps the rate free of drift.
  Ticks next = edge + c.reload;
  irq0_event_ = m_.scheduler().at(next, [this, next] { irq0_edge(next); });
}

// --- port 61h ---

u8 Pit::port61_in() const {
  u8 v = port61_ & kWritableBits61;
  const Channel& refresh = channels_[1];
  if (refresh.running && periodic(refresh.mode) &&
      ((m_.now() - refresh.start) / refresh.reload) & 1)
    v |= kRefreshBit;
  if (output(2)) v |= kOut2Bit;
  return v;
}

void Pit::port61_out(u8 v) {
  u8 old = port61_;
  // Stored before the calls below because speaker_drive reads the data bit from here. Writing the
  // same gate bit again is no edge and does not restart the tone.
  port61_ = v & kWritableBits61;
  bool gate_changed = ((old ^ port61_) & kGate2Bit) != 0;
  bool data_changed = ((old ^ port61_) & kSpeakerDataBit) != 0;
  if (gate_changed) set_gate2((port61_ & kGate2Bit) != 0);
  if (gate_changed || data_changed) notify_speaker();
}

void Pit::set_gate2(bool on) {
  Channel& c = channels_[2];
  const Ticks now = m_.now();
  if (!on) {
    if (c.mode == 0 || c.mode == 4) c.held_elapsed = now - c.start;
    c.gate = false;
    return;
  }
  c.gate = true;
  if (c.mode == 0 || c.mode == 4) {
    // Moves the start so that the pause does not count: started at 100, closed at 130 and opened
    // at 200, it becomes 170 and the count goes on from 30 clocks.
    c.start = now - c.held_elapsed;
  } else if (periodic(c.mode)) {
    c.start = now;  // the count restarts on the rising gate
  } else if (c.running) {
    c.start = now;
    c.triggered = true;
  }
}

// --- the speaker ---

Pit::SpeakerDrive Pit::speaker_drive() const {
  const Channel& c = channels_[2];
  return SpeakerDrive{.gate = c.gate,
                      .data = (port61_ & kSpeakerDataBit) != 0,
                      .mode = c.mode,
                      .count = c.reload,
                      .start = c.start};
}

void Pit::notify_speaker() { m_.speaker().drive_changed(m_.now()); }

}  // namespace pc
