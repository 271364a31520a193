// Timer 8253/8254 (ports 40h-43h) and the speaker bits of port 61h.
#pragma once
#include <array>

#include "pc/scheduler.h"
#include "pc/types.h"

namespace pc {

class Machine;

class Pit {
 public:
  // Refresh request period of channel 1 as the BIOS sets it (about 15 microseconds).
  static constexpr u32 kRefreshCount = 18;

  explicit Pit(Machine& m);
  ~Pit();
  Pit(const Pit&) = delete;
  Pit& operator=(const Pit&) = delete;

  // Timer channel 2 and port 61h as the speaker sees them. The timer tells the speaker
  // (Speaker::drive_changed) whenever any of these changes.
  struct SpeakerDrive {
    bool gate = false;  // port 61h bit 0
    bool data = false;  // port 61h bit 1
    u8 mode = 0;        // channel 2 counter mode 0-5
    u32 count = 0;      // channel 2 reload value, 1 to 65536
    Ticks start = 0;    // when the current count began to run
  };
  SpeakerDrive speaker_drive() const;

  // State of a channel (0 to 2), for the devices and tests.
  u8 mode(int channel) const { return channels_.at(channel).mode; }
  u32 reload(int channel) const { return channels_.at(channel).reload; }
  // The value the counter holds now (65536 reads as 0).
  u16 current_count(int channel) const;
  // The level of the channel's output now.
  bool output(int channel) const;

 private:
  struct Channel {
    u8 mode = 3;             // 0-5 (6 and 7 are stored as 2 and 3)
    u8 access = 3;           // 1 low byte, 2 high byte, 3 low then high
    bool bcd = false;        // kept for the status byte; counting is binary
    u32 reload = 65536;      // 1 to 65536
    bool running = false;    // a count is loaded and counting
    bool triggered = false;  // modes 1 and 5: a gate edge started the count
    bool gate = true;
    Ticks start = 0;         // when the counter last held `reload`
    Ticks held_elapsed = 0;  // modes 0 and 4 with the gate low: clocks counted so far
    // Byte toggles and latches.
    bool write_high = false;
    u8 write_low = 0;
    bool read_high = false;
    bool count_latched = false;
    u16 latch = 0;
    bool status_latched = false;
    u8 status = 0;
    bool null_count = true;
  };

  u8 in(u16 port);
  void out(u16 port, u8 v);
  void control(u8 v);
  void read_back(u8 v);
  void write_count(int channel, u8 v);
  void load(int channel, u32 count);
  u8 read_count(int channel);
  void latch_count(int channel);
  u8 status_byte(int channel) const;

  u8 port61_in() const;
  void port61_out(u8 v);
  void set_gate2(bool on);

  // Clocks counted since the counter last held its reload value.
  Ticks elapsed(const Channel& c) const;
  u16 count_at(const Channel& c, Ticks e) const;
  bool output_at(const Channel& c, Ticks e) const;

  void schedule_irq0();
  void irq0_edge(Ticks period);
  void notify_speaker();

  Machine& m_;
  std::array<Channel, 3> channels_{};
  u8 port61_ = 0;                      // bits 0-3 as written
  Scheduler::EventId irq0_event_ = 0;  // 0: none pending
};

// Installs the BIOS timer handlers (interrupt 8, the tick count, and interrupt 1Ah).
void install_bios_timer(Machine& m);

}  // namespace pc
