/*
 * Drives the game's keyboard, joystick, calibration and speed-measuring routines on an emulated PC
 * and checks the globals and screen text they leave. A test presses emulated keys or places the
 * stick, calls checkctrl in menu or play mode, then compares dx1, dy1, key, fire1 and fire2. Calls
 * that wait for input, such as calibratejoy and gc_config, get it from events queued on the
 * machine's scheduler beforehand, which arrive as virtual time runs inside the call. The base
 * fixture gives each test a new machine between gc_init and gc_exit; the calibration fixture adds
 * a cleared text screen and scripted stick moves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/keyboard.h"
#include "pc/api.h"
#include "pc/console.h"
#include "pc/gameport.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace rysa {
namespace {

using pc::Key;
using pc::Keyboard;

// About 66288 timer clocks, slightly more than the 65536 of one clock tick, so idling for one
// frame lets the tick byte change at least once.
constexpr pc::Ticks kFrame = pc::kPitHz / 18;

// Row (0-based) of the colour text screen, trailing blanks dropped.
std::string text_row(int row) {
  std::string s;
  // A cell is two bytes, character then attribute, so doubling the cell index reads characters
  // only: row 2, column 5 is cell 165, offset 330.
  for (int col = 0; col < 80; ++col) s += char(pc::peekb(0xB800, u16((row * 80 + col) * 2)));
  // On a blank row the search returns npos, and adding 1 wraps it to 0, which gives an empty
  // string.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The machine is a member, so it outlives TearDown and gc_exit still has it to work on. The
// results under test are globals, which a new machine does not reset by itself.
struct Controller : ::testing::Test {
  pc::Machine m;

  void SetUp() override {
    gc_init();
    // With Num Lock off the keypad gives arrows: Kp6 is read as 205, the right arrow, and not as
    // the digit 6.
    set_num_lock(false);
  }
  void TearDown() override {
    stopmac();
    gc_exit();
  }

  void press(Key k, bool down) {
    m.keyboard().host_key(k, down);
    // Virtual time must move on for the key to take effect. Five milliseconds is well short of the
    // repeat delay, so type() enters a key once.
    m.idle(pc::ticks_from_ms(5));
  }
  void type(Key k) {
    press(k, true);
    press(k, false);
  }
  void hold(std::initializer_list<Key> keys, bool down) {
    for (Key k : keys) press(k, down);
  }
  void set_num_lock(bool on) {
    // Bit 0x20 of the BIOS shift-flag byte at 0040:0017 is Num Lock; the other bits are kept
    // because they hold the Shift, Ctrl and Alt states.
    u8 flags = pc::peekb(0x40, 0x17);
    pc::pokeb(0x40, 0x17, on ? u8(flags | 0x20) : u8(flags & ~0x20));
  }
  // Runs fn at ms milliseconds of virtual time from now.
  void at_ms(std::uint64_t ms, std::function<void()> fn) {
    // Times count from the moment of this call, so several calls in a row with no idling between
    // them share one starting point.
    m.scheduler().at(m.now() + pc::ticks_from_ms(ms), std::move(fn));
  }
  pc::GamePort& port() { return m.gameport(); }
  // Leaves the stick at x with the y axis centred; a caller that needs another position must set
  // it again.
  s16 read_x_at(double x) {
    port().set_stick(0, x, 0);
    s16 rx, ry;
    readjoy(&rx, &ry);
    return rx;
  }
};

// Keys typed before a single poll and what that poll must report. Keys without a character come
// back as scan code plus 128: Up is 72, so 200, and F1 is 59, so 187.
struct PollCase {
  const char* name;
  std::vector<Key> typed;
  s16 dx, dy, key;
};

TEST_F(Controller, MenuModeTypedKeysStepOnceAndStayInKey) {
  const PollCase cases[] = {
      {"digit 8", {Key::D8}, 0, -1, '8'},   {"grey up", {Key::Up}, 0, -1, 200},
      {"digit 4", {Key::D4}, -1, 0, '4'},   {"grey left", {Key::Left}, -1, 0, 203},
      {"digit 6", {Key::D6}, 1, 0, '6'},    {"keypad right", {Key::Kp6}, 1, 0, 205},
      {"digit 2", {Key::D2}, 0, 1, '2'},    {"grey down", {Key::Down}, 0, 1, 208},
      {"letter", {Key::Q}, 0, 0, 'q'},      {"enter", {Key::Enter}, 0, 0, 13},
      {"F1", {Key::F1}, 0, 0, 187},         {"nothing", {}, 0, 0, 0},
      {"only the first of two", {Key::Left, Key::Right}, -1, 0, 203},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (Key k : c.typed) type(k);
    // One poll takes one key. After Left and Right it reports Left and leaves Right in the buffer,
    // so the loop below empties it before the next case.
    checkctrl(kMenuMode);
    EXPECT_EQ(dx1, c.dx);
    EXPECT_EQ(dy1, c.dy);
    EXPECT_EQ(key, c.key);
    while (k_pressed()) k_read();
  }
}

// In play mode typed directions are thrown away and do not steer. With 8, Up, 6, Down, 2, Q in the
// buffer, one poll discards five keys and returns 'q'; with 8 alone it runs dry and key is 0.
TEST_F(Controller, PlayModeDropsEveryTypedDirectionKeyInOnePoll) {
  const PollCase cases[] = {
      {"digit 8 alone", {Key::D8}, 0, 0, 0},
      {"all kinds then a letter", {Key::D8, Key::Up, Key::D6, Key::Down, Key::D2, Key::Q}, 0, 0, 'q'},
      {"letter first", {Key::X, Key::D4}, 0, 0, 'x'},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (Key k : c.typed) type(k);
    checkctrl(kPlayMode);
    EXPECT_EQ(dx1, c.dx);
    EXPECT_EQ(dy1, c.dy);
    EXPECT_EQ(key, c.key);
    if (c.key == 'x') {
      EXPECT_EQ(k_pressed(), '4');  // the poll stops at the first key it keeps
      // Takes the '4' out, so the empty-buffer check below holds for this case too.
      k_read();
    }
    EXPECT_EQ(k_pressed(), 0);
  }
}

// Opposite arrows add up to nothing: Left, Right and Down together give -1 + 1 = 0 across and 1
// down.
TEST_F(Controller, PlayModeSteersWithHeldArrows) {
  struct Case {
    const char* name;
    std::initializer_list<Key> held;
    s16 dx, dy;
  };
  const Case cases[] = {
      {"left", {Key::Left}, -1, 0},
      {"right", {Key::Right}, 1, 0},
      {"up", {Key::Up}, 0, -1},
      {"keypad down", {Key::Kp2}, 0, 1},
      {"keypad up", {Key::Kp8}, 0, -1},
      {"keypad right", {Key::Kp6}, 1, 0},
      {"left and right cancel", {Key::Left, Key::Right}, 0, 0},
      {"up and down cancel", {Key::Up, Key::Down}, 0, 0},
      {"diagonal", {Key::Up, Key::Right}, 1, -1},
      {"three keys", {Key::Left, Key::Right, Key::Down}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hold(c.held, true);
    // Held for two seconds: every frame steers, while the key repeats fill the buffer.
    for (int frame = 0; frame < 36; ++frame) {
      m.idle(kFrame);
      checkctrl(kPlayMode);
      ASSERT_EQ(dx1, c.dx) << "frame " << frame;
      ASSERT_EQ(dy1, c.dy) << "frame " << frame;
      // A repeat that got through the poll would show up here as 200 to 208, so key has to stay 0
      // for the whole two seconds.
      ASSERT_EQ(key, 0) << "frame " << frame;
    }
    hold(c.held, false);
    checkctrl(kPlayMode);
    EXPECT_EQ(dx1, 0);
    EXPECT_EQ(dy1, 0);
  }
}

TEST_F(Controller, KeyHeldAtStartUpSteersOnlyFromItsNextRepeat) {
  // Right goes down while the game's keyboard handling is shut off, so the first poll after
  // gc_init does not know it is held. The keyboard sends the key again after the repeat delay, and
  // from then on it steers.
  gc_exit();
  press(Key::Right, true);
  gc_init();
  checkctrl(kPlayMode);
  EXPECT_EQ(dx1, 0);
  m.idle(Keyboard::kRepeatDelay);
  checkctrl(kPlayMode);
  EXPECT_EQ(dx1, 1);
  press(Key::Right, false);
}

// Menu steps come from the key buffer alone. The press puts one Left there, the first poll uses it
// up, and 100 ms later the buffer is still empty although the key is down.
TEST_F(Controller, MenuModeIgnoresHeldArrowsBetweenRepeats) {
  press(Key::Left, true);
  checkctrl(kMenuMode);
  EXPECT_EQ(dx1, -1);
  EXPECT_EQ(key, 203);
  m.idle(pc::ticks_from_ms(100));  // before the first repeat
  checkctrl(kMenuMode);
  EXPECT_EQ(dx1, 0);
  EXPECT_EQ(key, 0);
  press(Key::Left, false);
}

// After either prefix checkctrl does not return until another key comes, so Z is scheduled before
// the call. The elapsed time shows that it really waited the 300 ms.
TEST_F(Controller, CtrlAOrBWaitsForTheNextKeyAndReportsIt) {
  for (Key prefix : {Key::A, Key::B}) {
    SCOPED_TRACE(pc::key_name(prefix));
    hold({Key::LeftCtrl}, true);
    type(prefix);
    hold({Key::LeftCtrl}, false);
    at_ms(300, [this] { m.keyboard().host_key(Key::Z, true); });
    at_ms(320, [this] { m.keyboard().host_key(Key::Z, false); });
    const pc::Ticks start = m.now();
    checkctrl(kMenuMode);
    EXPECT_EQ(key, 'z');
    EXPECT_GE(m.now() - start, pc::ticks_from_ms(300));
  }
}

TEST_F(Controller, ShiftAndAltAreTheFireButtons) {
  struct Case {
    const char* name;
    std::initializer_list<Key> held;
    s16 fire1, fire2;
  };
  const Case cases[] = {
      {"nothing", {}, 0, 0},          {"left shift", {Key::LeftShift}, 1, 0},
      {"right shift", {Key::RightShift}, 1, 0}, {"alt", {Key::LeftAlt}, 0, 1},
      {"both", {Key::LeftShift, Key::LeftAlt}, 1, 1}, {"ctrl", {Key::LeftCtrl}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hold(c.held, true);
    checkctrl(kPlayMode);
    EXPECT_EQ(fire1, c.fire1);
    EXPECT_EQ(fire2, c.fire2);
    hold(c.held, false);
  }
}

// The steps build on each other and must run in this order. Setting fire1off after acting on a
// press makes later polls report 0 while the button stays down; the poll that finds it up clears
// the latch, and only then does a new press count.
TEST_F(Controller, LatchHoldsAPressDownUntilTheButtonIsFoundUp) {
  struct Step {
    const char* what;
    std::function<void()> act;
    s16 fire1, fire1off;
  };
  const Step steps[] = {
      {"press", [this] { press(Key::LeftShift, true); }, 1, 0},
      {"game acts", [] { fire1off = 1; }, 0, 1},
      {"still down", [] {}, 0, 1},
      {"release", [this] { press(Key::LeftShift, false); }, 0, 0},
      {"press again", [this] { press(Key::LeftShift, true); }, 1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    checkctrl(kPlayMode);
    EXPECT_EQ(fire1, s.fire1);
    EXPECT_EQ(fire1off, s.fire1off);
  }
  press(Key::LeftShift, false);

  // The second latch works alike.
  press(Key::LeftAlt, true);
  // Set before any poll has seen Alt, so even the first poll must report the button as up.
  fire2off = 1;
  checkctrl(kPlayMode);
  EXPECT_EQ(fire2, 0);
  press(Key::LeftAlt, false);
  checkctrl(kPlayMode);
  EXPECT_EQ(fire2off, 0);
}

TEST_F(Controller, CheckctrlZeroRunsOncePerTick) {
  checkctrl0(kMenuMode);  // catches up with whatever tick byte an earlier test left
  const u8 first = pc::peekb(0x40, 0x6C);
  checkctrl0(kMenuMode);
  const u8 second = pc::peekb(0x40, 0x6C);
  // The subtraction is cut to a byte so that it survives the wrap: from 255 to 0 still counts as
  // 1.
  EXPECT_EQ(u8(second - first), 1);

  // A tick already passed: no wait.
  m.idle(kFrame * 2);
  // Two frames have gone by, so the tick byte already differs from the one last seen. The call
  // must return within 1 ms, where waiting for a new tick could take up to 55 ms.
  const pc::Ticks start = m.now();
  checkctrl0(kMenuMode);
  EXPECT_LT(m.now() - start, pc::ticks_from_ms(1));
}

TEST_F(Controller, GetkeyPollsUntilAKeyIsTyped) {
  at_ms(500, [this] { m.keyboard().host_key(Key::Space, true); });
  at_ms(520, [this] { m.keyboard().host_key(Key::Space, false); });
  // Polls before 500 ms find no key, so returning at the first one would fail both checks below.
  getkey();
  EXPECT_EQ(key, ' ');
  EXPECT_GE(m.now(), pc::ticks_from_ms(500));
}

// --- joystick ---

// Without a stick the axis bits stay high: the reading times out at -1.
TEST_F(Controller, StickIsFoundOnlyWhenConnected) {
  s16 x, y;
  port().set_connected(0, false);
  readjoy(&x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  // Giving up on a reading must still leave interrupts on, or the clock tick and the keyboard
  // would stop being served.
  EXPECT_TRUE(m.interrupts_enabled());
  EXPECT_EQ(joypresent(), 0);
  port().set_connected(0, true);
  EXPECT_EQ(joypresent(), 1);
}

TEST_F(Controller, ReadingsGrowWithTheStickAndBothAxesScaleAlike) {
  // Starting at -1, the timeout value, makes the first comparison fail if the reading timed out.
  s16 last_x = -1;
  for (double pos : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
    SCOPED_TRACE(pos);
    port().set_stick(0, pos, pos);
    s16 x, y;
    readjoy(&x, &y);
    EXPECT_GT(x, last_x);
    EXPECT_GT(x, 0);
    EXPECT_NEAR(y, x, 1);  // y counts the value 2 and is halved
    last_x = x;
  }
}

TEST_F(Controller, ReadingTimesOutOnAStuckAxis) {
  // A port whose axis bits never fall.
  m.map_ports(0x201, 0x201, [](u16) { return u8(0xFF); }, [](u16, u8) {});
  // Both start at 0, so the -1 values below can only have come from readjoy.
  s16 x = 0, y = 0;
  readjoy(&x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(joypresent(), 0);
  EXPECT_TRUE(m.interrupts_enabled());
}

TEST_F(Controller, ButtonsAreActiveLowAndMissingWithoutAStick) {
  struct Case {
    const char* name;
    bool connected, a1, a2;
    s16 b1, b2;
  };
  const Case cases[] = {
      {"up", true, false, false, 0, 0},   {"A1", true, true, false, 1, 0},
      {"A2", true, false, true, 0, 1},    {"both", true, true, true, 1, 1},
      {"no stick", false, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The button states are set even with the stick unplugged; that case must still read as not
    // pressed.
    port().set_connected(0, c.connected);
    port().set_button(0, c.a1);
    port().set_button(1, c.a2);
    EXPECT_EQ(buttona1(), c.b1);
    EXPECT_EQ(buttona2(), c.b2);
  }
}

// The stick must be strictly more than half way from the centre to the calibrated limit. If the
// reading is 10 right of centre, a limit of 20 gives 0 and a limit of 19 gives 1; to the left, -10
// against -20 gives 0 and against -19 gives -1.
TEST_F(Controller, StickGivesADirectionOnlyPastHalfTheCalibratedWay) {
  const s16 centre = read_x_at(0.0);
  const s16 at_left = s16(read_x_at(-0.6) - centre);
  const s16 at_right = s16(read_x_at(0.6) - centre);
  ASSERT_LT(at_left, -2);
  ASSERT_GT(at_right, 2);
  joyflag = 1;
  joyxc = centre;
  // An x reading serves as the y centre, as the two axes agree to within one count. The limits of
  // 1000 keep y from ever giving a direction here.
  joyyc = centre;
  joyyu = -1000;
  joyyd = 1000;
  struct Case {
    const char* name;
    double pos;
    s16 joyxl, joyxr, dx;
  };
  const Case cases[] = {
      {"right, exactly half", 0.6, -1000, s16(2 * at_right), 0},
      {"right, just past half", 0.6, -1000, s16(2 * at_right - 1), 1},
      {"left, exactly half", -0.6, s16(2 * at_left), 1000, 0},
      {"left, just past half", -0.6, s16(2 * at_left + 1), 1000, -1},
      {"centre", 0.0, -2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    joyxl = c.joyxl;
    joyxr = c.joyxr;
    port().set_stick(0, c.pos, 0);
    for (s16 mode : {kMenuMode, kPlayMode}) {
      checkctrl(mode);
      EXPECT_EQ(dx1, c.dx);
      EXPECT_EQ(dy1, 0);
    }
  }
}

TEST_F(Controller, StickButtonsFireAndKeyboardSteersWhenStickIsCentred) {
  joyflag = 1;
  joyxc = joyyc = read_x_at(0.0);
  // With limits of 40 a reading must be more than 20 counts off centre to steer, so a one-count
  // difference between the axes does no harm.
  joyxl = joyyu = -40;
  joyxr = joyyd = 40;
  port().set_stick(0, 0, -1);
  port().set_button(0, true);
  checkctrl(kPlayMode);
  EXPECT_EQ(dx1, 0);
  EXPECT_EQ(dy1, -1);
  EXPECT_EQ(fire1, 1);
  EXPECT_EQ(fire2, 0);

  port().set_stick(0, 0, 0);
  port().set_button(0, false);
  port().set_button(1, true);
  press(Key::Right, true);
  checkctrl(kPlayMode);
  EXPECT_EQ(dx1, 1);  // held keys steer when the stick gives nothing
  EXPECT_EQ(fire1, 0);
  EXPECT_EQ(fire2, 1);
  press(Key::Right, false);
}

TEST_F(Controller, StickIsNotReadWhenATypedKeyGaveADirection) {
  int triggers = 0;
  // Stands in for the game port and counts writes, since a write is what starts a stick reading.
  // 0xF0 has the axis bits already low and the button bits high, so a reading ends at once with no
  // button pressed.
  m.map_ports(0x201, 0x201, [](u16) { return u8(0xF0); }, [&triggers](u16, u8) { ++triggers; });
  joyflag = 1;
  type(Key::Up);
  checkctrl(kMenuMode);
  EXPECT_EQ(dy1, -1);
  EXPECT_EQ(triggers, 0);
  checkctrl(kMenuMode);
  EXPECT_EQ(triggers, 1);
  joyflag = 0;
  checkctrl(kMenuMode);
  EXPECT_EQ(triggers, 1);
}

// Clearing the screen also sends the cursor home, which is why the dialog tests can expect text on
// fixed rows.
struct Calibration : Controller {
  void SetUp() override {
    Controller::SetUp();
    pc::con_clrscr();
  }
  // Moves the stick to (x, y), then presses A1 at +100 ms and releases it at +200 ms.
  void position_at(std::uint64_t ms, double x, double y) {
    at_ms(ms, [this, x, y] { port().set_stick(0, x, y); });
    at_ms(ms + 100, [this] { port().set_button(0, true); });
    at_ms(ms + 200, [this] { port().set_button(0, false); });
  }
  void type_at(std::uint64_t ms, Key k) {
    at_ms(ms, [this, k] { m.keyboard().host_key(k, true); });
    at_ms(ms + 20, [this, k] { m.keyboard().host_key(k, false); });
  }
  // Moves the stick and leaves it there, so it must be put back before a dialog starts.
  s16 reading(double x, double y, bool want_x) {
    port().set_stick(0, x, y);
    s16 rx, ry;
    readjoy(&rx, &ry);
    return want_x ? rx : ry;
  }
};

const char* const kCentre = "  Center joystick and press button:";
const char* const kUpperLeft = "  Move joystick to UPPER LEFT corner and press button:";
const char* const kLowerRight = "  Move joystick to LOWER RIGHT corner and press button:";

TEST_F(Calibration, ThreePositionsFromTheConsoleDialog) {
  // The expected values are read straight from the port at the same positions the script uses
  // later, so no count is written into the test.
  const s16 xc = reading(0.1, -0.1, true), yc = reading(0.1, -0.1, false);
  const s16 xl = reading(-0.9, -0.8, true), yu = reading(-0.9, -0.8, false);
  const s16 xr = reading(0.8, 0.9, true), yd = reading(0.8, 0.9, false);
  port().set_stick(0, 0, 0);

  position_at(100, 0.1, -0.1);
  position_at(500, -0.9, -0.8);
  position_at(900, 0.8, 0.9);
  // The stick moves on while each button is held: the readings kept are those before the press.
  at_ms(205, [this] { port().set_stick(0, 0.3, 0.2); });
  // The button for this corner goes down at 500 + 100 = 600 ms and up at 700, so a move at 605
  // falls inside the press.
  at_ms(605, [this] { port().set_stick(0, -1.0, -1.0); });
  at_ms(1005, [this] { port().set_stick(0, 1.0, 1.0); });
  // Set to 1 so that the 0 checked after the dialog proves calibratejoy cleared it.
  joyflag = 1;
  EXPECT_EQ(calibratejoy(), 1);

  EXPECT_EQ(text_row(0), "");
  EXPECT_EQ(text_row(1), "Joystick calibration:  Press ESCAPE to abort.");
  EXPECT_EQ(text_row(2), kCentre);
  EXPECT_EQ(text_row(3), kUpperLeft);
  EXPECT_EQ(text_row(4), kLowerRight);
  EXPECT_EQ(text_row(5), "");
  EXPECT_EQ(pc::con_wherey(), 6);
  EXPECT_EQ(pc::con_wherex(), 1);

  EXPECT_EQ(joyflag, 0);  // the caller stores the result
  EXPECT_EQ(joyxc, xc);
  EXPECT_EQ(joyyc, yc);
  // Limits are kept as distances from the centre, not as raw readings: negative for left and up,
  // positive for right and down.
  EXPECT_EQ(joyxl, xl - xc);
  EXPECT_EQ(joyyu, yu - yc);
  EXPECT_EQ(joyxr, xr - xc);
  EXPECT_EQ(joyyd, yd - yc);

  // The calibration steers the poll.
  joyflag = 1;
  // Revisits the calibrated points. The last one joins the right limit with the centre height, so
  // only x may give a direction.
  const struct {
    double x, y;
    s16 dx, dy;
  } moves[] = {{0.1, -0.1, 0, 0}, {-0.9, -0.8, -1, -1}, {0.8, 0.9, 1, 1}, {0.8, -0.1, 1, 0}};
  for (const auto& mv : moves) {
    port().set_stick(0, mv.x, mv.y);
    checkctrl(kPlayMode);
    EXPECT_EQ(dx1, mv.dx) << mv.x;
    EXPECT_EQ(dy1, mv.dy) << mv.y;
  }
}

TEST_F(Calibration, EscapeAtAnyStepAbortsAtOnce) {
  struct Case {
    const char* name;
    int positions_before;
  };
  const Case cases[] = {{"centre", 0}, {"upper left", 1}, {"lower right", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::con_clrscr();
    const double spots[][2] = {{0, 0}, {-1, -1}, {1, 1}};
    for (int i = 0; i < c.positions_before; ++i) position_at(100 + 400 * i, spots[i][0], spots[i][1]);
    // Escape comes where the next position would have: after one position, at 500 ms, when the
    // button has been up since 300 ms.
    type_at(100 + 400 * c.positions_before, Key::Escape);
    EXPECT_EQ(calibratejoy(), 0);
    // Prompts start on row 2, so this is the row after the one being answered. After one position
    // it is row 4, and an empty row shows that the dialog stopped there.
    EXPECT_EQ(text_row(2 + c.positions_before + 1), "");
    m.idle(pc::ticks_from_ms(500));  // let the scheduled releases pass
  }
}

TEST_F(Calibration, EscapeWhileTheButtonIsHeldEndsOnlyTheWait) {
  position_at(100, 0, 0);
  at_ms(450, [this] { port().set_button(0, true); });  // upper left: pressed, then Escape
  type_at(500, Key::Escape);
  at_ms(510, [this] { port().set_button(0, false); });
  position_at(600, 1, 1);
  // The upper-left step was not escaped, so the dialog goes on; the stick never left the
  // centre for the upper left, so the calibration fails and 'n' declines a retry.
  type_at(1000, Key::N);
  EXPECT_EQ(calibratejoy(), 0);
  // A result of 0 would also fit an immediate abort; the third prompt on the screen shows that the
  // dialog went on.
  EXPECT_EQ(text_row(4), kLowerRight);
}

TEST_F(Calibration, FailedCalibrationAsksToTryAgain) {
  // A stick that does not move fails; 'y' starts again and a moving stick is accepted.
  port().set_stick(0, 0, 0);
  // Each release comes 200 ms after its move and the next move 100 ms later, so every step sees
  // the button up before a new press. With the stick still, all limits come out as 0 and the
  // calibration fails.
  position_at(100, 0, 0);
  position_at(400, 0, 0);
  position_at(700, 0, 0);
  type_at(1100, Key::Y);
  position_at(1300, 0, 0);
  position_at(1600, -1, -1);
  position_at(1900, 1, 1);
  EXPECT_EQ(calibratejoy(), 1);
  EXPECT_EQ(text_row(5), "  Calibration failed - try again (y/N)?");
  EXPECT_EQ(text_row(6), "");
  // The second round leaves a blank row and prints its title again, so everything sits six rows
  // lower than in the first.
  EXPECT_EQ(text_row(7), "Joystick calibration:  Press ESCAPE to abort.");
  EXPECT_EQ(text_row(8), kCentre);

  // Any key but Y ends it.
  pc::con_clrscr();
  position_at(100, 0, 0);
  position_at(400, 0, 0);
  position_at(700, 0, 0);
  type_at(1100, Key::Enter);
  EXPECT_EQ(calibratejoy(), 0);
}

TEST_F(Calibration, ControllerQuestion) {
  struct Case {
    const char* name;
    std::vector<Key> answers;
    s16 result, joyflag_after;
  };
  const Case cases[] = {
      {"keyboard", {Key::K}, 1, 0},
      {"escape", {Key::Escape}, 0, 0},
      {"other keys ignored", {Key::X, Key::Enter, Key::K}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::con_clrscr();
    // Set to 1 so that a 0 afterwards shows gc_config cleared it, on Escape as well as on K.
    joyflag = 1;
    // Answers are 100 ms apart and each key is down for 20 ms, so they never overlap.
    for (std::size_t i = 0; i < c.answers.size(); ++i) type_at(100 + 100 * i, c.answers[i]);
    EXPECT_EQ(gc_config(), c.result);
    EXPECT_EQ(joyflag, c.joyflag_after);
    EXPECT_EQ(text_row(1), "Game controller:  K)eyboard,  J)oystick?");
    EXPECT_EQ(pc::con_wherey(), 3);
  }
}

TEST_F(Calibration, ControllerQuestionJoystickCalibrates) {
  type_at(100, Key::J);
  position_at(300, 0, 0);
  position_at(700, -1, -1);
  position_at(1100, 1, 1);
  EXPECT_EQ(gc_config(), 1);
  // calibratejoy leaves joyflag at 0, so the 1 is set by gc_config once the calibration succeeds.
  EXPECT_EQ(joyflag, 1);
  EXPECT_EQ(text_row(3), "Joystick calibration:  Press ESCAPE to abort.");
}

// With no stick there is nothing to ask: the call returns 1, leaves joyflag as it was, and the
// cursor is still at the top left.
TEST_F(Calibration, ControllerQuestionWithoutAStickSaysNothing) {
  port().set_connected(0, false);
  joyflag = 1;
  type_at(100, Key::J);
  EXPECT_EQ(gc_config(), 1);
  EXPECT_EQ(joyflag, 1);
  EXPECT_EQ(text_row(0), "");
  EXPECT_EQ(text_row(1), "");
  EXPECT_EQ(pc::con_wherey(), 1);
  EXPECT_EQ(pc::con_wherex(), 1);
}

// --- speed figure ---

TEST_F(Controller, SpeedFigureIsStableWhereverTheTickByteStands) {
  // Each pass reads the tick byte once; each read costs two timer clocks, and a clock tick
  // is 65536 clocks.
  for (u8 start : {u8(0), u8(125), u8(250), u8(254), u8(255)}) {
    SCOPED_TRACE(int(start));
    pc::pokeb(0x40, 0x6C, start);
    const pc::Ticks t0 = m.now();
    readspeed();
    // At two clocks a pass, one tick of 65536 clocks holds 32768 passes, whatever value the tick
    // byte starts from.
    EXPECT_NEAR(systime, 65536 / 2, 1);
    // The measurement ends five ticks on, and the byte arithmetic covers the wrap: from 254 the
    // byte ends at 3, and 3 - 254 cut to a byte is 5.
    EXPECT_EQ(u8(pc::peekb(0x40, 0x6C) - start), 5);
    EXPECT_LT(m.now() - t0, 65536 * 5 + 100);
  }
}

}  // namespace
}  // namespace rysa
