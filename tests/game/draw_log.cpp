/*
 * Lets tests read back drawing calls as data. The wrapped entry points at the end share one flag:
 * while it is set they append a Drawn to a common list, otherwise they forward their arguments
 * unchanged. DrawLog's lifetime sets and clears that flag.
 */
#include "tests/game/draw_log.h"

#include <utility>

namespace rysa::test {
namespace {

// One flag serves every DrawLog, so two must not overlap: destroying either stops recording for
// both.
bool logging = false;
std::vector<Drawn> calls;
s16 height = 0;

}  // namespace

void PrintTo(const Drawn& d, std::ostream* os) {
  switch (d.what) {
    case Drawn::Shape:
      *os << (d.opaque ? "opaque " : "") << "shape " << d.frame << " of table " << d.table << " at (" << d.x
          << ", " << d.y << ")";
      break;
    case Drawn::Colour: *os << "colour " << d.x << " on " << d.y; break;
    case Drawn::Print: *os << "\"" << d.text << "\" in font " << d.font << " at (" << d.x << ", " << d.y << ")"; break;
  }
}

DrawLog::DrawLog() {
  logging = true;
  calls.clear();
}
DrawLog::~DrawLog() { logging = false; }

std::vector<Drawn> DrawLog::take() { return std::exchange(calls, {}); }
s16 DrawLog::last_height() { return height; }

}  // namespace rysa::test

// The linker sends the game's calls here (--wrap); the real routines are __real_<name>.
using rysa::s16;
using rysa::vptype;
using rysa::test::Drawn;
// The symbol encodes the parameter types, so a changed signature needs new names here.
extern "C" void __real__ZN4rysa9drawshapeEPNS_6vptypeEsss(vptype* vp, s16 code, s16 x, s16 y);
extern "C" void __wrap__ZN4rysa9drawshapeEPNS_6vptypeEsss(vptype* vp, s16 code, s16 x, s16 y) {
  if (!rysa::test::logging) return __real__ZN4rysa9drawshapeEPNS_6vptypeEsss(vp, code, x, y);
  // Code 0x4A03 gives table 10, frame 3, opaque; the masks also drop a negative code's sign bits.
  rysa::test::calls.push_back({Drawn::Shape, s16((code >> 8) & 63), s16(code & 255), (code & 0x4000) != 0, x, y});
  // Kept across logs, since the constructor clears only the calls.
  rysa::test::height = vp != nullptr ? vp->height : 0;
}
extern "C" void __real__ZN4rysa9fontcolorEPNS_6vptypeEss(vptype* vp, s16 colour, s16 background);
extern "C" void __wrap__ZN4rysa9fontcolorEPNS_6vptypeEss(vptype* vp, s16 colour, s16 background) {
  if (!rysa::test::logging) return __real__ZN4rysa9fontcolorEPNS_6vptypeEss(vp, colour, background);
  rysa::test::calls.push_back({Drawn::Colour, 0, 0, false, colour, background});
}
extern "C" void __real__ZN4rysa6wprintEPNS_6vptypeEsssPKc(vptype* vp, s16 x, s16 y, s16 font, const char* s);
extern "C" void __wrap__ZN4rysa6wprintEPNS_6vptypeEsssPKc(vptype* vp, s16 x, s16 y, s16 font, const char* s) {
  if (!rysa::test::logging) return __real__ZN4rysa6wprintEPNS_6vptypeEsssPKc(vp, x, y, font, s);
  // A std::string cannot be built from null, so null text is noted as empty.
  rysa::test::calls.push_back({Drawn::Print, 0, 0, false, x, y, font, s != nullptr ? s : ""});
}
