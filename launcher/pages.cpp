// The launcher's data module: catalog pages, text menu, menu picture and palette, made at
// build time from the sources in data/launcher.
#include "launcher/pages.h"

namespace rysa {

namespace {

// The element count comes from the included list and an element is one byte, so sizeof gives the
// length stored beside the pointer below.
constexpr u8 kMenuText[] = {
#include "menu_text.inc"
};
constexpr u8 kPage01[] = {
#include "page01.inc"
};
constexpr u8 kPage02[] = {
#include "page02.inc"
};
constexpr u8 kPage03[] = {
#include "page03.inc"
};
constexpr u8 kPage04[] = {
#include "page04.inc"
};
constexpr u8 kPage05[] = {
#include "page05.inc"
};
constexpr u8 kPage06[] = {
#include "page06.inc"
};
constexpr u8 kPage07[] = {
#include "page07.inc"
};
constexpr u8 kPage08[] = {
#include "page08.inc"
};
constexpr u8 kPage09[] = {
#include "page09.inc"
};
constexpr u8 kPage10[] = {
#include "page10.inc"
};
constexpr u8 kPage11[] = {
#include "page11.inc"
};
constexpr u8 kPage12[] = {
#include "page12.inc"
};
constexpr u8 kPage13[] = {
#include "page13.inc"
};
constexpr u8 kPage14[] = {
#include "page14.inc"
};
constexpr u8 kPage15[] = {
#include "page15.inc"
};
constexpr u8 kPage16[] = {
#include "page16.inc"
};

}  // namespace

// Entry order is page order: page n sits at index n - 1. The u16 cast drops higher bits silently,
// so a page must stay under 65536 bytes.
const std::array<CrunchedPage, kCatalogPages> catalogpages = {{
    {kPage01, u16(sizeof kPage01)},
    {kPage02, u16(sizeof kPage02)},
    {kPage03, u16(sizeof kPage03)},
    {kPage04, u16(sizeof kPage04)},
    {kPage05, u16(sizeof kPage05)},
    {kPage06, u16(sizeof kPage06)},
    {kPage07, u16(sizeof kPage07)},
    {kPage08, u16(sizeof kPage08)},
    {kPage09, u16(sizeof kPage09)},
    {kPage10, u16(sizeof kPage10)},
    {kPage11, u16(sizeof kPage11)},
    {kPage12, u16(sizeof kPage12)},
    {kPage13, u16(sizeof kPage13)},
    {kPage14, u16(sizeof kPage14)},
    {kPage15, u16(sizeof kPage15)},
    {kPage16, u16(sizeof kPage16)},
}};

const CrunchedPage menutext{kMenuText, u16(sizeof kMenuText)};

// The size is fixed at 64000: extra values fail to compile, but missing ones become zero.
const std::array<u8, kPictureBytes> menupicture = {
#include "menu_picture.inc"
};

// Three bytes a colour, colour c from index 3 * c. menuloop copies them to basepal, where menu
// item j has colours 32 * j to 32 * j + 31; item 2 has bytes 192 to 287.
const std::array<u8, kPaletteBytes> menupalette = {
#include "menu_palette.inc"
};

}  // namespace rysa
