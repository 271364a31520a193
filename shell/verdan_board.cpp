// Board files and saved games.
#include "shell/verdan_board.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "game/build.h"
#include "game/config.h"
#include "game/copyfile.h"
#include "game/gamectrl.h"
#include "game/shm.h"
#include "game/win.h"
#include "pc/api.h"
#include "pc/dos.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_panels.h"
#include "shell/boardfile.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa {

char curlevel[kBoardNameBytes] = "";
s16 lastslot = 0;

namespace {

namespace bf = boardfile;

constexpr u16 kBiosSegment = 0x40;
constexpr u16 kTickCountOffset = 0x6C;
constexpr s16 kEnterKey = 13;
constexpr s16 kEscapeKey = 27;
constexpr int kSlots = 6;
constexpr u16 kMaxTextLength = 0xFFFF;

static_assert(BOARD_XS == bf::kColumns && BOARD_YS == bf::kRows);
static_assert(MAX_OBJS == bf::kMaxObjects && NUM_KINDS == bf::kKinds && NUM_TILES == bf::kTiles);

// Staging for the fixed part of a board file: cells, count, objects, player record.
std::array<u8, bf::kCellBytes> cellbytes;
std::array<u8, bf::kObjectBytes * bf::kMaxObjects> objbytes;
std::array<u8, bf::kPlayerBytes> plbytes;
std::array<u8, bf::kCountBytes> countbytes;

// Reads into the whole span, in pieces a DOS read can take: the bytes delivered, 0 when the
// file is at its end, or the (negative) error of the first read.
s32 read_span(int handle, std::span<u8> out) {
  s32 total = 0;
  while (std::size_t(total) < out.size()) {
    const u16 piece = u16(std::min<std::size_t>(out.size() - std::size_t(total), 0x8000));
    const int got = pc::dos_read(handle, out.data() + total, piece);
    if (got < 0) return total > 0 ? total : got;
    if (got == 0) break;
    total += got;
  }
  return total;
}

// Writes the whole span in pieces; false when a write reports an error or writes short (a
// full disk reports no error, only a short count).
bool write_span(int handle, std::span<const u8> in) {
  std::size_t done = 0;
  while (done < in.size()) {
    const u16 piece = u16(std::min<std::size_t>(in.size() - done, 0x8000));
    if (pc::dos_write(handle, in.data() + done, piece) != piece) return false;
    done += piece;
  }
  return true;
}

void encode_cells() {
  for (int x = 0; x < bf::kColumns; ++x)
    for (int y = 0; y < bf::kRows; ++y) bf::put16(cellbytes, bf::cell_offset(x, y), bd[x][y]);
}

// Cells keep their redraw marks; a tile number outside the tile table becomes tile 0.
void decode_cells() {
  for (int x = 0; x < bf::kColumns; ++x)
    for (int y = 0; y < bf::kRows; ++y) {
      u16 cell = bf::get16(cellbytes, bf::cell_offset(x, y));
      if ((cell & CELL_TILE) >= NUM_TILES) cell &= CELL_MARKS;
      bd[x][y] = cell;
    }
}

bool valid_kind(int kind) { return kind >= 0 && kind < NUM_KINDS; }

// Inventory entries past 15 or outside the item numbers are dropped; the rest keep order.
void sanitize_inventory() {
  const int held = std::clamp<int>(pl.numinv, 0, bf::kInvSlots);
  int kept = 0;
  for (int i = 0; i < held; ++i)
    if (pl.inv[i] >= 0 && pl.inv[i] < bf::kItems) pl.inv[kept++] = pl.inv[i];
  pl.numinv = s16(kept);
}

// Reads the text of object o: a u16 length L, then L + 1 bytes into a block of its own. The
// block always ends with a NUL. False when the file has no further text.
bool read_text(int handle, objtype& o) {
  std::array<u8, 2> lenbytes{};
  if (read_span(handle, lenbytes) != 2) return false;
  const u32 length = bf::get16(lenbytes, 0);
  auto* block = static_cast<u8*>(pc::dos_alloc(length + 1));
  if (!block) {
    // No memory for it: the object goes without its text and the next one is read.
    return pc::dos_seek(handle, s32(length + 1), pc::kDosSeekCur) >= 0;
  }
  const s32 got = read_span(handle, std::span<u8>(block, length + 1));
  block[length] = 0;
  o.text = reinterpret_cast<char*>(block);
  return got == s32(length + 1);
}

void mark_wanted_tables() {
  for (int t = 9; t < kShapeTables; ++t) shm_want[t] = 0;
  shm_want[14] = 1;
  shm_want[46] = 1;
  for (int x = 0; x < BOARD_XS; ++x)
    for (int y = 0; y < BOARD_YS; ++y) shm_want[(tileinfo(bd[x][y]).shape >> 8) & 63] = 1;
  for (s16 o = 0; o < numobjs; ++o)
    if (valid_kind(objs[o].kind)) shm_want[kindtable[objs[o].kind] & 63] = 1;
}

// Appends s to out, keeping the NUL inside the buffer.
void append(char (&out)[kBoardNameBytes], const char* s) {
  std::size_t at = 0;
  while (at < kBoardNameBytes - 1 && out[at]) ++at;
  while (at < kBoardNameBytes - 1 && *s) out[at++] = *s++;
  out[at] = 0;
}

void slotfile(char (&out)[kBoardNameBytes], s16 slot, const char* middle) {
  out[0] = 0;
  append(out, path);
  append(out, savepfx);
  append(out, middle);
  const char digit[2] = {char('0' + std::clamp<s16>(slot, 0, kSlots - 1)), 0};
  append(out, digit);
}

bool file_exists(const char* name) {
  const int h = pc::dos_open(name, pc::kDosRead);
  if (h < 0) return false;
  pc::dos_close(h);
  return true;
}

void wait_tick() {
  const u16 tick = pc::peek(kBiosSegment, kTickCountOffset);
  while (pc::peek(kBiosSegment, kTickCountOffset) == tick) {
  }
}

void colour(s16 c) { fontcolor(cmdvp, c, 1); }

// Writes the board: true when every write was whole.
bool write_board(int handle) {
  encode_cells();
  if (!write_span(handle, cellbytes)) return false;
  const int count = std::clamp<int>(numobjs, 1, MAX_OBJS);
  bf::put16(countbytes, 0, u16(count));
  if (!write_span(handle, countbytes)) return false;
  const std::span<u8> records(objbytes.data(), bf::kObjectBytes * std::size_t(count));
  for (int o = 0; o < count; ++o)
    bf::put_object(records.subspan(bf::kObjectBytes * std::size_t(o), bf::kObjectBytes), objs[o]);
  if (!write_span(handle, records)) return false;
  bf::put_player(plbytes, pl);
  if (!write_span(handle, plbytes)) return false;

  for (int o = 0; o < count; ++o) {
    const char* text = objs[o].text;
    if (!text) continue;
    u32 length = 0;
    while (length < kMaxTextLength && text[length]) ++length;
    std::array<u8, 2> lenbytes{};
    bf::put16(lenbytes, 0, u16(length));
    const u8 nul = 0;
    if (!write_span(handle, lenbytes) ||
        !write_span(handle, std::span<const u8>(reinterpret_cast<const u8*>(text), length)) ||
        !write_span(handle, std::span<const u8>(&nul, 1)))
      return false;
  }
  return true;
}

// Writes the board into a new side file of `name`: 0, or the build's exit code for a file
// that cannot be created or written whole (the unfinished file is then removed).
int write_board_side(SideFile& file, const char* name) {
  if (!opensidefile(file, name)) return build.err_board_create;
  if (write_board(file.handle)) return 0;
  dropsidefiles(std::span(&file, 1));
  return build.err_board_write;
}

}  // namespace

void saveslotname(char (&out)[kBoardNameBytes], s16 slot) { slotfile(out, slot, "."); }
void saveslotmname(char (&out)[kBoardNameBytes], s16 slot) { slotfile(out, slot, "m."); }

void loadboard(const char* name) {
  for (int t = 9; t < kShapeTables; ++t) shm_want[t] = 0;
  shm_want[14] = 1;
  shm_want[46] = 1;
  if (name != curlevel) {
    curlevel[0] = 0;
    append(curlevel, name);
  }
  zapobjs();

  const int handle = pc::dos_open(name, pc::kDosRead);
  // Cells: what is not delivered keeps its previous contents.
  encode_cells();
  const s32 got_cells = read_span(handle, cellbytes);
  if (got_cells == 0) rexit(1);
  decode_cells();

  bf::put16(countbytes, 0, u16(numobjs));
  const s32 got_count = read_span(handle, countbytes);
  if (got_count == 0) rexit(2);
  const int count = bf::get16(countbytes, 0);
  if (count < 1 || count > MAX_OBJS) rexit(2);

  std::array<bool, MAX_OBJS> has_text{};
  if (got_count > 0) {
    const std::span<u8> records(objbytes.data(), bf::kObjectBytes * std::size_t(count));
    std::fill(records.begin(), records.end(), u8(0));
    bf::put_object(records.first(bf::kObjectBytes), objs[0]);
    const s32 got_objs = read_span(handle, records);
    if (got_objs == 0) rexit(3);
    // Only whole records count; object 0 is always there.
    const int whole = std::clamp<int>(got_objs / s32(bf::kObjectBytes), 1, count);
    for (int o = 0; o < whole; ++o) {
      has_text[std::size_t(o)] =
          bf::get_object(records.subspan(bf::kObjectBytes * std::size_t(o), bf::kObjectBytes), objs[o]);
      objs[o].text = nullptr;
      if (!valid_kind(objs[o].kind)) objs[o].kind = o == 0 ? PLAYER : KILLME;
    }
    if (got_objs > 0) numobjs = s16(whole);
  }

  bf::put_player(plbytes, pl);
  if (read_span(handle, plbytes) == 0) rexit(4);
  bf::get_player(plbytes, pl);
  sanitize_inventory();

  for (s16 o = 0; o < numobjs; ++o)
    if (has_text[std::size_t(o)] && !read_text(handle, objs[o])) break;
  if (handle >= 0) pc::dos_close(handle);

  mark_wanted_tables();
  shm_do();
}

int trysaveboard(const char* name) {
  SideFile file;
  if (const int code = write_board_side(file, name)) return code;
  return placesidefiles(std::span(&file, 1)) ? 0 : build.err_board_create;
}

void saveboard(const char* name) {
  if (const int code = trysaveboard(name)) rexit(code);
}

BoardCheck checkboardfile(const char* name) {
  const int handle = pc::dos_open(name, pc::kDosRead);
  if (handle < 0) return BoardCheck::Missing;
  const s32 length = pc::dos_file_length(handle);
  int count = 0;
  if (length >= s32(bf::kCellBytes + bf::kCountBytes) &&
      pc::dos_seek(handle, s32(bf::kCellBytes), pc::kDosSeekSet) == s32(bf::kCellBytes) &&
      read_span(handle, countbytes) == s32(bf::kCountBytes))
    count = bf::get16(countbytes, 0);
  pc::dos_close(handle);
  const bool whole = count >= 1 && count <= MAX_OBJS && length >= s32(bf::board_bytes(std::size_t(count)));
  return whole ? BoardCheck::Whole : BoardCheck::Damaged;
}

bool isboardfile(const char* name) {
  const int handle = pc::dos_open(name, pc::kDosRead);
  if (handle < 0) return false;
  const s32 length = pc::dos_file_length(handle);
  bool board = false;
  if (pc::dos_seek(handle, s32(bf::kCellBytes), pc::kDosSeekSet) == s32(bf::kCellBytes) &&
      read_span(handle, countbytes) == s32(bf::kCountBytes)) {
    const int count = bf::get16(countbytes, 0);
    const std::span<u8> records(objbytes.data(), bf::kObjectBytes * std::size_t(std::clamp<int>(count, 0, MAX_OBJS)));
    board = count >= 1 && count <= MAX_OBJS && read_span(handle, records) == s32(records.size()) &&
            pc::dos_seek(handle, s32(bf::kPlayerBytes), pc::kDosSeekCur) >= 0;
    // Each text the records announce: its length, its characters and a NUL.
    s32 at = s32(bf::board_bytes(std::size_t(count)));
    for (int o = 0; board && o < count; ++o) {
      if (bf::get32(records.subspan(bf::kObjectBytes * std::size_t(o)), bf::obj::text) == 0) continue;
      std::array<u8, 2> lenbytes{};
      u8 nul = 1;
      board = read_span(handle, lenbytes) == 2;
      at += 2 + bf::get16(lenbytes, 0);
      board = board && at < length && pc::dos_seek(handle, at, pc::kDosSeekSet) == at &&
              read_span(handle, std::span<u8>(&nul, 1)) == 1 && nul == 0;
      ++at;
    }
    board = board && at == length;
  }
  pc::dos_close(handle);
  return board;
}

s16 loadsavewin(const char* title, const char* empty) {
  fire1off = 1;
  fontcolor(cmdvp, 5, 1);
  clearvp(cmdvp);
  wprint(cmdvp, 0, 4, 1, "____________");
  wprint(cmdvp, 0, 56, 1, "____________");
  colour(4);
  wprint(cmdvp, 6, 2, 2, title);
  colour(3);
  for (s16 i = 0; i < kSlots; ++i) {
    const char digit[2] = {char('1' + i), 0};
    const s16 y = s16(13 + 8 * i);
    wprint(cmdvp, 8, y, 2, digit);
    wprint(cmdvp, 20, y, 2, savename[i][0] ? savename[i] : empty);
  }
  colour(2);
  wprint(cmdvp, 14, 65, 2, "PRESS");
  wprint(cmdvp, 6, 77, 2, "TO ABORT");
  colour(4);
  wprint(cmdvp, 12, 71, 2, "ESCAPE");
  colour(7);

  s16 slot = std::clamp<s16>(lastslot, 0, kSlots - 1);
  char glyph = 7;
  do {
    checkctrl0(0);
    const char cursor[2] = {glyph, 0};
    glyph = char(glyph % 8 + 1);
    wprint(cmdvp, 1, s16(13 + 8 * slot), 2, cursor);
    wait_tick();
    wprint(cmdvp, 1, s16(13 + 8 * slot), 2, " ");
    slot = std::clamp<s16>(s16(slot + dx1 + dy1), 0, kSlots - 1);
  } while (!fire1 && key != kEnterKey && key != kEscapeKey);
  lastslot = slot;
  return key == kEscapeKey ? s16(-1) : slot;
}

bool saveslot(s16 slot, const char* name) {
  // The board, inside a level the copy of the temporary board, and the configuration with the
  // slot's new name are all written beside the files they replace, and put in their places
  // together only when all are complete: a save that fails leaves the slot as it was.
  char board[kBoardNameBytes], copy[kBoardNameBytes];
  saveslotname(board, slot);
  saveslotmname(copy, slot);
  enum { kBoard, kCopy, kCfg };
  std::array<SideFile, 3> files;
  const auto give_up = [&files](int code) {
    dropsidefiles(files);
    rexit(code);
  };
  if (const int code = write_board_side(files[kBoard], board)) give_up(code);
  const bool in_level = file_exists(tempname);
  if (in_level && (!opensidefile(files[kCopy], copy) || !copyinto(tempname, files[kCopy])))
    give_up(build.err_board_write);

  char kept[kSaveNameBytes];
  std::copy(std::begin(savename[slot]), std::end(savename[slot]), kept);
  std::strncpy(savename[slot], name, kSaveNameBytes - 1);
  savename[slot][kSaveNameBytes - 1] = 0;
  // Without the name in the configuration the save could not be found after a restart.
  const bool named = writecfgside(files[kCfg]);
  PlaceFault fault;
  if (named && placesidefiles(files, &fault)) {
    if (!in_level) removesidefiles(copy);  // what a stopped save inside a level left
    return true;
  }
  std::copy(std::begin(kept), std::end(kept), savename[slot]);
  if (!named) {
    dropsidefiles(files);
    return false;
  }
  // Nothing changed: the configuration could not take its place, or another program's save
  // was in the way until the wait ran out.
  if (fault.undone && (fault.file == kCfg || fault.error == -pc::kDosSharingViolation)) return false;
  rexit(build.err_board_create);
}

void savegame() {
  const s16 slot = loadsavewin("SAVE GAME", "");
  if (slot < 0) return;
  char name[kSaveNameBytes] = {};
  for (int i = 0; i < 7 && savename[slot][i]; ++i) name[i] = savename[slot][i];
  if (winput(cmdvp, 20, s16(13 + 8 * slot), 2, name, 7) == kEscapeKey) return;
  if (!name[0]) return;
  if (!saveslot(slot, name)) putbotmsg("THE GAME WAS NOT SAVED!", 4);
}

void loadslot(s16 slot) {
  char file[kBoardNameBytes];
  saveslotmname(file, slot);
  if (file_exists(file)) {
    pc::dos_delete(tempname);
    copyfile(file, tempname);
  }
  saveslotname(file, slot);
  loadboard(file);
}

s16 loadgame() {
  const s16 slot = loadsavewin("LOAD GAME", "<empty>");
  if (slot < 0 || !savename[slot][0]) return 0;
  loadslot(slot);
  return 1;
}

}  // namespace rysa
