// What the game drew. The game tests are linked with drawshape, fontcolor and wprint wrapped
// (see tests/CMakeLists.txt): while a DrawLog is alive every call is noted here instead of
// drawn; otherwise it goes through to the screen.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "game/defs.h"

namespace rysa::test {

struct Drawn {
  enum What { Shape, Colour, Print } what = Shape;
  s16 table = 0, frame = 0;  // a shape's table and index
  bool opaque = false;
  s16 x = 0, y = 0;          // where; for a colour call, the colour and the background
  s16 font = 0;              // a text's font and words
  std::string text;
  bool operator==(const Drawn&) const = default;
};
inline Drawn shape(s16 table, s16 frame, s16 x, s16 y) { return {Drawn::Shape, table, frame, false, x, y}; }
inline Drawn opaque(s16 table, s16 frame, s16 x, s16 y) { return {Drawn::Shape, table, frame, true, x, y}; }
// A shape given by its whole shape code (table, index and the opaque bit).
inline Drawn shape_code(s16 code, s16 x, s16 y) {
  return {Drawn::Shape, s16((code >> 8) & 63), s16(code & 255), (code & 0x4000) != 0, x, y};
}
inline Drawn colour(s16 colour, s16 background) { return {Drawn::Colour, 0, 0, false, colour, background}; }
inline Drawn print(s16 font, s16 x, s16 y, std::string text) {
  return {Drawn::Print, 0, 0, false, x, y, font, std::move(text)};
}
void PrintTo(const Drawn& d, std::ostream* os);

// Notes the drawing calls made while it is alive.
class DrawLog {
 public:
  DrawLog();
  ~DrawLog();
  DrawLog(const DrawLog&) = delete;
  DrawLog& operator=(const DrawLog&) = delete;
  // The calls since the log was made or last taken, and forgets them.
  std::vector<Drawn> take();
  // The height of the viewport the last shape was drawn into.
  static s16 last_height();
};

}  // namespace rysa::test
