// Catalog pages, the browser and order-form printing.
#include "launcher/catalog.h"

#include "game/uncrunch.h"
#include "launcher/pages.h"
#include "pc/api.h"
#include "pc/console.h"
#include "pc/dos.h"

namespace rysa {

namespace {

// 25 rows of 80 cells, a character and an attribute byte each: 4000 bytes.
constexpr u32 kPageBytes = kPageRows * kPageColumns * 2;
constexpr int kSlideMs = 10;
constexpr int kPrintLineMax = 255;
constexpr u8 kCtrlZ = 0x1A;

void empty_hook() {}

void decode(int page, TextPtr to) {
  uncrunch(pageptr[std::size_t(page)], to.seg, to.off, pagebytes[std::size_t(page)], kPageBytes);
}

// Keys of the browser: ordinary characters, or 128 plus the scan code of an extended key.
enum : int { kUp = 0xC8, kPgUp = 0xC9, kLeft = 0xCB, kRight = 0xCD, kDown = 0xD0, kPgDn = 0xD1 };

int read_key() {
  const int c = pc::con_getch();
  // An extended key arrives as 0 followed by its scan code, so Up (0x48) becomes 128 + 72 = 0xC8,
  // clear of the ASCII codes.
  return c == 0 ? 128 + pc::con_getch() : c;
}

// The page comes in from the top, its bottom row first.
void slide_down() {
  for (int r = kPageRows - 1; r >= 0; --r) {
    // Row r of the hidden page is screen row r + 25, since 25 rows of 160 bytes put it at offset
    // 4000, where backpage points. The row goes through rowbuf to the line just opened at the top.
    copyrow(0, u16(r + kPageRows), kPageColumns, rowbuf.data(), false);
    pc::con_gotoxy(1, 1);
    pc::con_insline();
    copyrow(0, 0, kPageColumns, rowbuf.data(), true);
    pc::con_delay(kSlideMs);
  }
}

// The page comes in from the bottom, its top row first.
void slide_up() {
  for (int r = 0; r < kPageRows; ++r) {
    copyrow(0, u16(r + kPageRows), kPageColumns, rowbuf.data(), false);
    pc::con_gotoxy(1, 1);
    // Deleting the top line moves the rest up and frees the bottom row for the next one.
    pc::con_delline();
    copyrow(0, kPageRows - 1, kPageColumns, rowbuf.data(), true);
    pc::con_delay(kSlideMs);
  }
}

// The new page is decoded out of sight first, then slid in row by row; callers keep page within 1
// to pagecount.
void turn_to(int page, bool forward) {
  curpage = u16(page);
  clearpage(backpage);
  decode(page, backpage);
  if (monoflag) return;  // the back page is the screen
  if (forward) {
    slide_up();
  } else {
    slide_down();
  }
}

// Reads a text file line by line: CR, LF or CR LF end a line, Ctrl-Z or the end of the file
// ends the text.
class TextReader {
 public:
  explicit TextReader(int handle) : handle_(handle) {}
  bool failed() const { return failed_; }
  // The next line, at most kPrintLineMax characters of it; false at the end of the text.
  bool line(std::array<char, kPrintLineMax>& out, int& length) {
    length = 0;
    int c = next();
    if (c < 0) return false;
    while (c >= 0 && c != '\r' && c != '\n') {
      // Characters past the limit are read but dropped, so a 300-character line yields 255 and the
      // next call starts on the following line.
      if (length < kPrintLineMax) out[std::size_t(length++)] = char(c);
      c = next();
    }
    // peek refills the buffer when needed, so a CR LF pair split between two reads still counts as
    // one line end.
    if (c == '\r' && peek() == '\n') next();
    return true;
  }

 private:
  int peek() {
    if (pos_ == filled_ && !fill()) return -1;
    return buf_[pos_];
  }
  int next() {
    const int c = peek();
    if (c >= 0) ++pos_;
    return c;
  }
  // Called only when the buffer is used up. Once ended_ is set, it reads no more.
  bool fill() {
    if (ended_) return false;
    const int got = pc::dos_read(handle_, buf_.data(), u16(buf_.size()));
    if (got <= 0) {
      failed_ = got < 0;
      ended_ = true;
      return false;
    }
    filled_ = std::size_t(got);
    pos_ = 0;
    for (std::size_t i = 0; i < filled_; ++i) {
      if (buf_[i] == kCtrlZ) {
        // Cutting the buffer at Ctrl-Z hides what follows; if it is the first byte, nothing is
        // left and the text ends at once.
        filled_ = i;
        ended_ = true;
        break;
      }
    }
    return filled_ > 0;
  }

  int handle_;
  std::array<u8, 512> buf_{};
  std::size_t pos_ = 0, filled_ = 0;
  bool ended_ = false, failed_ = false;
};

}  // namespace

u16 pagecount = 0;
std::array<const u8*, kMaxPages + 1> pageptr{};
std::array<u16, kMaxPages + 1> pagebytes{};
u16 curpage = 1;
TextPtr catscreen{kColorSeg, 0};
TextPtr backpage{kColorSeg, kPageBytes};
std::array<u8, kPageColumns * 2> rowbuf{};
void (*exithook)() = empty_hook;

// Needs videoseg and monoflag set beforehand. It also resets exithook, so a hook must be installed
// afterwards.
void catalog_init() {
  catscreen = {videoseg, 0};
  backpage = {videoseg, u16(monoflag ? 0 : kPageBytes)};
  pagecount = 0;
  exithook = empty_hook;
}

void insertpage(const u8* data, u16 length) {
  if (pagecount >= kMaxPages) return;
  // Moves from the last page down so that no entry is overwritten before it is copied: with 3
  // pages, 3 goes to 4, 2 to 3, then 1 to 2.
  for (int i = pagecount; i >= 1; --i) {
    pageptr[std::size_t(i + 1)] = pageptr[std::size_t(i)];
    pagebytes[std::size_t(i + 1)] = pagebytes[std::size_t(i)];
  }
  pageptr[1] = data;
  pagebytes[1] = length;
  ++pagecount;
}

// Only the pointer is stored, so the data must outlive the list. A full list ignores the page.
void addpage(const u8* data, u16 length) {
  if (pagecount >= kMaxPages) return;
  ++pagecount;
  pageptr[pagecount] = data;
  pagebytes[pagecount] = length;
}

void registerpages() {
  // Entry 0 is left out because the launcher inserts it as the first page itself.
  for (std::size_t i = 1; i < catalogpages.size(); ++i) {
    addpage(catalogpages[i].data, catalogpages[i].length);
  }
}

void clearpage(TextPtr page) {
  for (u32 i = 0; i < kPageBytes; i += 2) {
    pc::pokeb(page.seg, u16(page.off + i), 0x20);
    pc::pokeb(page.seg, u16(page.off + i + 1), 0x00);
  }
}

// Needs at least one page, because page 1 is decoded without a look at pagecount. Turning stops at
// both ends instead of wrapping round.
void browse() {
  hidecursor();
  setscreen(80, 0);
  curpage = 1;
  pc::con_clrscr();
  decode(curpage, catscreen);
  for (;;) {
    const int key = read_key();
    if (key == 'P' || key == 'p') {
      printorder();
      // Printing has cleared the screen, so the current page is decoded again, straight to the
      // visible page.
      decode(curpage, catscreen);
    } else if (key == '8' || key == kPgUp || key == kUp || key == kLeft) {
      if (curpage > 1) turn_to(curpage - 1, false);
    } else if (key == '2' || key == kRight || key == kDown || key == kPgDn || key == '\r') {
      if (curpage < pagecount) turn_to(curpage + 1, true);
    } else if (key == 27) {
      break;
    }
  }
  showcursor();
}

void printorder() {
  pc::con_clrscr();
  pc::con_gotoxy(10, 10);
  pc::con_puts("Printing order form...\r\n\r\n");
  pc::con_delay(1000);

  const int form = pc::dos_open("ORDER.DOC", pc::kDosRead);
  if (form < 0) return;
  const int printer = pc::dos_open("PRN", pc::kDosWrite);
  if (printer >= 0) {
    TextReader reader(form);
    std::array<char, kPrintLineMax> line{};
    int length = 0;
    while (reader.line(line, length)) {
      // A short count, as from a printer that takes no more, ends the copy; both handles are still
      // closed below.
      if (pc::dos_write(printer, line.data(), u16(length)) != length) break;
      if (pc::dos_write(printer, "\r\n", 2) != 2) break;
    }
    pc::dos_close(printer);
  }
  pc::dos_close(form);
}

}  // namespace rysa
