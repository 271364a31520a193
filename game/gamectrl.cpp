// Controller poll, joystick, CPU speed figure, and the module's start and end.
#include "game/gamectrl.h"

#include <string_view>

#include "game/keyboard.h"
#include "pc/api.h"
#include "pc/console.h"

namespace rysa {

// Merges macro, keyboard and joystick input into one controller state held in these globals.
// checkctrl lets a playing macro replace the whole poll; otherwise it tries typed keys, then the
// joystick, then in play mode the held arrows, each later source giving a direction only while the
// earlier ones gave none. Joystick readings are loop counts, judged against the centre and corner
// offsets that calibratejoy leaves here.
s16 dx1, dy1, fire1, fire2, key, fire1off, fire2off;
s16 joyflag, joyxc, joyyc, joyxl, joyyu, joyxr, joyyd;
s32 systime;
u8 lasttick;

namespace {

constexpr u16 kGamePort = 0x201;
constexpr u8 kAxisX = 0x01;
constexpr u8 kAxisY = 0x02;
constexpr u8 kButtonA1 = 0x10;
constexpr u8 kButtonA2 = 0x20;
constexpr int kJoyTimeout = 32767;

constexpr u16 kEscape = 27;
constexpr u16 kCtrlA = 1;
constexpr u16 kCtrlB = 2;

// keydown entries of the held arrows.
constexpr int kHeldUp = 72;
constexpr int kHeldLeft = 75;
constexpr int kHeldRight = 77;
constexpr int kHeldDown = 80;

struct DirectionKey {
  u16 code;
  s16 dx, dy;
};

// The codes 200, 203, 205 and 208 are the held-arrow indexes 72, 75, 77 and 80 plus 128.
constexpr DirectionKey kDirectionKeys[] = {
    {'8', 0, -1}, {200, 0, -1}, {'4', -1, 0}, {203, -1, 0},
    {'6', 1, 0},  {205, 1, 0},  {'2', 0, 1},  {208, 0, 1},
};

const DirectionKey* direction_of(u16 code) {
  for (const DirectionKey& d : kDirectionKeys)
    if (d.code == code) return &d;
  return nullptr;
}

// Low byte of the BIOS tick count.
u8 tick_byte() { return pc::peekb(0x40, 0x6C); }

// 1 when the comparison holds, for the joystick's direction sums.
s16 flag(bool b) { return b ? 1 : 0; }

u16 upper(u16 code) { return (code >= 'a' && code <= 'z') ? u16(code - 32) : code; }

// One calibration position: the last reading before button A1 goes down. False when Escape
// was typed before the press.
bool position_step(std::string_view prompt, s16* x, s16* y) {
  pc::con_puts(prompt);
  u16 last = 0;
  // Each pass overwrites the reading, so what remains was taken just before the button was seen
  // down.
  do {
    readjoy(x, y);
    if (k_pressed()) last = k_read();
  } while (last != kEscape && !buttona1());
  const bool escaped = last == kEscape;
  pc::con_delay(25);
  if (!escaped) {
    // Waits for the release, or one press would also answer the next prompt. Escape here just ends
    // the wait; the position still counts.
    while (buttona1()) {
      if (k_pressed() && k_read() == kEscape) break;
    }
  }
  pc::con_delay(25);
  pc::con_puts("\r\n");
  return !escaped;
}

}  // namespace

void checkctrl(s16 mode) {
  if (macplay) {
    getmac();
    return;
  }
  dx1 = dy1 = fire1 = key = 0;
  while (k_pressed()) {
    u16 code = k_read();
    if (code == kCtrlA || code == kCtrlB) code = k_read();
    const DirectionKey* d = direction_of(code);
    // In play mode the loop runs on past direction keys to the first other key; in menu mode the
    // first key ends it and later ones stay for the next poll.
    if (d != nullptr && mode == kPlayMode) continue;  // typed steps are dropped in play
    key = s16(code);
    if (d != nullptr) {
      dx1 = d->dx;
      dy1 = d->dy;
    }
    break;
  }

  k_status();
  fire1 = k_shift;
  fire2 = k_alt;

  if (dx1 == 0 && dy1 == 0 && joyflag) {
    s16 x, y;
    readjoy(&x, &y);
    // Past half of the calibrated way to a side.
    const int ox2 = 2 * (x - joyxc);
    // With joyyc 100 and joyyd 60, a reading of 131 gives 62 and steers down, while 130 gives 60
    // and does not.
    const int oy2 = 2 * (y - joyyc);
    dx1 = s16(flag(ox2 > joyxr) - flag(ox2 < joyxl));
    dy1 = s16(flag(oy2 > joyyd) - flag(oy2 < joyyu));
    if (buttona1()) fire1 = 1;
    if (buttona2()) fire2 = 1;
  }

  if (mode == kPlayMode && dx1 == 0 && dy1 == 0) {
    dx1 = s16(keydown[kHeldRight] - keydown[kHeldLeft]);
    dy1 = s16(keydown[kHeldDown] - keydown[kHeldUp]);
  }

  // A press already acted on is hidden: fire1 1 and fire1off 1 give 0. Once the button reads up
  // the latch clears, so the next press counts again.
  if (fire1)
    fire1 ^= fire1off;
  else
    fire1off = 0;
  if (fire2)
    fire2 ^= fire2off;
  else
    fire2off = 0;

  if (macrecord) recmac();
}

void checkctrl0(s16 mode) {
  u8 now;
  while ((now = tick_byte()) == lasttick) {
  }
  lasttick = now;
  checkctrl(mode);
}

void getkey() {
  do {
    checkctrl(kMenuMode);
  } while (key == 0);
}

void readjoy(s16* x, s16* y) {
  // The result is a count of loop passes, so an interrupt handler running in between would make
  // the axes read short.
  pc::disable();
  int rx = 0, ry = 0, passes = 0;
  bool timed_out = false;
  pc::outportb(kGamePort, 0);
  for (;;) {
    rx += pc::inportb(kGamePort) & kAxisX;
    // The Y bit has the value 2, so 50 passes add up to 100, which is halved when stored.
    ry += pc::inportb(kGamePort) & kAxisY;
    ++passes;
    if ((pc::inportb(kGamePort) & (kAxisX | kAxisY)) == 0) break;
    if (passes > kJoyTimeout) {
      timed_out = true;
      break;
    }
  }
  pc::enable();
  *x = timed_out ? s16(-1) : s16(rx);
  *y = timed_out ? s16(-1) : s16(ry / 2);
}

s16 joypresent() {
  s16 x, y;
  readjoy(&x, &y);
  return flag(x > 0 && y > 0);
}

// The button bits are active low.
s16 buttona1() { return flag((pc::inportb(kGamePort) & kButtonA1) == 0); }
s16 buttona2() { return flag((pc::inportb(kGamePort) & kButtonA2) == 0); }

s16 calibratejoy() {
  for (;;) {
    joyflag = 0;
    pc::con_puts("\r\nJoystick calibration:  Press ESCAPE to abort.\r\n");
    if (!position_step("  Center joystick and press button: ", &joyxc, &joyyc)) return 0;
    if (!position_step("  Move joystick to UPPER LEFT corner and press button: ", &joyxl, &joyyu))
      return 0;
    if (!position_step("  Move joystick to LOWER RIGHT corner and press button: ", &joyxr,
                       &joyyd))
      return 0;
    // Corners become offsets from the centre, the form checkctrl compares with: centre 100 and
    // left 40 give -60.
    joyxl = s16(joyxl - joyxc);
    joyxr = s16(joyxr - joyxc);
    joyyu = s16(joyyu - joyyc);
    joyyd = s16(joyyd - joyyc);
    if (joyxl < -1 && joyxr > 1 && joyyu < -1 && joyyd > 1) return 1;

    pc::con_puts("  Calibration failed - try again (y/N)? ");
    while (!k_pressed()) {
    }
    pc::con_puts("\r\n");
    if (upper(k_read()) != 'Y') return 0;
  }
}

s16 gc_config() {
  if (!joypresent()) return 1;
  pc::con_puts("\r\nGame controller:  K)eyboard,  J)oystick?  ");
  u16 answer;
  do {
    answer = upper(k_read());
  } while (answer != 'K' && answer != 'J' && answer != kEscape);
  pc::con_puts("\r\n");
  joyflag = 0;
  if (answer == 'J') joyflag = calibratejoy();
  return answer == kEscape ? 0 : 1;
}

void readspeed() {
  systime = 0;
  const u8 start = tick_byte();
  while (tick_byte() == start) {
  }
  // Four whole ticks, however the byte wraps.
  do {
    // With start 254, counting runs from tick 255 until tick 3, where u8(3 - 254) is 5.
    ++systime;
  } while (u8(tick_byte() - start) < 5);
  systime /= 4;
}

void gc_init() {
  dx1 = dy1 = fire1 = fire1off = 0;
  macreset();
  macabort = 1;
  joyflag = 0;
  installhandler(1);
}

void gc_exit() { removehandler(); }

}  // namespace rysa
