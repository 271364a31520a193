// The launcher's data: the sixteen catalog pages, the text menu, the menu picture.
#pragma once
#include <array>
#include <span>

#include "game/defs.h"

namespace rysa {

struct CrunchedPage {
  const u8* data;
  u16 length;
};

inline constexpr int kCatalogPages = 16;
inline constexpr int kPictureBytes = 320 * 200;
inline constexpr int kPaletteBytes = 768;

// Page 1 is the order page; 2 to 16 follow in catalog order (index 0 is page 1).
extern const std::array<CrunchedPage, kCatalogPages> catalogpages;
extern const CrunchedPage menutext;
extern const std::array<u8, kPictureBytes> menupicture;
extern const std::array<u8, kPaletteBytes> menupalette;

}  // namespace rysa
