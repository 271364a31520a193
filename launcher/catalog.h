// The order catalog: a list of crunched text pages, a browser with sliding transitions, and
// printing of the order form.
#pragma once
#include <array>

#include "game/defs.h"
#include "launcher/screen.h"

namespace rysa {

inline constexpr int kMaxPages = 32;
inline constexpr int kPageRows = 25;
inline constexpr int kPageColumns = 80;

// Pages indexed 1 to pagecount.
extern u16 pagecount;
extern std::array<const u8*, kMaxPages + 1> pageptr;
extern std::array<u16, kMaxPages + 1> pagebytes;
extern u16 curpage;
extern TextPtr catscreen;
extern TextPtr backpage;
extern std::array<u8, kPageColumns * 2> rowbuf;
// Called by the menu after its falling sweep; an empty routine until the launcher sets it.
extern void (*exithook)();

void catalog_init();
// Puts a page in front of the list.
void insertpage(const u8* data, u16 length);
// Appends a page.
void addpage(const u8* data, u16 length);
// Appends pages 2 to 16 of the catalog.
void registerpages();
// Fills 25 rows of 80 cells at `page` with blanks on black.
void clearpage(TextPtr page);
// Shows the pages from page 1 until Escape.
void browse();
// Copies "ORDER.DOC" to the printer; failures end it quietly.
void printorder();

}  // namespace rysa
