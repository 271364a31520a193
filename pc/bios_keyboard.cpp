// BIOS keyboard: interrupt 9 turns scan codes into key codes in the buffer of the data area,
// interrupt 16h hands them to the program.
#include <array>
#include <optional>

#include "pc/api.h"
#include "pc/bda.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {

namespace {

// 0040:0017
constexpr u8 kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr u8 kScrollOn = 0x10, kNumOn = 0x20, kCapsOn = 0x40, kInsertOn = 0x80;
// 0040:0018
constexpr u8 kLeftCtrl = 0x01, kLeftAlt = 0x02;
constexpr u8 kScrollHeld = 0x10, kNumHeld = 0x20, kCapsHeld = 0x40, kInsertHeld = 0x80;
// 0040:0096
constexpr u8 kPrefixSeen = 0x02, kRightCtrl = 0x04, kRightAlt = 0x08, kEnhanced = 0x10;

constexpr u32 kAltKeypad = bda::kBase + 0x19;  // byte: code typed with Alt and the keypad

// Buffer offsets in segment 40h: 16 words, one always free.
constexpr u16 kBufferFirst = 0x1E;
constexpr u16 kBufferEnd = 0x3E;

// Codes that only the enhanced functions (10h, 11h) return carry F0h as their character in
// the buffer, or have a scan code of 85h and above.
constexpr u8 kEnhancedOnly = 0xF0;
constexpr u8 kFirstEnhancedScan = 0x85;
constexpr u8 kGrey = 0xE0;

struct KeyCodes {
  u16 normal = 0, shift = 0, ctrl = 0, alt = 0;  // 0: the key gives nothing
};

constexpr KeyCodes letter(u8 scan, char c) {
  u16 s = u16(scan << 8);
  return {u16(s | u8(c)), u16(s | u8(c - 0x20)), u16(s | u8(c - 0x60)), s};
}

constexpr KeyCodes function_key(u8 scan) {
  return {u16(scan << 8), u16((scan + 0x19) << 8), u16((scan + 0x23) << 8), u16((scan + 0x2D) << 8)};
}

// Keys without the E0h prefix, by scan code. For the keypad, `shift` is the digit given when
// Num Lock or Shift (not both) is on.
constexpr std::array<KeyCodes, 0x59> kKeys = {{
    {},
    {0x011B, 0x011B, 0x011B, 0x01F0},  // Escape
    {0x0231, 0x0221, 0, 0x7800},       // 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},  // 2 @
    {0x0433, 0x0423, 0, 0x7A00},       // 3 #
    {0x0534, 0x0524, 0, 0x7B00},       // 4 $
    {0x0635, 0x0625, 0, 0x7C00},       // 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 6 ^
    {0x0837, 0x0826, 0, 0x7E00},       // 7 &
    {0x0938, 0x092A, 0, 0x7F00},       // 8 *
    {0x0A39, 0x0A28, 0, 0x8000},       // 9 (
    {0x0B30, 0x0B29, 0, 0x8100},       // 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // - _
    {0x0D3D, 0x0D2B, 0, 0x8300},       // = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0EF0},  // Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    letter(0x10, 'q'), letter(0x11, 'w'), letter(0x12, 'e'), letter(0x13, 'r'),
    letter(0x14, 't'), letter(0x15, 'y'), letter(0x16, 'u'), letter(0x17, 'i'),
    letter(0x18, 'o'), letter(0x19, 'p'),
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0},  // [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0},  // ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0},  // Enter
    {},                                // Ctrl
    letter(0x1E, 'a'), letter(0x1F, 's'), letter(0x20, 'd'), letter(0x21, 'f'),
    letter(0x22, 'g'), letter(0x23, 'h'), letter(0x24, 'j'), letter(0x25, 'k'),
    letter(0x26, 'l'),
    {0x273B, 0x273A, 0, 0x27F0},       // ; :
    {0x2827, 0x2822, 0, 0x28F0},       // ' "
    {0x2960, 0x297E, 0, 0x29F0},       // ` ~
    {},                                // left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},  // \ |
    letter(0x2C, 'z'), letter(0x2D, 'x'), letter(0x2E, 'c'), letter(0x2F, 'v'),
    letter(0x30, 'b'), letter(0x31, 'n'), letter(0x32, 'm'),
    {0x332C, 0x333C, 0, 0x33F0},       // , <
    {0x342E, 0x343E, 0, 0x34F0},       // . >
    {0x352F, 0x353F, 0, 0x35F0},       // / ?
    {},                                // right Shift
    {0x372A, 0x372A, 0x9600, 0x37F0},  // keypad *
    {},                                // Alt
    {0x3920, 0x3920, 0x3920, 0x3920},  // Space
    {},                                // Caps Lock
    function_key(0x3B), function_key(0x3C), function_key(0x3D), function_key(0x3E),
    function_key(0x3F), function_key(0x40), function_key(0x41), function_key(0x42),
    function_key(0x43), function_key(0x44),
    {},                                // Num Lock
    {},                                // Scroll Lock
    {0x4700, 0x4737, 0x7700, 0},       // keypad 7 Home
    {0x4800, 0x4838, 0x8D00, 0},       // keypad 8 Up
    {0x4900, 0x4939, 0x8400, 0},       // keypad 9 PgUp
    {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},  // keypad -
    {0x4B00, 0x4B34, 0x7300, 0},       // keypad 4 Left
    {0x4CF0, 0x4C35, 0x8F00, 0},       // keypad 5
    {0x4D00, 0x4D36, 0x7400, 0},       // keypad 6 Right
    {0x4E2B, 0x4E2B, 0x9000, 0x4EF0},  // keypad +
    {0x4F00, 0x4F31, 0x7500, 0},       // keypad 1 End
    {0x5000, 0x5032, 0x9100, 0},       // keypad 2 Down
    {0x5100, 0x5133, 0x7600, 0},       // keypad 3 PgDn
    {0x5200, 0x5230, 0x9200, 0},       // keypad 0 Ins
    {0x5300, 0x532E, 0x9300, 0},       // keypad . Del
    {}, {}, {},
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
}};

// Every entry that gives something carries its own scan code (F11 and F12 have new ones).
constexpr bool indexed_by_scan() {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    u16 scan = kKeys[i].normal >> 8;
    if (kKeys[i].normal != 0 && scan < kFirstEnhancedScan && scan != i) return false;
  }
  return true;
}
static_assert(indexed_by_scan());

struct GreyKey {
  u8 scan;
  KeyCodes codes;
};

// Keys sent with the E0h prefix.
constexpr std::array<GreyKey, 12> kGreyKeys = {{
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}},  // keypad Enter
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}},  // keypad /
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}},  // Home
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}},  // Up
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}},  // PgUp
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},  // Left
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},  // Right
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},  // End
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}},  // Down
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}},  // PgDn
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}},  // Insert
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}},  // Delete
}};

// Digits of the keypad keys 47h to 53h for Alt and the keypad (-1: not a digit).
constexpr std::array<int, 13> kKeypadDigits = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0, -1};

constexpr u8 kScanCtrl = 0x1D, kScanLeftShift = 0x2A, kScanRightShift = 0x36, kScanAlt = 0x38;
constexpr u8 kScanCaps = 0x3A, kScanNum = 0x45, kScanScroll = 0x46, kScanInsert = 0x52;
constexpr u8 kFirstKeypad = 0x47, kLastKeypad = 0x53;

bool is_letter(const KeyCodes& c) {
  u8 ch = u8(c.normal);
  return ch >= 'a' && ch <= 'z';
}

bool is_keypad(u8 scan) { return scan >= kFirstKeypad && scan <= kLastKeypad; }

// --- the buffer ---

u16 next_slot(u16 offset) {
  offset = u16(offset + 2);
  return offset >= kBufferEnd ? kBufferFirst : offset;
}

bool store_key(Machine& m, u16 code) {
  u16 tail = m.read16(bda::kKbdTail);
  u16 next = next_slot(tail);
  if (next == m.read16(bda::kKbdHead)) return false;  // full: the key is lost
  m.write16(bda::kBase + tail, code);
  m.write16(bda::kKbdTail, next);
  return true;
}

// The buffered code as function 00h/01h (enhanced false) or 10h/11h return it; none for a
// key only the enhanced functions know.
std::optional<u16> as_returned(u16 code, bool enhanced) {
  u8 scan = u8(code >> 8), ch = u8(code);
  if (ch == kEnhancedOnly && scan != 0) {
    if (!enhanced) return std::nullopt;
    return u16(code & 0xFF00);
  }
  if (enhanced) return code;
  if (scan == kGrey) return u16(((ch == '/' ? 0x35 : 0x1C) << 8) | ch);  // keypad / and Enter
  if (scan >= kFirstEnhancedScan) return std::nullopt;
  if (ch == kGrey && scan != 0) return u16(code & 0xFF00);
  return code;
}

bool buffer_empty(Machine& m) { return m.read16(bda::kKbdHead) == m.read16(bda::kKbdTail); }

// The first key the function can return, removed from the buffer when `take` is set. Keys
// the function does not know are dropped on the way.
std::optional<u16> next_key(Machine& m, bool enhanced, bool take) {
  for (;;) {
    u16 head = m.read16(bda::kKbdHead);
    if (head == m.read16(bda::kKbdTail)) return std::nullopt;
    std::optional<u16> key = as_returned(m.read16(bda::kBase + head), enhanced);
    if (key && !take) return key;
    m.write16(bda::kKbdHead, next_slot(head));
    if (key) return key;
  }
}

// --- interrupt 9 ---

// Shift, Ctrl, Alt and the locks; true when the code was one of them.
bool track_shift_key(Machine& m, u8 scan, bool make, bool grey) {
  u8 f1 = m.read8(bda::kShiftFlags);
  u8 f2 = m.read8(bda::kShiftFlags2);
  u8 f3 = m.read8(bda::kKbdFlags3);
  auto set = [make](u8& flags, u8 bit) { flags = make ? u8(flags | bit) : u8(flags & ~bit); };
  auto toggle = [&](u8 on_bit, u8 held_bit) {
    if (make && !(f2 & held_bit)) f1 ^= on_bit;
    set(f2, held_bit);
  };
  bool alt_released = false;
  switch (scan) {
    case kScanLeftShift:
    case kScanRightShift:
      if (grey) return true;  // shift codes some keyboards add around grey keys
      set(f1, scan == kScanLeftShift ? kLeftShift : kRightShift);
      break;
    case kScanCtrl:
      set(grey ? f3 : f2, grey ? kRightCtrl : kLeftCtrl);
      break;
    case kScanAlt:
      set(grey ? f3 : f2, grey ? kRightAlt : kLeftAlt);
      alt_released = !make;
      break;
    case kScanCaps:
      toggle(kCapsOn, kCapsHeld);
      break;
    case kScanNum:
      toggle(kNumOn, kNumHeld);
      break;
    case kScanScroll:
      toggle(kScrollOn, kScrollHeld);
      break;
    default:
      return false;
  }
  f1 = u8(f1 & ~(kCtrl | kAlt));
  if ((f2 & kLeftCtrl) || (f3 & kRightCtrl)) f1 |= kCtrl;
  if ((f2 & kLeftAlt) || (f3 & kRightAlt)) f1 |= kAlt;
  m.write8(bda::kShiftFlags, f1);
  m.write8(bda::kShiftFlags2, f2);
  m.write8(bda::kKbdFlags3, f3);
  if (alt_released && !(f1 & kAlt)) {
    u8 typed = m.read8(kAltKeypad);
    m.write8(kAltKeypad, 0);
    if (typed) store_key(m, typed);
  }
  return true;
}

const KeyCodes* codes_of(u8 scan, bool grey) {
  if (!grey) return scan < kKeys.size() ? &kKeys[scan] : nullptr;
  for (const GreyKey& g : kGreyKeys)
    if (g.scan == scan) return &g.codes;
  return nullptr;
}

void key_made(Machine& m, u8 scan, bool grey) {
  const KeyCodes* codes = codes_of(scan, grey);
  if (!codes) return;
  u8 f1 = m.read8(bda::kShiftFlags);
  bool shift = (f1 & (kLeftShift | kRightShift)) != 0;
  bool keypad = !grey && is_keypad(scan);
  u16 code = 0;
  if (f1 & kAlt) {
    int digit = keypad ? kKeypadDigits[scan - kFirstKeypad] : -1;
    if (digit >= 0) {
      m.write8(kAltKeypad, u8(m.read8(kAltKeypad) * 10 + digit));
      return;
    }
    code = codes->alt;
  } else if (f1 & kCtrl) {
    code = codes->ctrl;
  } else if (keypad) {
    code = (shift != ((f1 & kNumOn) != 0)) ? codes->shift : codes->normal;
  } else if (is_letter(*codes)) {
    code = (shift != ((f1 & kCapsOn) != 0)) ? codes->shift : codes->normal;
  } else {
    code = shift ? codes->shift : codes->normal;
  }
  if (code == 0) return;
  bool acts_as_insert = code == 0x5200 || code == 0x52E0;
  if (acts_as_insert) {
    u8 f2 = m.read8(bda::kShiftFlags2);
    if (!(f2 & kInsertHeld)) m.write8(bda::kShiftFlags, u8(f1 ^ kInsertOn));
    m.write8(bda::kShiftFlags2, u8(f2 | kInsertHeld));
  }
  store_key(m, code);
}

// Ctrl-Break: the buffer is emptied, the break flag set, interrupt 1Bh called and a code 0000h
// put in the buffer.
void ctrl_break(Machine& m) {
  m.write16(bda::kKbdHead, kBufferFirst);
  m.write16(bda::kKbdTail, kBufferFirst);
  m.write8(bda::kBreakFlag, u8(m.read8(bda::kBreakFlag) | 0x80));
  Regs r;
  m.software_interrupt(0x1B, r);
  store_key(m, 0x0000);
}

void scan_code_in(Machine& m, u8 byte) {
  u8 f3 = m.read8(bda::kKbdFlags3);
  if (byte == 0xE0) {
    m.write8(bda::kKbdFlags3, u8(f3 | kPrefixSeen));
    return;
  }
  bool grey = (f3 & kPrefixSeen) != 0;
  m.write8(bda::kKbdFlags3, u8(f3 & ~kPrefixSeen));
  u8 scan = byte & 0x7F;
  bool make = (byte & 0x80) == 0;
  // Scroll Lock with Ctrl, or the Pause key with Ctrl (E0h 46h), is Break.
  if (scan == kScanScroll && make && (m.read8(bda::kShiftFlags) & kCtrl)) {
    ctrl_break(m);
    return;
  }
  if (scan == kScanScroll && grey) return;
  if (track_shift_key(m, scan, make, grey)) return;
  if (!make) {
    if (scan == kScanInsert)
      m.write8(bda::kShiftFlags2, u8(m.read8(bda::kShiftFlags2) & ~kInsertHeld));
    return;
  }
  key_made(m, scan, grey);
}

void int09() {
  u8 byte = inportb(0x60);
  scan_code_in(machine(), byte);
  outportb(0x20, 0x20);
}

// --- interrupt 16h ---

// Waits with interrupts on; between interrupts nothing can fill the buffer, so time goes
// straight on to the next one.
u16 wait_for_key(Machine& m, bool enhanced) {
  for (;;) {
    if (std::optional<u16> key = next_key(m, enhanced, true)) return *key;
    m.set_interrupts_enabled(true);
    m.wait_for_event();
  }
}

void int16() {
  Machine& m = machine();
  u8 function = m.regs().ah();
  switch (function) {
    case 0x00:
    case 0x10: {
      u16 key = wait_for_key(m, function == 0x10);
      m.regs().ax = key;
      break;
    }
    case 0x01:
    case 0x11: {
      if (buffer_empty(m)) {  // what a program polling for keys nearly always finds
        m.regs().zero = true;
        break;
      }
      std::optional<u16> key = next_key(m, function == 0x11, false);
      m.regs().zero = !key;
      if (key) m.regs().ax = *key;
      break;
    }
    case 0x02:
      m.regs().set_al(m.read8(bda::kShiftFlags));
      break;
    case 0x05:  // store CX as if typed; AL 1 when the buffer is full
      m.regs().set_al(store_key(m, m.regs().cx) ? 0 : 1);
      break;
    case 0x12: {
      u8 f2 = m.read8(bda::kShiftFlags2);
      u8 f3 = m.read8(bda::kKbdFlags3);
      u8 ah = u8((f2 & (kLeftCtrl | kLeftAlt)) | (f3 & (kRightCtrl | kRightAlt)) |
                 (f2 & (kScrollHeld | kNumHeld | kCapsHeld)));
      m.regs().set_al(m.read8(bda::kShiftFlags));
      m.regs().set_ah(ah);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void install_bios_keyboard(Machine& m) {
  m.write16(bda::kKbdHead, kBufferFirst);
  m.write16(bda::kKbdTail, kBufferFirst);
  m.write16(bda::kKbdBufStart, kBufferFirst);
  m.write16(bda::kKbdBufEnd, kBufferEnd);
  m.write8(bda::kShiftFlags, 0);
  m.write8(bda::kShiftFlags2, 0);
  m.write8(bda::kKbdFlags3, kEnhanced);
  m.set_vector(0x09, &int09);
  m.set_vector(0x16, &int16);
}

}  // namespace pc
