/*
 * Emulates a PC display adapter's memory, ports and frame timing on the machine's virtual time.
 * Writes below B0000h pass through the sequencer and graphics registers into four planes, and the
 * rest go straight to text memory; planar reads fill latches that later planar writes combine
 * with. A retrace event reschedules itself each frame, takes up the display start and calls the
 * host, and status() works out the beam position from the time that event last ran. Memory writes,
 * port writes and visible blinking raise changes_, a running count of what may alter the picture.
 * status() needs a timing chosen through start_timing.
 */
#include "pc/video.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "pc/host.h"
#include "pc/machine.h"

namespace pc {

void install_bios_video(Machine& m);

namespace {

// VGA: 25.175 MHz dot clock, 800 dots by 449 lines, about 70.1 frames a second.
constexpr VideoTiming kVga70 = {kPitHz * 800 * 449, 25175000, 449, 2, 37, 400, 6};
// CGA and EGA on a 200-line monitor: 912 dots of 14.318 MHz by 262 lines, about 59.9 Hz.
// The timer input is 14.318 MHz / 12, so a frame is exactly 912 * 262 / 12 clocks.
constexpr VideoTiming kCga60 = {912 * 262, 12, 262, 16, 38, 200, 5};
constexpr VideoTiming kEga60 = {912 * 262, 12, 262, 3, 37, 200, 5};

constexpr std::uint64_t kRebaseFrames = 1u << 20;  // keeps the frame arithmetic far from overflow

// n must be 0 to 7, as the caller's mask ensures; 0x81 rotated by 1 gives 0xC0.
u8 rotate_right(u8 v, int n) { return n ? u8((v >> n) | (v << (8 - n))) : v; }

std::uint64_t next_video_id() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

Video::Video(Machine& m)
    : m_(m), planes_(m.take_buffer(4 * kPlaneSize)), text_mem_(m.take_buffer(0x10000)), id_(next_video_id()) {
  // The handlers capture this, so the object must stay at its address while the machine can call
  // them.
  m.map_ports(
      0x3B0, 0x3DF, [this](u16 port) { return port_in(port); },
      [this](u16 port, u8 v) { port_out(port, v); });
  install_bios_video(m);
  set_mode(m.config().monochrome ? 7 : 3);
}

Video::~Video() {
  // The pending event captures this and must not outlive the object. Scheduler ids start at 1, so
  // 0 can mean no event.
  if (retrace_event_) m_.scheduler().cancel(retrace_event_);
  m_.give_back(std::move(planes_));
  m_.give_back(std::move(text_mem_));
}

// --- memory ---

u8 Video::read(u32 addr) {
  if (addr < 0xB0000) return read_planar(addr - 0xA0000);
  return text_mem_[addr - 0xB0000];
}

void Video::write(u32 addr, u8 v) {
  ++changes_;
  if (addr < 0xB0000) {
    // Stamps the block with the new count: a block whose stamp exceeds an earlier count was
    // written since then.
    block_changes_[((addr - 0xA0000) >> kBlockShift) % block_changes_.size()] = changes_;
    write_planar(addr - 0xA0000, v);
    return;
  }
  text_mem_[addr - 0xB0000] = v;
}

u8 Video::read_planar(u32 offset) {
  const bool chain4 = seq_[4] & 0x08;
  const u32 addr = chain4 ? offset & ~3u : offset;  // chain 4: the low bits pick the plane
  // Every read loads all four latches, whichever plane is returned, because write_planar takes its
  // unmasked bits from them. With chain 4, offset 5 loads address 4 and returns plane 1.
  for (size_t p = 0; p < 4; ++p) latch_[p] = planes_[p * kPlaneSize + addr];
  if (chain4) return latch_[offset & 3];
  if (!(gc_[5] & 0x08)) return latch_[gc_[4] & 3];
  // Read mode 1: a bit is set where every plane not ignored matches the compare colour.
  u8 result = 0xFF;
  for (size_t p = 0; p < 4; ++p) {
    if (!(gc_[7] & (1u << p))) continue;
    u8 want = (gc_[2] >> p) & 1 ? 0xFF : 0x00;
    // Leaves a 1 where the bits agree: latch 0xF0 against want 0xFF gives 0xF0. With every plane
    // ignored the result stays 0xFF.
    result &= u8(~(latch_[p] ^ want));
  }
  return result;
}

void Video::write_planar(u32 offset, u8 v) {
  u8 enabled = seq_[2] & 0x0F;
  if (seq_[4] & 0x08) {  // chain 4: the low bits pick the plane
    enabled &= u8(1u << (offset & 3));
    offset &= ~3u;
  }
  const int write_mode = gc_[5] & 3;
  const int function = (gc_[3] >> 3) & 3;
  const u8 rotated = rotate_right(v, gc_[3] & 7);
  u8 mask = gc_[8];
  // Mode 3 uses the rotated byte to narrow the bit mask; the data then comes from set/reset for
  // each enabled plane.
  if (write_mode == 3) mask &= rotated;
  for (size_t p = 0; p < 4; ++p) {
    if (!(enabled & (1u << p))) continue;
    u8& cell = planes_[p * kPlaneSize + offset];
    const u8 set_reset = (gc_[0] >> p) & 1 ? 0xFF : 0x00;
    u8 data;
    switch (write_mode) {
      case 0:
        data = (gc_[1] >> p) & 1 ? set_reset : rotated;
        break;
      case 1:
        // Mode 1 skips the function and the mask, so a read followed by a write copies up to four
        // plane bytes at once.
        cell = latch_[p];
        continue;
      case 2:
        data = (v >> p) & 1 ? 0xFF : 0x00;
        break;
      default:
        data = set_reset;
        break;
    }
    switch (function) {
      case 1: data &= latch_[p]; break;
      case 2: data |= latch_[p]; break;
      case 3: data ^= latch_[p]; break;
      default: break;
    }
    // Masked-off bits come from the latch, not from the cell, so a program must read the address
    // first to preserve them. Latch 0xAA, mask 0x0F and data 0xFF store 0xAF.
    cell = u8((data & mask) | (latch_[p] & ~mask));
  }
}

// --- ports ---

u8 Video::port_in(u16 port) {
  switch (port) {
    case 0x3C0: return u8(attr_index_ | 0x20);
    case 0x3C1: return attr_[attr_index_ % kAttrRegs];
    case 0x3C2: return 0x00;
    case 0x3C3: return 0x01;
    case 0x3C4: return seq_index_;
    case 0x3C5: return seq_index_ < seq_.size() ? seq_[seq_index_] : 0xFF;
    case 0x3C6: return dac_mask_;
    case 0x3C7: return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: {
      u8 v = dac_[dac_read_index_][dac_component_];
      if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_read_index_;
      }
      return v;
    }
    case 0x3CC: return misc_output_;
    case 0x3CE: return gc_index_;
    case 0x3CF: return gc_index_ < gc_.size() ? gc_[gc_index_] : 0xFF;
    case 0x3B4:
    case 0x3D4: return crtc_index_;
    case 0x3B5:
    case 0x3D5: return crtc_index_ < kCrtcRegs ? crtc_[crtc_index_] : 0xFF;
    case 0x3BA:
    case 0x3DA:
      // Makes the next write to 3C0h an index again, whatever state the pair of writes was in.
      attr_flipflop_ = false;
      return status();
    default: return 0xFF;
  }
}

void Video::port_out(u16 port, u8 v) {
  ++changes_;
  switch (port) {
    case 0x3C0:
      if (!attr_flipflop_) {
        attr_index_ = v & 0x1F;
      } else if (attr_index_ < kAttrRegs) {
        attr_[attr_index_] = attr_index_ < 16 ? u8(v & 0x3F) : v;
      }
      attr_flipflop_ = !attr_flipflop_;
      break;
    case 0x3C2: misc_output_ = v; break;
    case 0x3C4: seq_index_ = v & 0x07; break;
    case 0x3C5:
      if (seq_index_ < seq_.size()) seq_[seq_index_] = v;
      break;
    case 0x3C6: dac_mask_ = v; break;
    case 0x3C7:
      dac_read_index_ = v;
      // Reads and writes share one component counter, so setting either index restarts at the
      // first colour component.
      dac_component_ = 0;
      dac_reading_ = true;
      break;
    case 0x3C8:
      dac_write_index_ = v;
      dac_component_ = 0;
      dac_reading_ = false;
      break;
    case 0x3C9:
      dac_[dac_write_index_][dac_component_] = v & 0x3F;
      if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_write_index_;
      }
      break;
    case 0x3CE: gc_index_ = v & 0x0F; break;
    case 0x3CF:
      if (gc_index_ < gc_.size()) gc_[gc_index_] = v;
      break;
    case 0x3B4:
    case 0x3D4: crtc_index_ = v & 0x1F; break;
    case 0x3B5:
    case 0x3D5:
      if (crtc_index_ < kCrtcRegs) crtc_[crtc_index_] = v;
      break;
    case 0x3D8: cga_mode_ = v; break;
    case 0x3D9: cga_select_ = v; break;
    default: break;
  }
}

// --- retrace ---

bool Video::in_retrace() const { return m_.now() >= retrace_start_ && m_.now() < retrace_end_; }

// Programs poll this in tight loops: the value is kept until the next time it can change
// (the end of the retrace pulse, of the displayed part of a line, or of the line).
u8 Video::status() const {
  const Ticks now = m_.now();
  if (now < status_from_ || now >= status_until_) {
    const VideoTiming& t = *timing_;
    // Position in the frame, in lines (and the fraction of a line) since the retrace began.
    const Ticks per_tick = t.frame_den * Ticks(t.total_lines);
    const Ticks scaled = (now - retrace_start_) * per_tick;
    const Ticks line = scaled / t.frame_num;
    const Ticks in_line = scaled % t.frame_num;
    // Rounded up so that this integer comparison agrees exactly with the multiplied-out one in
    // status_at.
    const Ticks active_end = (t.frame_num * Ticks(t.active_eighths) + 7) / 8;  // in the line
    const bool blank = line < Ticks(t.first_visible) || line >= Ticks(t.first_visible + t.visible_lines) ||
                       in_line >= active_end;
    const Ticks edge = line * t.frame_num + (in_line < active_end ? active_end : t.frame_num);
    status_from_ = now;
    // Rounded up to the first whole clock at or past the edge; rounding down would end the cached
    // value early.
    status_until_ = retrace_start_ + (edge + per_tick - 1) / per_tick;
    if (now < retrace_end_) status_until_ = std::min(status_until_, retrace_end_);
    status_ = u8((in_retrace() ? 0x08 : 0x00) | (blank ? 0x01 : 0x00));
  }
  assert(status_ == status_at(now));
  return status_;
}

// The status worked out afresh, for the check above.
u8 Video::status_at(Ticks now) const {
  const VideoTiming& t = *timing_;
  Ticks scaled = (now - retrace_start_) * t.frame_den * Ticks(t.total_lines);
  Ticks line = scaled / t.frame_num;
  Ticks in_line = scaled % t.frame_num;
  bool blank = line < Ticks(t.first_visible) || line >= Ticks(t.first_visible + t.visible_lines) ||
               in_line * 8 >= t.frame_num * Ticks(t.active_eighths);
  bool retrace = now >= retrace_start_ && now < retrace_end_;
  return u8((retrace ? 0x08 : 0x00) | (blank ? 0x01 : 0x00));
}

void Video::start_timing(const VideoTiming& t) {
  // Compares addresses, so t must be a long-lived constant. Choosing the same timing again leaves
  // the frame's phase undisturbed.
  if (timing_ == &t) return;
  if (retrace_event_) m_.scheduler().cancel(retrace_event_);
  timing_ = &t;
  status_until_ = 0;
  timing_origin_ = m_.now();
  timing_frame_ = 1;
  // An empty interval: no retrace is reported until the first event, one full frame from now.
  retrace_start_ = m_.now();
  retrace_end_ = m_.now();
  schedule_retrace();
}

void Video::schedule_retrace() {
  const VideoTiming& t = *timing_;
  // Worked out from the origin, not from the previous retrace, so rounding does not build up: VGA
  // frames fall due at 17024, 34048 and 51073 clocks.
  Ticks when = timing_origin_ + timing_frame_ * t.frame_num / t.frame_den;
  retrace_event_ = m_.scheduler().at(when, [this] { on_retrace(); });
}

void Video::on_retrace() {
  const VideoTiming& t = *timing_;
  retrace_start_ = m_.now();
  retrace_end_ = retrace_start_ + t.frame_num * Ticks(t.retrace_lines) / (t.frame_den * Ticks(t.total_lines));
  status_until_ = 0;
  // Both halves are taken up only here, so a start address written during a frame waits for the
  // next retrace.
  const u16 start = u16(crtc_[0x0C] << 8 | crtc_[0x0D]);
  if (start != display_start_) ++changes_;
  display_start_ = start;
  ++frames_;
  // Text: the cursor blinks every 8 frames, blinking characters every 16.
  if (layout_ == VideoLayout::Text && frames_ % 8 == 0) {
    if (cursor_on_screen() || (frames_ % 16 == 0 && blinking_text_shown())) ++changes_;
  }
  if (++timing_frame_ == kRebaseFrames) {
    // The new origin is the time of the next retrace, so frame 0 counted from it is that retrace,
    // not the present one. Each rebase drops less than one clock.
    timing_origin_ += timing_frame_ * t.frame_num / t.frame_den;
    timing_frame_ = 0;
  }
  // Comes before the host call, so a timing change made there finds the new event to cancel.
  schedule_retrace();
  if (Host* h = m_.host()) h->retrace(m_);
}

bool Video::cursor_on_screen() const {
  if (crtc_[0x0A] & 0x20) return false;
  const u16 cursor = u16(crtc_[0x0E] << 8 | crtc_[0x0F]);
  // The 16-bit difference wraps for a cursor before the start: 90 - 100 becomes 65526, beyond the
  // 2000 cells of an 80-column screen.
  return u16(cursor - display_start_) < (crtc_[0x01] + 1) * 25;
}

// Whether any character on the screen blinks (attribute bit 7 with blinking enabled).
bool Video::blinking_text_shown() const {
  if (!(attr_[0x10] & 0x08)) return false;
  const int cells = (crtc_[0x01] + 1) * 25;
  const size_t base = mode_ == 7 ? 0x0000 : 0x8000;
  for (int i = 0; i < cells; ++i) {
    // Wraps within 32K: cell 0x4000 gives byte 0x8000, which the mask brings back to 0.
    const size_t at = base + ((size_t(u16(display_start_ + i)) * 2) & 0x7FFF);
    if (text_mem_[at + 1] & 0x80) return true;
  }
  return false;
}

// The timing each layout runs at: VGA rates for text and mode 13h, 60 Hz for CGA and EGA.
const VideoTiming& timing_for(VideoLayout layout) {
  switch (layout) {
    case VideoLayout::Cga4: return kCga60;
    case VideoLayout::Planar16: return kEga60;
    default: return kVga70;
  }
}

}  // namespace pc
