// Video adapter: a VGA that also shows the CGA and EGA modes the game uses. 256 KB of planar
// memory behind A0000h with the EGA/VGA write and read logic; plain memory at B0000h-BFFFFh
// for the text modes and the CGA layout; sequencer, graphics controller, CRT controller,
// attribute controller and DAC; the vertical retrace on virtual time; BIOS interrupt 10h.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "pc/frame.h"
#include "pc/scheduler.h"
#include "pc/types.h"

namespace pc {

class Machine;

// How the adapter lays out and shows the picture; decided by the BIOS mode.
enum class VideoLayout : u8 {
  Text,     // modes 0-3 (colour, B8000h) and 7 (monochrome, B0000h)
  Cga4,     // modes 4, 5: 320x200, 2 bits a pixel, interleaved rows at B8000h
  Planar16, // mode 0Dh: 320x200, 16 colours in four planes, 40 bytes a row
  Vga256,   // mode 13h: 320x200, 256 colours; chained or unchained by the registers
};

// Scan timing of one kind of display signal.
struct VideoTiming {
  Ticks frame_num;     // frame length = frame_num / frame_den timer clocks
  Ticks frame_den;
  int total_lines;
  int retrace_lines;   // length of the vertical retrace pulse
  int first_visible;   // first visible line, counted from the start of the retrace
  int visible_lines;
  int active_eighths;  // part of each line that is displayed, in eighths
};

class Video {
 public:
  explicit Video(Machine& m);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // CPU access to A0000h-BFFFFh.
  u8 read(u32 addr);
  void write(u32 addr, u8 v);

  // The display as it is now: 320x200 for graphics modes; text modes give 9x16 pixel cells
  // (720x400 for 80 columns, 40-column cells drawn twice as wide).
  void render(Frame& out) const;
  // Moves on whenever what render() gives may have changed: a write to video memory or to a
  // register, a mode set, a new start address at a retrace, the cursor or the blinking text
  // turning on or off. Equal counts give equal pictures.
  std::uint64_t picture_changes() const { return changes_; }
  // True when a render now would leave frame as it is: a 16- or 256-colour picture this
  // adapter drew into it, with the same settings and nothing written since into the memory
  // on the screen.
  bool shows(const Frame& frame) const;
  // True in a text mode whose screen shows one plain colour: no character, underline or
  // colour stands out (the cursor aside). False in the graphics modes.
  bool text_screen_blank() const;

  // BIOS mode set (interrupt 10h function 00h): registers, palettes, BDA, memory.
  void set_mode(u8 mode, bool clear = true);

  // --- state, as a logic analyser would see it ---
  u8 mode() const { return mode_; }
  VideoLayout layout() const { return layout_; }
  u8 plane_byte(int plane, u16 offset) const { return planes_[size_t(plane) * kPlaneSize + offset]; }
  u8 text_byte(u32 addr) const { return text_mem_[(addr - 0xB0000) & 0xFFFF]; }
  std::array<u8, 3> dac(int index) const { return dac_[size_t(index & 0xFF)]; }
  void set_dac(int index, std::array<u8, 3> rgb) {
    dac_[size_t(index & 0xFF)] = rgb;
    ++changes_;
  }
  u8 palette_register(int i) const { return attr_[size_t(i & 15)]; }
  void set_palette_register(int i, u8 v) {
    attr_[size_t(i & 15)] = v & 0x3F;
    ++changes_;
  }
  u8 attribute_register(int i) const { return attr_[size_t(i % kAttrRegs)]; }
  void set_attribute_register(int i, u8 v) {
    attr_[size_t(i % kAttrRegs)] = v;
    ++changes_;
  }
  u8 crtc(int i) const { return crtc_[size_t(i % kCrtcRegs)]; }
  void set_crtc(int i, u8 v) {
    crtc_[size_t(i % kCrtcRegs)] = v;
    ++changes_;
  }
  u8 cga_select() const { return cga_select_; }
  void set_cga_select(u8 v) {
    cga_select_ = v;
    ++changes_;
  }
  // Start address in effect on the screen (latched from CRTC 0Ch/0Dh at each retrace).
  u16 display_start() const { return display_start_; }
  // Vertical retraces begun since the machine started.
  std::uint64_t frames() const { return frames_; }
  bool in_retrace() const;
  const VideoTiming& timing() const { return *timing_; }
  // Whether the next text-mode set uses 200, 350 or 400 scan lines (BIOS 12h/30h).
  void set_text_scan_lines(int lines) { text_scan_lines_ = lines; }
  void set_default_palette_loading(bool on) { default_palette_loading_ = on; }

  static constexpr u32 kPlaneSize = 0x10000;
  static constexpr int kCrtcRegs = 0x19;
  static constexpr int kAttrRegs = 0x15;

 private:
  u8 port_in(u16 port);
  void port_out(u16 port, u8 v);
  u8 read_planar(u32 offset);
  void write_planar(u32 offset, u8 v);
  u8 status() const;
  u8 status_at(Ticks now) const;
  void start_timing(const VideoTiming& t);
  void schedule_retrace();
  void on_retrace();
  void render_text(Frame& out) const;
  void render_cga(Frame& out) const;
  void render_planar16(Frame& out) const;
  void render_vga256(Frame& out) const;
  bool cursor_on_screen() const;
  // The settings a 16- or 256-colour picture is drawn with, and where its rows lie in the
  // planes: row y starts at first + y * step and takes length addresses, all modulo 64K.
  struct GraphicsView {
    std::vector<u8> settings;
    u32 first = 0, step = 0, length = 0;
  };
  GraphicsView graphics_view() const;
  bool shows(const Frame& frame, const GraphicsView& view) const;
  void drawn(Frame& frame, GraphicsView&& view) const;
  bool blinking_text_shown() const;

  Machine& m_;
  std::vector<u8> planes_;    // four planes of kPlaneSize
  std::vector<u8> text_mem_;  // B0000h-BFFFFh
  std::array<u8, 4> latch_{};

  u8 mode_ = 3;
  VideoLayout layout_ = VideoLayout::Text;
  int text_scan_lines_ = 400;
  bool default_palette_loading_ = true;

  u8 seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0, attr_index_ = 0;
  bool attr_flipflop_ = false;  // false: the next write to 3C0h is an index
  std::array<u8, 5> seq_{};
  std::array<u8, 9> gc_{};
  std::array<u8, kCrtcRegs> crtc_{};
  std::array<u8, kAttrRegs> attr_{};
  u8 misc_output_ = 0x63;
  u8 cga_select_ = 0;
  u8 cga_mode_ = 0;

  std::array<std::array<u8, 3>, 256> dac_{};
  u8 dac_write_index_ = 0, dac_read_index_ = 0, dac_component_ = 0;
  bool dac_reading_ = false;
  u8 dac_mask_ = 0xFF;

  const VideoTiming* timing_ = nullptr;
  Ticks timing_origin_ = 0;  // time of retrace 0 of the current timing
  std::uint64_t timing_frame_ = 0;     // retraces since timing_origin_
  Ticks retrace_start_ = 0;  // start of the latest retrace
  Ticks retrace_end_ = 0;
  std::uint64_t frames_ = 0;
  u16 display_start_ = 0;
  Scheduler::EventId retrace_event_ = 0;
  std::uint64_t changes_ = 0;
  // changes_ at the last write into each 64-byte block of the planes.
  static constexpr u32 kBlockShift = 6;
  std::array<std::uint64_t, (kPlaneSize >> kBlockShift)> block_changes_{};
  const std::uint64_t id_;  // tells this adapter's frames from another's
  mutable Ticks status_from_ = 0, status_until_ = 0;  // status_ holds for these times
  mutable u8 status_ = 0;
};

const VideoTiming& timing_for(VideoLayout layout);

// CRTC cursor start (high byte, bit 5 hides) and end lines for a BIOS cursor shape given in
// 8-line cell terms, scaled to cells of char_height lines as a VGA BIOS does.
u16 cursor_scan_lines(u16 shape, int char_height);

// Colour tables the BIOS loads into the DAC (6-bit values).
std::array<u8, 3> ega_dac_color(u8 rgbRGB);     // 350- and 400-line modes: rgbRGB bits
std::array<u8, 3> cga_dac_color(u8 value);      // 200-line modes: bit 4 is intensity
std::array<u8, 3> vga_default_color(int index); // the 256-colour palette of mode 13h
// 8-bit RGB of the 16 CGA colours (IRGB, with dark yellow shown as brown).
std::array<u8, 3> cga_rgb(int irgb);
// 6-bit DAC value to 8 bits: (v << 2) | (v >> 4), so 0 -> 0 and 63 -> 255.
constexpr u8 dac_to_8bit(u8 v) { return u8(((v & 63) << 2) | ((v & 63) >> 4)); }

}  // namespace pc
