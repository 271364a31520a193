// Types shared by the game library and the world.
#pragma once
#include "pc/types.h"

namespace rysa {

using pc::s16;
using pc::s32;
using pc::s8;
using pc::u16;
using pc::u32;
using pc::u8;

// A viewport: a rectangle of the screen with its own scroll origin and text colours.
struct vptype {
  s16 x = 0, y = 0;
  s16 width = 0, height = 0;
  s16 originx = 0, originy = 0;
  s16 textcolor = 0;
  s16 backcolor = 0;  // -1: transparent behind text
};

// A framed text window: twelve layout values, then four viewports.
struct wintype {
  s16 flags = 0;  // bit 0 scroll arrows, bit 1 8-pixel frame style
  s16 xpix = 0, x = 0;
  s16 y = 0;
  s16 widthpix = 0, width = 0;
  s16 heightpix = 0, height = 0;
  s16 panewpix = 0, panew = 0;
  s16 upperhpix = 0, upperh = 0;
  vptype whole;
  vptype inner;
  vptype upper;
  vptype lower;
};

}  // namespace rysa
