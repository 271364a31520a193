// Board cells, tile information and the player-state flag words.
#include "world/rinfo.h"

#include <cstring>

#include "game/build.h"
#include "pc/dos.h"
#include "world/shell_services.h"

namespace rysa {

u16 bd[BOARD_XS][BOARD_YS];
infotype info[NUM_TILES];
s16 stateinfo[NUM_STATES];

namespace {

const char empty_name[] = "";
constexpr infotype default_info{0x4700, 0x4006, empty_name};

bool on_board(s16 x, s16 y) { return x >= 0 && x < BOARD_XS && y >= 0 && y < BOARD_YS; }

// Reads exactly `count` bytes; false on a short read or an error.
bool read_exact(int handle, void* buf, u16 count) {
  return count == 0 || pc::dos_read(handle, buf, count) == count;
}

u16 le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// Applies the records of the tile file. A record that is cut short, or whose name length is
// negative, ends the file there; a record for a tile of 600 or more is read and dropped.
void read_tile_file(int handle) {
  for (;;) {
    u8 head[7];
    if (!read_exact(handle, head, sizeof head)) return;
    const u16 tile = le16(head);
    const auto shape = static_cast<s16>(le16(head + 2));
    const u16 toggle = le16(head + 4);
    const auto length = static_cast<s8>(head[6]);
    if (length < 0) return;
    char name[128];
    if (!read_exact(handle, name, static_cast<u16>(length))) return;
    if (tile >= NUM_TILES) continue;
    infotype& rec = info[tile];
    rec.shape = shape;
    rec.flags ^= toggle;
    // A tile named twice keeps the later name; the earlier one's block goes back.
    if (rec.name != empty_name) pc::dos_free(const_cast<char*>(rec.name));
    auto* copy = static_cast<char*>(pc::dos_alloc(static_cast<u32>(length) + 1));
    if (copy == nullptr) {
      rec.name = empty_name;
      continue;
    }
    std::memcpy(copy, name, static_cast<size_t>(length));
    copy[length] = 0;
    rec.name = copy;
  }
}

}  // namespace

u16 setboard(s16 x, s16 y, u16 v) {
  if (on_board(x, y)) bd[x][y] = v;
  return v;
}

void modboard(s16 x, s16 y) {
  if (on_board(x, y)) bd[x][y] |= CELL_MARKS;
}

void puttile(s16 x, s16 y, u16 tile) {
  setboard(x, y, build.board_writes_mark_cells ? static_cast<u16>(tile | CELL_MARKS) : tile);
}

u16 getboard(s16 x, s16 y) { return on_board(x, y) ? bd[x][y] : 0; }

const infotype& tileinfo(u16 cell) {
  const u16 tile = cell & CELL_TILE;
  return tile < NUM_TILES ? info[tile] : default_info;
}

u16 tileflags(u16 cell) { return tileinfo(cell).flags; }

s16 statflags(s16 stat) { return stat >= 0 && stat < NUM_STATES ? stateinfo[stat] : 0; }

void initboard() {
  for (s16 x = 0; x < BOARD_XS; ++x) {
    for (s16 y = 0; y < BOARD_YS; ++y) puttile(x, y, 0);
  }
  if (gamevp != nullptr) {
    gamevp->originx = 0;
    gamevp->originy = 0;
  }
}

void initinfo() {
  for (auto& rec : info) rec = default_info;
  const int handle = pc::dos_open(dmafile, pc::kDosRead);
  if (handle >= 0) {
    read_tile_file(handle);
    pc::dos_close(handle);
  }
  for (auto& word : stateinfo) word = 0;
  stateinfo[4] |= ST_SAFE;
  stateinfo[5] |= ST_SAFE;
  stateinfo[0] |= ST_THROW;
  stateinfo[2] |= ST_THROW;
}

}  // namespace rysa
