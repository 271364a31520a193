#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/api.h"
#include "pc/gameport.h"
#include "pc/machine.h"

namespace pc {
namespace {

// Passes of a polling loop until the axis bit clears, as a program times the stick.
int poll_axis(int bit) {
  outportb(0x201, 0);
  int passes = 0;
  while ((inportb(0x201) & (1 << bit)) && passes < 100000) ++passes;
  return passes;
}

// Passes expected at a position: the one-shot time over the cost of one read.
double expected_passes(double position, Ticks yield_cost) {
  double kiloohms = (position + 1.0) * 50.0;
  double us = 24.2 + 11.0 * kiloohms;
  return us * double(kPitHz) / 1e6 / double(yield_cost);
}

TEST(GamePort, PollingCountsFollowTheStickPosition) {
  Machine m;
  const Ticks cost = m.config().yield_cost;
  for (double position : {-1.0, -0.5, 0.0, 0.25, 0.5, 1.0}) {
    SCOPED_TRACE(position);
    m.gameport().set_stick(0, position, -position);
    int x = poll_axis(0);
    int y = poll_axis(1);
    EXPECT_NEAR(x, expected_passes(position, cost), 1.5);
    EXPECT_NEAR(y, expected_passes(-position, cost), 1.5);
  }
}

TEST(GamePort, CountsAreLinearAcrossTheRange) {
  Machine m;
  std::vector<int> counts;
  for (double position : {-1.0, 0.0, 1.0}) {
    m.gameport().set_stick(0, position, 0);
    counts.push_back(poll_axis(0));
  }
  // Centre is 50 kOhm: half way in resistance, above the fixed part at -1.0.
  EXPECT_NEAR(counts[1] - counts[0], counts[2] - counts[1], 2);
  EXPECT_GT(counts[0], 0);
  EXPECT_NEAR(double(counts[2]) / counts[1], (24.2 + 1100) / (24.2 + 550), 0.02);
}

TEST(GamePort, PositionsBeyondTheEndsAreClamped) {
  Machine m;
  m.gameport().set_stick(0, 1.0, -1.0);
  int x_end = poll_axis(0), y_end = poll_axis(1);
  m.gameport().set_stick(0, 5.0, -5.0);
  EXPECT_EQ(poll_axis(0), x_end);
  EXPECT_EQ(poll_axis(1), y_end);
}

TEST(GamePort, AxisBitsAreLowUntilTheFirstWrite) {
  Machine m;
  EXPECT_EQ(inportb(0x201) & 0x0F, 0);
  outportb(0x201, 0);
  EXPECT_EQ(inportb(0x201) & 0x0F, 0x0F);
  m.idle(ticks_from_ms(2));
  EXPECT_EQ(inportb(0x201) & 0x0F, 0x0C);  // stick 0's one-shots ended; stick 1 has none
}

struct ButtonCase {
  int button;
  u8 bits;  // port bits 4-7 with that button down
};

class GamePortButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(GamePortButtons, AreActiveLow) {
  Machine m;
  m.gameport().set_connected(1, true);
  EXPECT_EQ(inportb(0x201) & 0xF0, 0xF0);
  m.gameport().set_button(GetParam().button, true);
  EXPECT_EQ(inportb(0x201) & 0xF0, GetParam().bits);
  m.gameport().set_button(GetParam().button, false);
  EXPECT_EQ(inportb(0x201) & 0xF0, 0xF0);
}

INSTANTIATE_TEST_SUITE_P(GamePort, GamePortButtons,
                         ::testing::Values(ButtonCase{0, 0xE0}, ButtonCase{1, 0xD0}, ButtonCase{2, 0xB0},
                                           ButtonCase{3, 0x70}));

// Without a stick no resistor charges the one-shot's capacitor: a write starts it and it never
// ends, so the axis bits stay high until a stick is plugged in.
TEST(GamePort, MissingStickKeepsItsBitsHigh) {
  Machine m;
  EXPECT_FALSE(m.gameport().connected(1));
  m.gameport().set_stick(1, -1.0, -1.0);
  m.gameport().set_button(2, true);
  outportb(0x201, 0);
  m.idle(ticks_from_ms(100));
  u8 v = inportb(0x201);
  EXPECT_EQ(v & 0x0C, 0x0C);
  EXPECT_EQ(v & 0x40, 0x40);  // nothing pulls a missing stick's button low
  EXPECT_EQ(poll_axis(2), 100000);

  m.gameport().set_connected(0, false);
  EXPECT_EQ(poll_axis(0), 100000);
  EXPECT_EQ(poll_axis(1), 100000);
  // Plugged in while its one-shots run: they end after the stick's own time.
  m.gameport().set_connected(1, true);
  const Ticks plugged = m.now();
  while (inportb(0x201) & 0x0C) {
  }
  EXPECT_NEAR(double(m.now() - plugged), double(m.gameport().axis_time(2)), 8.0);
  EXPECT_GT(poll_axis(2), 0);
  EXPECT_LT(poll_axis(2), 1000);
  EXPECT_EQ(inportb(0x201) & 0x40, 0);
}

TEST(GamePort, StickOneUsesAxesTwoAndThree) {
  Machine m;
  m.gameport().set_connected(1, true);
  m.gameport().set_stick(1, -1.0, 1.0);
  m.gameport().set_stick(0, 0.0, 0.0);
  int x1 = poll_axis(2), y1 = poll_axis(3), x0 = poll_axis(0);
  EXPECT_LT(x1, x0);
  EXPECT_GT(y1, x0);
}

TEST(GamePort, BadIndexesAreRejected) {
  Machine m;
  EXPECT_THROW(m.gameport().set_stick(2, 0, 0), std::out_of_range);
  EXPECT_THROW(m.gameport().set_button(4, true), std::out_of_range);
  EXPECT_THROW(m.gameport().set_connected(-1, true), std::out_of_range);
}

}  // namespace
}  // namespace pc
