// The catalog: page list, order-form printing, and the browser in monochrome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/catalog.h"
#include "launcher/screen.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "tests/launcher/launcher_fixture.h"

namespace rysa {
namespace {

using test::read_file;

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
  EXPECT_EQ(pagebytes[1], 1481);
  EXPECT_EQ(menutext.length, 223);
}

TEST(CatalogPages, EveryPageFillsTwentyFiveRowsWithinTheScreen) {
  pc::Machine m;
  for (const CrunchedPage& page : catalogpages) {
    int breaks = 0;
    for (u16 i = 0; i < page.length; ++i) {
      const u8 code = page.data[i];
      if (code == 0x18) ++breaks;
      if (code == 0x19) i += 1;
      if (code == 0x1A) i += 2;
    }
    EXPECT_EQ(breaks, 25);
    // decoded behind a marker: nothing reaches past the 25th row
    pc::pokeb(0xB800, 8000 + 4000, 0x5A);
    test::decoded(page);
    EXPECT_EQ(pc::peekb(0xB800, 8000 + 4000), 0x5A);
  }
}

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

TEST(CatalogBrowser, InMonochromePagesChangeAtOnceOnTheVisibleScreen) {
  pc::MachineConfig config;
  config.monochrome = true;
  pc::Machine m(config);
  screen_init();
  catalog_init();
  EXPECT_EQ(backpage.seg, 0xB000);
  EXPECT_EQ(backpage.off, 0);
  insertpage(catalogpages[0].data, catalogpages[0].length);
  registerpages();
  test::press(m, pc::Key::Right);
  test::press(m, pc::Key::Escape);
  const pc::Ticks start = m.now();
  browse();
  EXPECT_EQ(curpage, 2);
  EXPECT_LT(m.now() - start, pc::ticks_from_ms(100));  // no 25-step slide
  // page 2 drawn on a cleared screen at B000h
  pc::Machine colour;  // the expected page is decoded on a machine of its own
  const test::TextScreen expected = test::decoded(catalogpages[1]);
  EXPECT_EQ(test::text_screen(m, 0xB000), expected);
}

}  // namespace
}  // namespace rysa
