/*
 * Gives script text straight to the parser and checks the times, events and error messages that
 * come out, without a machine. Times are compared as exact tick counts, and events in the order
 * they are written, with the line each came from. Mistakes must raise ScriptError with the line
 * number and a hint at what is wrong.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/script.h"

namespace host {
namespace {

using pc::Key;
using pc::ticks_from_ms;

TEST(ScriptTime, UnitsAndFractionsAreExact) {
  struct Case {
    const char* word;
    pc::Ticks ticks;
  };
  // Fractions must come out exactly: "1.250ms" is 1250 microseconds. At 1193182 ticks a second an
  // hour is 4295455200 ticks, slightly more than 32 bits can hold, so the last case also needs a
  // wider count.
  const Case cases[] = {
      {"0ms", 0},
      {"1500ms", ticks_from_ms(1500)},
      {"2s", 2 * pc::kPitHz},
      {"1.5s", ticks_from_ms(1500)},
      {"0.001s", ticks_from_ms(1)},
      {"250us", pc::ticks_from_us(250)},
      {"1.250ms", pc::ticks_from_us(1250)},
      {"3600s", 3600 * pc::kPitHz},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_time(c.word), c.ticks) << c.word;
}

TEST(ScriptTime, RejectsMissingUnitsAndBadNumbers) {
  // In turn: no unit (twice), an unknown unit, no number, no digit before the point, none after
  // it, two points, a sign, a part of a microsecond, and an exponent.
  for (const char* word : {"15", "1.5", "2m", "s", ".5s", "1.s", "1.2.3s", "-1s", "0.5us", "1e3ms"})
    EXPECT_THROW(parse_time(word), ScriptError) << word;
}

TEST(Script, ParsesEveryKindOfEvent) {
  auto events = parse_script(
      "# a comment line\n"
      "\n"
      "at 1500ms key down Left\n"
      "at 2s KEY UP left   # names in any case\n"
      "at 2.5s key press Enter\n"
      "at 3s type \"hi\\r\\e\\\"\"\n"
      "at 4s stick 1 0.5 -1.0\n"
      "at 4s button 3 down\n"
      "at 4s joystick 0 off\n"
      "at 5s frame title.png\n"
      "at 6s wav out.wav\n"
      "at 9s stop\n"
      "at 10s stop 3\n");
  ASSERT_EQ(events.size(), 11u);
  EXPECT_EQ(events[0].kind, EventKind::KeyDown);
  EXPECT_EQ(events[0].key, Key::Left);
  EXPECT_EQ(events[0].at, ticks_from_ms(1500));
  EXPECT_EQ(events[0].line, 3);
  EXPECT_EQ(events[1].kind, EventKind::KeyUp);
  EXPECT_EQ(events[1].key, Key::Left);
  EXPECT_EQ(events[2].kind, EventKind::KeyPress);
  EXPECT_EQ(events[2].key, Key::Enter);
  EXPECT_EQ(events[3].kind, EventKind::Type);
  // The compiler undoes one level of escapes and the parser the second: the script holds \r, \e
  // and \" as two characters each, and they become carriage return, escape (1B) and a quote.
  EXPECT_EQ(events[3].text, "hi\r\x1B\"");
  EXPECT_EQ(events[4].kind, EventKind::Stick);
  EXPECT_EQ(events[4].index, 1);
  EXPECT_DOUBLE_EQ(events[4].x, 0.5);
  EXPECT_DOUBLE_EQ(events[4].y, -1.0);
  EXPECT_EQ(events[5].kind, EventKind::Button);
  EXPECT_EQ(events[5].index, 3);
  EXPECT_TRUE(events[5].on);
  EXPECT_EQ(events[6].kind, EventKind::Joystick);
  EXPECT_FALSE(events[6].on);
  EXPECT_EQ(events[7].kind, EventKind::Frame);
  EXPECT_EQ(events[7].text, "title.png");
  EXPECT_EQ(events[8].kind, EventKind::Wav);
  EXPECT_EQ(events[8].text, "out.wav");
  EXPECT_EQ(events[9].kind, EventKind::Stop);
  // A stop without a number gets this status of its own; the next event shows that a number
  // replaces it.
  EXPECT_EQ(events[9].status, kScriptStopStatus);
  EXPECT_EQ(events[10].status, 3);
  EXPECT_EQ(events[10].line, 13);
}

TEST(Script, ErrorsNameTheLineAndTheMistake) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Several cases sit just past a limit: joysticks are 0 and 1, buttons 0 to 3, stick positions
  // reach 1 either way, and an exit status has to fit in a byte, so 256 is refused.
  const Case cases[] = {
      {"key down Left", "expected: at TIME"},
      {"at 1 key down Left", "needs a unit"},
      {"at 1s key down Lefft", "unknown key 'Lefft'"},
      {"at 1s key hold Left", "expected key down, up or press"},
      {"at 1s key down", "key down|up|press NAME"},
      {"at 1s type hello", "quoted string"},
      {"at 1s type \"abc", "unterminated string"},
      {"at 1s type \"a\\qb\"", "unknown escape"},
      {"at 1s type \"\x80\"", "no key types character 128"},
      {"at 1s stick 2 0 0", "bad joystick '2'"},
      {"at 1s stick 0 1.5 0", "bad stick position '1.5'"},
      {"at 1s stick 0 x 0", "bad stick position 'x'"},
      {"at 1s button 4 down", "bad button '4'"},
      {"at 1s button 0 pressed", "expected down or up"},
      {"at 1s joystick 0 maybe", "expected on or off"},
      {"at 1s frame", "frame FILE.png"},
      {"at 1s stop 256", "bad exit status '256'"},
      {"at 1s stop 1 2", "stop [STATUS]"},
      {"at 1s jump", "unknown event 'jump'"},
      {"at 1s key down \"Left\"", "unexpected quoted string"},
  };
  for (const Case& c : cases) {
    std::string script = "at 0ms key down A\n# fine so far\n" + std::string(c.line) + "\n";
    try {
      parse_script(script);
      // Reached only when the parser accepts the line. An exception of another type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const ScriptError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("script line 3: "), std::string::npos) << what;
      // Looks for a fragment, so the words around it may change without breaking the test.
      EXPECT_NE(what.find(c.message), std::string::npos) << c.line << " gave: " << what;
    }
  }
}

}  // namespace
}  // namespace host
