/*
 * Turns host key changes into scan code bytes and feeds them to port 60h one at a time. host_key
 * and repeat both go through send, which fills the queue; pump moves a byte from there to the port
 * latch and raises the interrupt. Pumping and repeating run as scheduler events that capture this
 * object, so the destructor cancels them.
 */
#include "pc/keyboard.h"

#include "pc/machine.h"
#include "pc/pic.h"

namespace pc {

namespace {

constexpr int kIrq = 1;
constexpr u8 kExtendedPrefix = 0xE0;
constexpr u8 kBreakBit = 0x80;
// Port 64h: system flag and keyboard not inhibited are always set.
constexpr u8 kStatusIdle = 0x14;
constexpr u8 kStatusOutputFull = 0x01;

}  // namespace

Keyboard::Keyboard(Machine& m) : m_(m) {
  m.map_ports(
      0x60, 0x60,
      [this](u16) {
        output_full_ = false;
        return data_;
      },
      nullptr);
  m.map_ports(
      0x64, 0x64, [this](u16) { return u8(kStatusIdle | (output_full_ ? kStatusOutputFull : 0)); },
      nullptr);
  install_bios_keyboard(m);
}

Keyboard::~Keyboard() {
  if (pump_event_) m_.scheduler().cancel(pump_event_);
  if (repeat_event_) m_.scheduler().cancel(repeat_event_);
}

void Keyboard::host_key(Key key, bool down) {
  if (down_[index(key)] == down) return;
  down_[index(key)] = down;
  send(key, down);
  if (down) {
    if (repeat_event_) m_.scheduler().cancel(repeat_event_);
    repeat_key_ = key;
    repeat_event_ = m_.scheduler().at(m_.now() + kRepeatDelay, [this] { repeat(); });
  } else if (repeat_event_ && key == repeat_key_) {
    m_.scheduler().cancel(repeat_event_);
    repeat_event_ = 0;
  }
}

void Keyboard::release_all() {
  for (u16 code = 0; code < down_.size(); ++code)
    if (down_[code]) host_key(Key(code), false);
}

void Keyboard::repeat() {
  repeat_event_ = m_.scheduler().at(m_.now() + kRepeatPeriod, [this] { repeat(); });
  send(repeat_key_, true);
}

void Keyboard::send(Key key, bool make) {
  // Releasing Up queues E0h, then 48h | 80h = C8h; each byte is latched with its own interrupt.
  if (is_extended(key)) queue_.push_back(kExtendedPrefix);
  queue_.push_back(u8(scan_code(key) | (make ? 0 : kBreakBit)));
  if (!pump_event_) pump();
}

// Latches the next byte once the previous interrupt has ended, then waits a byte time.
void Keyboard::pump() {
  // This event has fired, so its id is stale. With an empty queue it stays 0, and the next send
  // pumps at once.
  pump_event_ = 0;
  if (queue_.empty()) return;
  u8 busy = u8(1u << kIrq);
  if (!((m_.pic().isr() | m_.pic().irr()) & busy)) {
    data_ = queue_.front();
    queue_.pop_front();
    output_full_ = true;
    m_.pic().raise(kIrq);
  }
  // Booked even after the last byte, so a key sent within the byte time waits its turn.
  pump_event_ = m_.scheduler().at(m_.now() + kByteTime, [this] { pump(); });
}

}  // namespace pc
