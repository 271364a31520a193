// Scripts of host events for the headless host: one event a line at a virtual time.
//
//   # comment (also after an event)
//   at 1500ms key down Left        key names as in pc/keys.h, any case
//   at 2s key up Left
//   at 2.5s key press Enter        down, and up 20 ms later
//   at 3s type "hello\r"           escapes \r \n \t \e (Escape) \b \\ \" ; 20 ms per key event
//   at 4s stick 0 0.5 -1.0         joystick 0 or 1, x and y from -1.0 to 1.0
//   at 4s button 0 down            button 0 to 3, down or up
//   at 4s joystick 1 off           plug a joystick in (on) or out (off)
//   at 5s frame title.png          the display at the first retrace at or after the time
//   at 6s wav out.wav              the audio from the start up to the time, exactly
//   at 9s stop                     ends the program with kScriptStopStatus (or: stop 3)
//
// Times take a unit: us, ms or s, with an optional decimal fraction ("1.25s"); they are exact
// to the microsecond and turned into timer input clocks.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keys.h"
#include "pc/types.h"

namespace host {

// Exit status of a program ended by a script's "stop" without a status.
inline constexpr int kScriptStopStatus = 255;
// Time between the key events of "type" and between the down and up of "key press".
inline constexpr pc::Ticks kKeyStepTicks = pc::ticks_from_ms(20);

enum class EventKind { KeyDown, KeyUp, KeyPress, Type, Stick, Button, Joystick, Frame, Wav, Stop };

struct ScriptEvent {
  pc::Ticks at = 0;
  EventKind kind = EventKind::Stop;
  pc::Key key = pc::Key::Escape;  // key events
  int index = 0;                  // stick, button, joystick
  double x = 0, y = 0;            // stick
  bool on = false;                // button down, joystick plugged in
  std::string text;               // typed text, or a file name
  int status = kScriptStopStatus; // stop
  int line = 0;                   // where it came from
};

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a whole script; throws ScriptError naming the line of the first mistake.
std::vector<ScriptEvent> parse_script(std::string_view text);

// A time such as "1500ms", "2s", "0.5s", "250us" in timer input clocks; throws ScriptError.
pc::Ticks parse_time(std::string_view word);

}  // namespace host
