// The catalog: page list, order-form printing, and the browser in monochrome.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "launcher/catalog.h"
#include "launcher/screen.h"
#include "pc/bda.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "tests/launcher/launcher_fixture.h"

namespace rysa {
namespace {

using test::read_file;

// The lists are 1-based while catalogpages is 0-based, so page p is compared with entry p - 1.
// Registering first and inserting afterwards gives the same 16 pages as the browser tests below
// get by inserting first: the insert has to move the fifteen registered pages up by one.
TEST(CatalogPages, InsertGoesInFrontAndRegisterAppendsTheRest) {
  pc::Machine m;
  screen_init();
  catalog_init();
  registerpages();
  insertpage(catalogpages[0].data, catalogpages[0].length);
  ASSERT_EQ(pagecount, 16);
  for (int p = 1; p <= 16; ++p) {
    EXPECT_EQ(pageptr[std::size_t(p)], catalogpages[std::size_t(p - 1)].data) << p;
    EXPECT_EQ(pagebytes[std::size_t(p)], catalogpages[std::size_t(p - 1)].length) << p;
  }
  // These two lengths are pinned to the crunched data itself, so an edit to the first page or to
  // the menu text has to change them here as well.
  EXPECT_EQ(pagebytes[1], 1481);
  EXPECT_EQ(menutext.length, 223);
}

TEST(CatalogPages, EveryPageFillsTwentyFiveRowsWithinTheScreen) {
  pc::Machine m;
  for (const CrunchedPage& page : catalogpages) {
    int breaks = 0;
    // Codes 19h and 1Ah are followed by one and two operand bytes, which are stepped over so that
    // an operand is not taken for a code. In 1A 05 18, for example, the 18h is an operand and not
    // a row break.
    for (u16 i = 0; i < page.length; ++i) {
      const u8 code = page.data[i];
      if (code == 0x18) ++breaks;
      if (code == 0x19) i += 1;
      if (code == 0x1A) i += 2;
    }
    EXPECT_EQ(breaks, 25);
    // decoded behind a marker: nothing reaches past the 25th row
    pc::pokeb(0xB800, 8000 + 4000, 0x5A);
    // The result is dropped; the call is made for what it writes to screen memory. A page takes 80
    // x 25 x 2 = 4000 bytes, so the marker at 8000 + 4000 is the first byte after a page that
    // starts at offset 8000.
    test::decoded(page);
    EXPECT_EQ(pc::peekb(0xB800, 8000 + 4000), 0x5A);
  }
}

// The characters of a decoded page's row.
std::string row_text(const test::TextScreen& s, int r) {
  std::string out;
  // A cell is two bytes, character then attribute, so column 9 of row 9 is read at (9 * 80 + 9) *
  // 2 = 1458. Rows count from 0 and the string keeps its blanks: it is 80 characters long, and a
  // position in it is a screen column.
  for (int col = 0; col < 80; ++col) out += char(s[std::size_t((r * 80 + col) * 2)]);
  return out;
}

// The unsigned parameter matters: std::isalnum is undefined for negative values, which a plain
// char above 7Fh could give.
bool is_word_char(u8 c) { return std::isalnum(c) != 0; }

TEST(CatalogPages, NoWordChangesColourHalfway) {
  pc::Machine m;
  for (std::size_t p = 0; p < catalogpages.size(); ++p) {
    const test::TextScreen s = test::decoded(catalogpages[p]);
    for (int r = 0; r < 25; ++r)
      for (int col = 1; col < 80; ++col) {
        // a and b are the character bytes of two neighbouring cells, and the byte after each is
        // its colour. Starting at column 1 keeps a pair within one row. A blank or a punctuation
        // mark between two words breaks the chain, so neighbouring words may differ in colour.
        const std::size_t a = std::size_t((r * 80 + col - 1) * 2), b = a + 2;
        if (is_word_char(s[a]) && is_word_char(s[b])) {
          EXPECT_EQ(s[a + 1], s[b + 1]) << "page " << p + 1 << " row " << r + 1 << ": " << row_text(s, r);
        }
      }
  }
}

// Text ends before the last column; only frames reach the screen's edge.
TEST(CatalogPages, TextKeepsOffTheLastColumn) {
  pc::Machine m;
  for (std::size_t p = 0; p < catalogpages.size(); ++p) {
    const test::TextScreen s = test::decoded(catalogpages[p]);
    for (int r = 0; r < 25; ++r) {
      const u8 last = s[std::size_t((r * 80 + 79) * 2)];
      // B3h to DAh are the line-drawing characters of code page 437; the solid block, DBh, is
      // already outside the range.
      const bool frame = last >= 0xB3 && last <= 0xDA;
      EXPECT_TRUE(last == ' ' || frame) << "page " << p + 1 << " row " << r + 1 << ": " << row_text(s, r);
    }
  }
}

// The search goes row by row and minds case, so words that wrap onto a second row are not found.
bool page_says(const CrunchedPage& page, const std::string& words) {
  const test::TextScreen s = test::decoded(page);
  for (int r = 0; r < 25; ++r)
    if (row_text(s, r).find(words) != std::string::npos) return true;
  return false;
}

// The two positive checks guard the negative ones: if the wording of the hints changed, the
// negative checks alone would still pass.
TEST(CatalogPages, TheFirstPageOffersNoWayBackAndTheLastNoWayOn) {
  pc::Machine m;
  EXPECT_FALSE(page_says(catalogpages[0], "previous"));
  EXPECT_TRUE(page_says(catalogpages[0], "next page"));
  EXPECT_TRUE(page_says(catalogpages[1], "previous page"));
  EXPECT_FALSE(page_says(catalogpages[15], "next page"));
}

// The title page's logo draws the maker's name in block letters three rows high: one block
// of columns for each of its nine letters.
TEST(CatalogPages, TheLogoHasALetterForEachLetterOfTheName) {
  pc::Machine m;
  const test::TextScreen s = test::decoded(catalogpages[1]);
  ASSERT_NE(row_text(s, 0).find("BRIGHTFEN"), std::string::npos);
  int letters = 0;
  bool in_letter = false;
  for (int col = 0; col < 80; ++col) {
    bool inked = false;
    // A column counts as inked when one of the three rows has a character there, so a gap in a
    // single row does not split a letter. Each step from a blank column to an inked one starts a
    // letter; two letters without a blank column between them would count as one.
    for (int r = 4; r <= 6; ++r) inked |= s[std::size_t((r * 80 + col) * 2)] != ' ';
    if (inked && !in_letter) ++letters;
    in_letter = inked;
  }
  EXPECT_EQ(letters, int(std::string("BRIGHTFEN").size()));
}

// The title page tells how many more games the catalog holds: as many as it has pages that
// offer a game, each with its price and a list of what it plays on (rows that start with the
// bullet, character FAh).
TEST(CatalogPages, TheTitlePageCountsTheGamePages) {
  pc::Machine m;
  int game_pages = 0;
  for (const CrunchedPage& page : catalogpages) {
    const test::TextScreen s = test::decoded(page);
    bool price = false, features = false;
    for (int r = 0; r < 25; ++r) {
      // rfind with position 0 can match only at the start of the row, which makes it a prefix
      // test.
      price |= row_text(s, r).rfind("  Price ", 0) == 0;
      features |= row_text(s, r).rfind("  \xFA ", 0) == 0;
    }
    game_pages += price && features;
  }
  const test::TextScreen title = test::decoded(catalogpages[1]);
  // The index is the number, so numbers[3] is "three". The assertions below keep the count between
  // 1 and 10, inside the list.
  const std::vector<std::string> numbers = {"no", "one", "two", "three", "four", "five",
                                            "six", "seven", "eight", "nine", "ten"};
  std::string said;
  for (int r = 0; r < 25 && said.empty(); ++r) {
    const std::string row = row_text(title, r);
    const std::size_t at = row.find("Inside: ");
    // "Inside: " is 8 characters long. Found at column 4, with "six" after it, the word starts at
    // 12, the next blank is at 15, and the length is 15 - 4 - 8 = 3. If no row has the phrase, the
    // word stays empty and the comparison fails.
    if (at != std::string::npos) said = row.substr(at + 8, row.find(' ', at + 8) - at - 8);
  }
  ASSERT_GT(game_pages, 0);
  ASSERT_LT(std::size_t(game_pages), numbers.size());
  EXPECT_EQ(said, numbers[std::size_t(game_pages)]);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The other two are exact bytes: the contents of ORDER.DOC and what the printer
// receives.
struct PrintCase {
  const char* name;
  std::string form;
  std::string printed;
};

class PrintOrder : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintOrder, CopiesTheFormLineByLine) {
  const auto dir = test::test_dir();
  test::write_file(dir / "ORDER.DOC", GetParam().form);
  pc::MachineConfig config;
  config.drive = dir;
  config.printer = dir / "printer.out";
  pc::Machine m(config);
  screen_init();
  printorder();
  EXPECT_EQ(read_file(dir / "printer.out"), GetParam().printed);
}

// CR, LF and the pair each end one line, and each line is printed with CR LF, even one cut short
// by Ctrl-Z or by the end of the file. Of the 300 x's, 255 are printed and 45 dropped, not carried
// to a new line. In a new case, text after \x1A must not start with a hex digit, which the escape
// would swallow.
INSTANTIATE_TEST_SUITE_P(
    Forms, PrintOrder,
    ::testing::Values(
        PrintCase{"CrLfLines", "Name\r\nAddress\r\n", "Name\r\nAddress\r\n"},
        PrintCase{"BareLineEndsAndNoLastEnd", "one\ntwo\rthree", "one\r\ntwo\r\nthree\r\n"},
        PrintCase{"EmptyLinesKept", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
        PrintCase{"CtrlZEndsTheText", "kept\r\n\x1Agone\r\n", "kept\r\n"},
        PrintCase{"CtrlZInsideALine", "par\x1Ator\r\n", "par\r\n"},
        PrintCase{"LongLineCutAt255", std::string(300, 'x') + "\r\nnext\r\n",
                  std::string(255, 'x') + "\r\nnext\r\n"},
        PrintCase{"EmptyForm", "", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PrintOrder, WithoutAFormTheMessageShowsForASecondAndNothingIsPrinted) {
  const auto dir = test::test_dir();
  pc::MachineConfig config;
  config.drive = dir;
  config.printer = dir / "printer.out";
  pc::Machine m(config);
  screen_init();
  const pc::Ticks start = m.now();
  printorder();
  // The time is the machine's own clock, not the host's. The message is still on the screen after
  // printorder returns, in columns 9 to 30 of row 9: 22 characters.
  EXPECT_GE(m.now() - start, pc::ticks_from_ms(1000));
  std::string row;
  for (int col = 9; col < 31; ++col) row += char(pc::peekb(0xB800, u16((9 * 80 + col) * 2)));
  EXPECT_EQ(row, "Printing order form...");
  EXPECT_EQ(read_file(dir / "printer.out"), "");
  // no error left behind: the next file operation works
  const int h = pc::dos_create("after.txt");
  EXPECT_GE(h, 0);
  pc::dos_close(h);
}

// A link named like the printer's file in the drive, to a file outside: the order form is not
// appended to that file.
TEST(PrintOrder, APrinterFileThatIsALinkGetsNothing) {
  const auto dir = test::drive_beside_precious();
  const auto precious = dir.parent_path() / "precious";
  test::write_file(dir / "ORDER.DOC", "Name\r\n");
  test::fs::create_symlink(precious, dir / "prn.out");
  pc::MachineConfig config;
  // With no printer set, output goes to prn.out in the drive, the very name the link has taken.
  config.drive = dir;
  pc::Machine m(config);
  screen_init();
  printorder();
  EXPECT_EQ(read_file(precious), "precious");
  EXPECT_TRUE(test::fs::is_symlink(dir / "prn.out"));
}

TEST(CatalogPages, AFullListTakesNoMorePages) {
  pc::Machine m;
  screen_init();
  catalog_init();
  // The page number serves as the length, so the entries differ and a shifted list would show. The
  // remainder keeps the index within the 16 pages: p = 16 uses entry 0 again.
  for (int p = 1; p <= kMaxPages; ++p) addpage(catalogpages[std::size_t(p % 16)].data, u16(p));
  const auto ptrs = pageptr;
  const auto bytes = pagebytes;
  addpage(catalogpages[0].data, 999);
  insertpage(catalogpages[0].data, 999);
  // The count alone would not reveal an insert that moved entries and dropped the last one, so
  // both lists are compared as well.
  EXPECT_EQ(pagecount, kMaxPages);
  EXPECT_EQ(pageptr, ptrs);
  EXPECT_EQ(pagebytes, bytes);
}

// The browser's keys, on a monochrome screen where pages change at once.
struct BrowseCase {
  const char* name;
  std::vector<pc::Key> keys;
  std::string typed;  // typed after the keys
  int page;           // the page shown at Escape
  bool printed;
};

class BrowserKeys : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowserKeys, TurnPagesAndPrint) {
  const auto dir = test::test_dir();
  test::write_file(dir / "ORDER.DOC", "FORM\r\n");
  pc::MachineConfig config;
  config.drive = dir;
  config.monochrome = true;
  pc::Machine m(config);
  screen_init();
  catalog_init();
  insertpage(catalogpages[0].data, catalogpages[0].length);
  registerpages();
  for (pc::Key k : GetParam().keys) test::press(m, k);
  // The keys are all waiting before browse starts, and the Escape at the end is what makes it
  // return.
  test::type(m, GetParam().typed + "\x1b");
  browse();
  EXPECT_EQ(curpage, GetParam().page);
  EXPECT_EQ(read_file(dir / "prn.out"), GetParam().printed ? "FORM\r\n" : "");
}

using K = pc::Key;
// Browsing starts at page 1. "228" goes to 2, to 3 and back to 2; the 8 in it is a key, not a
// number of turns. Three steps back from page 1 stay there, and printing leaves the page as it
// was.
INSTANTIATE_TEST_SUITE_P(
    Keys, BrowserKeys,
    ::testing::Values(BrowseCase{"TwoTurnsForward", {}, "22", 3, false},
                      BrowseCase{"EightTurnsBack", {}, "228", 2, false},
                      BrowseCase{"DownTurnsForward", {K::Down, K::Down}, "", 3, false},
                      BrowseCase{"PageUpTurnsBack", {K::Down, K::Down, K::PageUp}, "", 2, false},
                      BrowseCase{"BackOnTheFirstPageStays", {K::PageUp, K::Up}, "8", 1, false},
                      BrowseCase{"CapitalPPrints", {K::Down}, "P", 2, true},
                      BrowseCase{"OtherKeysDoNothing", {K::Home, K::F1}, "x5", 1, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CatalogBrowser, InMonochromePagesChangeAtOnceOnTheVisibleScreen) {
  pc::MachineConfig config;
  config.monochrome = true;
  pc::Machine m(config);
  screen_init();
  catalog_init();
  // In monochrome the back page is the visible screen itself at B000:0000, so drawing a page shows
  // it without a slide.
  EXPECT_EQ(backpage.seg, 0xB000);
  EXPECT_EQ(backpage.off, 0);
  insertpage(catalogpages[0].data, catalogpages[0].length);
  registerpages();
  test::press(m, pc::Key::Right);
  const pc::Ticks start = m.now();
  std::optional<u16> cursor;
  // Both events run while browse waits for keys: the first samples the cursor after the page turn,
  // the second ends the browsing. If the sample were never taken, value_or(0) below would fail the
  // check.
  m.scheduler().at(start + pc::ticks_from_ms(30), [&] { cursor = m.read16(pc::bda::kCursorShape); });
  m.scheduler().at(start + pc::ticks_from_ms(50), [&] { test::press(m, pc::Key::Escape); });
  browse();
  // Bit 2000h of the cursor shape is the BIOS's way to hide the cursor.
  EXPECT_EQ(cursor.value_or(0) & 0x2000, 0x2000) << "the cursor is hidden while browsing";
  EXPECT_EQ(m.read16(pc::bda::kCursorShape), 0x0607) << "and shown again afterwards";
  EXPECT_EQ(curpage, 2);
  EXPECT_LT(m.now() - start, pc::ticks_from_ms(100));  // no 25-step slide
  // page 2 drawn on a cleared screen at B000h
  pc::Machine colour;  // the expected page is decoded on a machine of its own
  // decoded is given no machine, so it draws on the newly made one; the screen under test is read
  // by naming m.
  const test::TextScreen expected = test::decoded(catalogpages[1]);
  EXPECT_EQ(test::text_screen(m, 0xB000), expected);
}

}  // namespace
}  // namespace rysa
