/*
 * Drives the console calls against an emulated PC and checks what they leave behind in text
 * memory, the BIOS data area and the I/O ports. The console functions take no machine argument, so
 * a Machine has to exist before the first of them is called. Screen positions passed to them are
 * 1-based and relative to the current window, while the BIOS cursor is 0-based and counts from the
 * screen corner. Sound and keyboard tests either put recording or scripted handlers in place of
 * the devices, or go through the machine's own timer and keyboard. Delays are measured in virtual
 * time, which makes exact comparisons possible.
 */
#include "pc/console.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "pc/api.h"
#include "pc/bda.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/pit.h"

namespace pc {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // Fills the whole 80 by 25 screen with a background the console must not touch.
  void fill_screen(u8 ch = '.', u8 attribute = 0x02) {
    // A cell is two bytes, the character at the even offset and its attribute right after it, so
    // the 2000 cells take 4000 bytes.
    for (u16 cell = 0; cell < 80 * 25; ++cell) {
      pokeb(0xB800, u16(cell * 2), ch);
      pokeb(0xB800, u16(cell * 2 + 1), attribute);
    }
  }
  // Characters of a screen row (1-based column and row), as text.
  std::string text_at(int col, int row, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += char(peekb(0xB800, cell_offset(col + i, row)));
    return s;
  }
  u8 attribute_at(int col, int row) { return peekb(0xB800, u16(cell_offset(col, row) + 1)); }
  // Column 3 of row 2 gives ((2 - 1) * 80 + 3 - 1) * 2 = 164. The row length is fixed at 80, so
  // this does not fit the 40-column mode.
  static u16 cell_offset(int col, int row) { return u16(((row - 1) * 80 + col - 1) * 2); }
  // The BIOS cursor of page 0, 0-based column and row.
  std::pair<int, int> bios_cursor() {
    // The row is in the high byte and the column in the low one: 0x0507 becomes {7, 5}.
    u16 pos = m.read16(bda::kCursorPos);
    return {pos & 0xFF, pos >> 8};
  }

  // googletest builds a new fixture object for each test, so window, colours and cursor do not
  // carry over from one test to the next.
  Machine m;
};

TEST_F(ConsoleTest, TextMemoryHoldsCharactersAndAttributes) {
  fill_screen();
  // Text colour 14 goes to the low four bits and background 1 to bits 4-6, which makes 0x1E.
  con_textcolor(14);
  con_textbackground(1);
  con_gotoxy(3, 2);
  con_puts("Hi");
  EXPECT_EQ(peekb(0xB800, (80 + 2) * 2), 'H');
  EXPECT_EQ(peekb(0xB800, (80 + 2) * 2 + 1), 0x1E);
  EXPECT_EQ(peekb(0xB800, (80 + 3) * 2), 'i');
  EXPECT_EQ(peekb(0xB800, (80 + 3) * 2 + 1), 0x1E);
  EXPECT_EQ(peekb(0xB800, (80 + 4) * 2), '.');  // nothing past the text
  EXPECT_EQ(con_wherex(), 5);
  EXPECT_EQ(con_wherey(), 2);
  EXPECT_EQ(bios_cursor(), std::make_pair(4, 1));
  outportb(0x3D4, 0x0E);  // and so does the hardware cursor
  // The high byte has to be saved before register 0x0F is selected, because both registers are
  // read through the same data port. The position counts cells, not bytes, hence 84 and not 168.
  u8 high = inportb(0x3D5);
  outportb(0x3D4, 0x0F);
  EXPECT_EQ(high << 8 | inportb(0x3D5), 80 + 4);
}

TEST_F(ConsoleTest, ColourCallsBuildTheAttribute) {
  struct Case {
    u8 start;
    int text, background;  // -1: not set
    u8 expected;
  };
  const Case cases[] = {
      {0x07, 15, 1, 0x1F},
      {0x07, kBlink + 4, -1, 0x84},  // blink bit through colour 128
      {0x84, -1, 3, 0xB4},           // background keeps the blink bit
      {0x1F, -1, 9, 0x1F},           // backgrounds 8-15 lose their bright bit
      {0x70, 0x3F, -1, 0x7F},        // text colour takes bits 0-3 and 7 only
  };
  for (const Case& c : cases) {
    // Replaces the whole attribute, so a case does not depend on the one before it. For the third
    // case, 0x84 with background 3 keeps 0x80 and 4 and adds 0x30, giving 0xB4.
    con_textattr(c.start);
    if (c.text >= 0) con_textcolor(c.text);
    if (c.background >= 0) con_textbackground(c.background);
    EXPECT_EQ(con_info().attribute, c.expected)
        << int(c.start) << " " << c.text << " " << c.background;
  }
}

TEST_F(ConsoleTest, StartsFromTheBiosCursorWithTheWholeScreen) {
  // Written before the test's first console call, so that the console finds it as its starting
  // position. The 0-based 7 and 5 come back as 1-based 8 and 6.
  m.write16(bda::kCursorPos, 0x0507);  // row 5, column 7 (0-based)
  ConsoleInfo info = con_info();
  EXPECT_EQ(info.left, 1);
  EXPECT_EQ(info.top, 1);
  EXPECT_EQ(info.right, 80);
  EXPECT_EQ(info.bottom, 25);
  EXPECT_EQ(info.attribute, 0x07);
  EXPECT_EQ(info.mode, kColor80);
  EXPECT_EQ(info.segment, 0xB800);
  EXPECT_EQ(con_wherex(), 8);
  EXPECT_EQ(con_wherey(), 6);
}

TEST_F(ConsoleTest, OutputWrapsAndScrollsInsideTheWindowOnly) {
  fill_screen();
  con_window(11, 7, 20, 9);  // 10 columns, 3 rows
  con_textattr(0x1F);
  con_clrscr();
  // 35 characters go into 30 cells. The 30th fills the bottom row and scrolls the window once,
  // which drops A to J; the last five then land on the fresh bottom row and leave the cursor in
  // column 6.
  con_puts("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi");
  EXPECT_EQ(text_at(11, 7, 10), "KLMNOPQRST");
  EXPECT_EQ(text_at(11, 8, 10), "UVWXYZabcd");
  EXPECT_EQ(text_at(11, 9, 10), "efghi     ");
  EXPECT_EQ(attribute_at(20, 9), 0x1F);
  EXPECT_EQ(con_wherex(), 6);
  EXPECT_EQ(con_wherey(), 3);
  // The rows just above and below the window, and below the columns on both sides of it, must
  // still show the fill. A scroll that moved whole screen rows would fail here.
  for (int row : {6, 10}) EXPECT_EQ(text_at(1, row, 80), std::string(80, '.')) << row;
  for (int row = 7; row <= 9; ++row) {
    EXPECT_EQ(text_at(1, row, 10), std::string(10, '.')) << row;
    EXPECT_EQ(text_at(21, row, 60), std::string(60, '.')) << row;
    EXPECT_EQ(attribute_at(10, row), 0x02);
    EXPECT_EQ(attribute_at(21, row), 0x02);
  }
  // A line feed on the bottom row scrolls too; the column stays.
  con_puts("\n");
  EXPECT_EQ(text_at(11, 7, 10), "UVWXYZabcd");
  EXPECT_EQ(text_at(11, 9, 10), "          ");
  EXPECT_EQ(con_wherex(), 6);
  EXPECT_EQ(con_wherey(), 3);
}

TEST_F(ConsoleTest, ControlCharacters) {
  fill_screen();
  con_window(5, 3, 30, 10);
  con_gotoxy(4, 2);
  // From column 4 of row 2, "ab" is written and \r\n leads to column 1 of row 3. After "cd" the
  // bare \n goes down in column 3, where "ef" lands. \r returns to column 1, X moves the cursor to
  // 2, the first \b brings it back, the second has no effect, and Y replaces X.
  con_puts("ab\r\ncd\nef\rX\b\bY");
  EXPECT_EQ(text_at(8, 4, 3), "ab.");     // column 4 of the window is screen column 8
  EXPECT_EQ(text_at(5, 5, 3), "cd.");     // \r\n: column 1 of the next row
  EXPECT_EQ(text_at(5, 6, 5), "Y.ef.");   // \n keeps the column; \b stops at column 1
  EXPECT_EQ(con_wherex(), 2);
  EXPECT_EQ(con_wherey(), 4);
}

TEST_F(ConsoleTest, PrintfWritesTheFormattedText) {
  con_printf(" code:  %d-%lu\r\n", 9, 123456ul);
  EXPECT_EQ(text_at(1, 1, 16), " code:  9-123456");
  EXPECT_EQ(con_wherey(), 2);
  // The \r\n above left the cursor in column 1, so the column afterwards depends only on the
  // length: 511 characters are six full rows and 31 more, which ends in column 32.
  con_printf("%s", std::string(600, 'z').c_str());  // cut at 511 characters
  EXPECT_EQ(con_wherex(), 511 % 80 + 1);
}

TEST_F(ConsoleTest, FullLastRowOfTheScreenScrollsTheScreen) {
  con_gotoxy(1, 25);
  // Exactly 80 characters. Filling the last cell is enough to scroll, without waiting for another
  // character, so the text ends up on row 24 and row 25 is blank.
  con_puts(std::string(79, 'x') + "y");
  EXPECT_EQ(text_at(71, 24, 10), "xxxxxxxxxy");
  EXPECT_EQ(text_at(1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(con_wherex(), 1);
  EXPECT_EQ(con_wherey(), 25);
}

TEST_F(ConsoleTest, ClearWindowAndClearToEndOfLine) {
  fill_screen();
  con_window(3, 2, 8, 4);
  con_textattr(0x4E);
  // Moves the cursor away from the corner first, so that the checks below prove the clear brings
  // it home.
  con_gotoxy(3, 2);
  con_clrscr();
  EXPECT_EQ(con_wherex(), 1);
  EXPECT_EQ(con_wherey(), 1);
  for (int row = 2; row <= 4; ++row) {
    EXPECT_EQ(text_at(1, row, 10), "..      ..") << row;
    EXPECT_EQ(attribute_at(3, row), 0x4E);
    EXPECT_EQ(attribute_at(9, row), 0x02);
  }
  EXPECT_EQ(text_at(1, 1, 80), std::string(80, '.'));
  EXPECT_EQ(text_at(1, 5, 80), std::string(80, '.'));

  // The window is six columns wide, so this text fills its first row exactly and the next one
  // starts on the second row without a line break.
  con_puts("abcdef");
  con_puts("ghijkl");
  con_gotoxy(3, 2);
  // A different attribute from the one the text was written with shows which cells the clear
  // touched. It starts at window column 3, screen column 5, and stops at the window's edge.
  con_textattr(0x07);
  con_clreol();
  EXPECT_EQ(text_at(3, 3, 7), "gh    .");
  EXPECT_EQ(attribute_at(5, 3), 0x07);
  EXPECT_EQ(text_at(3, 2, 6), "abcdef");
  EXPECT_EQ(con_wherex(), 3);
  EXPECT_EQ(con_wherey(), 2);
}

TEST_F(ConsoleTest, InsertAndDeleteLineMoveTheWindowRowsBelowTheCursor) {
  fill_screen();
  con_window(5, 2, 9, 6);  // 5 columns, 5 rows
  con_textattr(0x17);
  // One character short of the window's 25 cells; a full last row would scroll the window and lose
  // the A row before the test begins.
  con_puts("AAAAABBBBBCCCCCDDDDDEEEE");
  con_gotoxy(2, 2);
  // The cursor's row and those below it move down, so the E row falls off the bottom. The blank
  // row covers the full window width although the cursor is in column 2.
  con_insline();
  const char* after_insert[] = {"AAAAA", "     ", "BBBBB", "CCCCC", "DDDDD"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(text_at(5, 2 + i, 5), after_insert[i]) << i;
  EXPECT_EQ(attribute_at(5, 3), 0x17);
  EXPECT_EQ(con_wherex(), 2);
  EXPECT_EQ(con_wherey(), 2);

  con_gotoxy(1, 1);
  // The first call removes the A row and the second the blank row that moved up into its place.
  // Each one brings in a blank row at the bottom.
  con_delline();
  con_delline();
  const char* after_delete[] = {"BBBBB", "CCCCC", "DDDDD", "     ", "     "};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(text_at(5, 2 + i, 5), after_delete[i]) << i;
  for (int row = 1; row <= 7; ++row) {
    EXPECT_EQ(text_at(1, row, 4), "....") << row;
    EXPECT_EQ(text_at(10, row, 71), std::string(71, '.')) << row;
  }
  EXPECT_EQ(text_at(5, 1, 5), ".....");
  EXPECT_EQ(text_at(5, 7, 5), ".....");
}

TEST_F(ConsoleTest, BadWindowsAndPositionsAreIgnored) {
  con_window(11, 7, 70, 16);
  con_gotoxy(5, 4);
  struct Window {
    int left, top, right, bottom;
  };
  // Each entry breaks one rule: an edge below 1, an edge beyond 80 or 25, or a left or top edge
  // past its opposite.
  const Window bad[] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26},
                        {10, 1, 9, 25}, {1, 10, 80, 9}};
  for (const Window& w : bad) con_window(w.left, w.top, w.right, w.bottom);
  // Positions are checked against the window, here 60 columns by 10 rows, so 61 and 11 are refused
  // although the screen is larger.
  const std::pair<int, int> bad_positions[] = {{0, 1}, {1, 0}, {61, 1}, {1, 11}};
  for (auto [x, y] : bad_positions) con_gotoxy(x, y);
  ConsoleInfo info = con_info();
  EXPECT_EQ(info.left, 11);
  EXPECT_EQ(info.top, 7);
  EXPECT_EQ(info.right, 70);
  EXPECT_EQ(info.bottom, 16);
  EXPECT_EQ(info.x, 5);
  EXPECT_EQ(info.y, 4);
  con_gotoxy(60, 10);  // the window's last cell
  EXPECT_EQ(bios_cursor(), std::make_pair(69, 15));
}

// Stands in for timer channel 2 and port 61h and records what is written to them.
struct SpeakerPorts {
  // The handlers capture this, so the object must stay where it is, and the ports may be used only
  // while it lives or after others are mapped over them.
  explicit SpeakerPorts(Machine& m) {
    m.map_ports(0x42, 0x43, nullptr, [this](u16 port, u8 v) { writes.push_back({port, v}); });
    m.map_ports(0x61, 0x61, [this](u16) { return port61; }, [this](u16 port, u8 v) {
      writes.push_back({port, v});
      port61 = v;
    });
  }
  std::vector<std::pair<u16, u8>> writes;
  u8 port61 = 0x30;  // bits the speaker calls must keep
};

using Writes = std::vector<std::pair<u16, u8>>;

TEST_F(ConsoleTest, SoundProgramsTimerChannel2AndPort61) {
  struct Case {
    unsigned hz;
    u16 count;
  };
  // The count is the timer's 1193182 Hz divided by the frequency, with the fraction dropped:
  // 1193182 / 440 = 2711.8 gives 2711.
  const Case cases[] = {{1000, 1193}, {440, 2711}, {19, 62799}, {20000, 59}};
  for (const Case& c : cases) {
    SpeakerPorts ports(m);
    con_sound(c.hz);
    // The order matters: the control word first, then the count with its low byte first, and the
    // speaker bits last. For 440 Hz the count 0x0A97 goes out as 0x97, 0x0A. Port 61h gains its
    // two low bits, so 0x30 becomes 0x33.
    Writes expected{{0x43, 0xB6}, {0x42, u8(c.count)}, {0x42, u8(c.count >> 8)}, {0x61, 0x33}};
    EXPECT_EQ(ports.writes, expected) << c.hz;
    con_nosound();
    EXPECT_EQ(ports.writes.back(), (std::pair<u16, u8>{0x61, 0x30}));
  }
  // 18 Hz would need 66287, above the limit of 65535, and 0 has no quotient at all. Such calls
  // must leave the ports untouched.
  for (unsigned hz : {0u, 18u}) {  // the count would not fit 16 bits
    SpeakerPorts ports(m);
    con_sound(hz);
    EXPECT_TRUE(ports.writes.empty()) << hz;
  }
}

TEST_F(ConsoleTest, BellBeepsWithoutWriting) {
  fill_screen();
  SpeakerPorts ports(m);
  con_gotoxy(3, 3);
  Ticks t0 = m.now();
  con_puts("\a");
  // The count is 0x0533 = 1331, from 1193182 / 896 without its fraction.
  Writes expected{{0x43, 0xB6}, {0x42, 0x33}, {0x42, 0x05}, {0x61, 0x33}, {0x61, 0x30}};
  EXPECT_EQ(ports.writes, expected);  // 896 Hz, then off
  EXPECT_GE(m.now() - t0, ticks_from_ms(kBellMs));
  EXPECT_EQ(peekb(0xB800, (2 * 80 + 2) * 2), '.');
  EXPECT_EQ(con_wherex(), 3);
}

Ticks g_irq3_time = 0;
// Stores the time before the port write, which itself costs virtual time.
void irq3_handler() {
  g_irq3_time = machine().now();
  outportb(0x20, 0x20);
}

TEST_F(ConsoleTest, DelayLetsExactlyThatMuchVirtualTimePass) {
  for (unsigned ms : {0u, 1u, 10u, 1000u}) {
    Ticks t0 = m.now();
    con_delay(ms);
    EXPECT_EQ(m.now() - t0, ticks_from_ms(ms)) << ms;
  }
  // Interrupts keep coming while it waits.
  setvect(0x0B, &irq3_handler);
  Ticks t0 = m.now();
  // Vector 0x0B belongs to IRQ3. Raised halfway through the delay, it must be handled within a
  // millisecond; a delay that jumped straight to its end would deliver it too late.
  m.scheduler().at(t0 + ticks_from_ms(5), [this] { m.pic().raise(3); });
  con_delay(10);
  EXPECT_GE(g_irq3_time, t0 + ticks_from_ms(5));
  EXPECT_LT(g_irq3_time, t0 + ticks_from_ms(6));
}

std::deque<u16> g_keys;
// Function 01h looks at the next key and leaves it in the queue, reporting an empty queue through
// the zero flag; function 00h takes the key out.
void fake_int16() {
  Regs& r = isr_regs();
  if (r.ah() == 0x01) {
    r.zero = g_keys.empty();
    if (!g_keys.empty()) r.ax = g_keys.front();
  } else if (r.ah() == 0x00 && !g_keys.empty()) {
    r.ax = g_keys.front();
    g_keys.pop_front();
  }
}

TEST_F(ConsoleTest, ExtendedKeysGiveZeroThenTheScanCode) {
  setvect(0x16, &fake_int16);
  g_keys.clear();
  EXPECT_FALSE(con_kbhit());
  // The high byte is the scan code and the low byte the character. Up has character 0, so
  // con_getch needs two calls to hand it over: 0, then 0x48.
  g_keys = {0x1E61, 0x4800, 0x011B};  // 'a', Up, Escape
  EXPECT_TRUE(con_kbhit());
  EXPECT_EQ(con_getch(), 'a');
  EXPECT_EQ(con_getch(), 0);
  EXPECT_TRUE(con_kbhit());
  EXPECT_EQ(con_getch(), 0x48);
  EXPECT_EQ(con_getch(), 27);
  EXPECT_FALSE(con_kbhit());
}

TEST_F(ConsoleTest, KeysTypedOnTheKeyboardComeThroughTheBios) {
  // Two keys need three reads below, as Up counts double. The releases must not add any keys of
  // their own.
  for (Key k : {Key::Up, Key::A}) {
    m.keyboard().host_key(k, true);
    m.keyboard().host_key(k, false);
  }
  EXPECT_EQ(con_getch(), 0);  // the grey Up arrow is an extended key
  EXPECT_EQ(con_getch(), 0x48);
  EXPECT_EQ(con_getch(), 'a');
  EXPECT_FALSE(con_kbhit());
}

TEST_F(ConsoleTest, RandomStaysInRangeAndCoversIt) {
  for (int n : {1, 2, 7, 2000, 100000}) {
    // Counts only values below 7. Coverage is demanded just for the small ranges, where 2000 draws
    // make a missing value very unlikely; larger ones are checked for range alone.
    std::vector<int> seen(size_t(std::min(n, 7)), 0);
    for (int i = 0; i < 2000; ++i) {
      int v = con_random(n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, n);
      if (v < int(seen.size())) ++seen[size_t(v)];
    }
    if (n <= 7) {
      for (int v = 0; v < n; ++v) EXPECT_GT(seen[size_t(v)], 0) << n << " " << v;
    }
  }
  EXPECT_EQ(con_random(0), 0);
  EXPECT_EQ(con_random(-3), 0);
}

TEST(Console, EveryNewMachineStartsAFreshConsole) {
  std::optional<Machine> machine_slot;
  std::vector<int> first, second;
  machine_slot.emplace();
  con_window(11, 7, 70, 16);
  con_textattr(0x1F);
  for (int i = 0; i < 20; ++i) first.push_back(con_random(1000));
  machine_slot.reset();
  // The address alone cannot tell the two machines apart, so the old window and colours would
  // survive if the console relied on it. The random sequence has to start over as well.
  machine_slot.emplace();  // in the same place as the one before
  ConsoleInfo info = con_info();
  EXPECT_EQ(info.left, 1);
  EXPECT_EQ(info.top, 1);
  EXPECT_EQ(info.right, 80);
  EXPECT_EQ(info.bottom, 25);
  EXPECT_EQ(info.attribute, 0x07);
  for (int i = 0; i < 20; ++i) second.push_back(con_random(1000));
  EXPECT_EQ(first, second);
}

TEST_F(ConsoleTest, SoundReachesTheTimerAndTheSpeakerGate) {
  con_sound(1000);
  Pit::SpeakerDrive drive = m.pit().speaker_drive();
  EXPECT_TRUE(drive.gate);
  // Gate and data are the two low bits of port 61h, and con_nosound has to clear both.
  EXPECT_TRUE(drive.data);
  EXPECT_EQ(drive.mode, 3);
  EXPECT_EQ(drive.count, 1193u);
  con_nosound();
  drive = m.pit().speaker_drive();
  EXPECT_FALSE(drive.gate);
  EXPECT_FALSE(drive.data);
}

TEST_F(ConsoleTest, TextModeSetsTheModeAndTakesItsGeometry) {
  // Window and colour are moved off their defaults first, to show that the mode change resets
  // them.
  con_window(5, 5, 20, 10);
  con_textattr(0x4F);
  con_textmode(kColor40);
  EXPECT_EQ(con_screen_mode(), kColor40);
  ConsoleInfo info = con_info();
  EXPECT_EQ(info.columns, 40);
  EXPECT_EQ(info.left, 1);
  EXPECT_EQ(info.top, 1);
  EXPECT_EQ(info.right, 40);
  EXPECT_EQ(info.bottom, 25);
  EXPECT_EQ(info.attribute, 0x07);
  con_gotoxy(1, 2);
  con_puts("R");
  EXPECT_EQ(peekb(0xB800, 40 * 2), 'R');  // rows are 40 cells apart
  con_window(1, 1, 41, 25);               // wider than the screen now
  EXPECT_EQ(con_info().right, 40);

  con_textmode(5);  // not a text mode
  EXPECT_EQ(con_screen_mode(), kColor40);
  // Returns to the mode before the current one, so repeating it switches back and forth. The
  // refused mode 5 is not remembered as the previous one.
  con_textmode(kLastMode);
  EXPECT_EQ(con_screen_mode(), kColor80);
  EXPECT_EQ(con_info().columns, 80);
  con_textmode(kLastMode);
  EXPECT_EQ(con_screen_mode(), kColor40);
}

TEST_F(ConsoleTest, CursorShapesGoThroughTheBios) {
  const std::pair<void (*)(), u16> cases[] = {
      {&con_hide_cursor, kCursorHidden},
      {&con_show_cursor, kCursorColor},
      {[] { con_cursor_shape(0x0007); }, 0x0007},
  };
  for (auto [call, shape] : cases) {
    call();
    EXPECT_EQ(m.read16(bda::kCursorShape), shape);
  }
}

TEST(Console, MonochromeMachineWritesAtB000) {
  MachineConfig cfg;
  cfg.monochrome = true;
  // Built without the fixture, whose own machine has the default configuration.
  Machine mono(cfg);
  con_textcolor(15);
  con_puts("M");
  EXPECT_EQ(con_info().segment, 0xB000);
  EXPECT_EQ(peekb(0xB000, 0), 'M');
  EXPECT_EQ(peekb(0xB000, 1), 0x0F);
  con_show_cursor();
  EXPECT_EQ(mono.read16(bda::kCursorShape), kCursorMono);
}

}  // namespace
}  // namespace pc
