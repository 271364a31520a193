// The sample volumes' pictures in the four colours of CGA, against the colours of the boards
// they are drawn on. A tile's colours are those that cover at least a quarter of it.
//
// Backdrops are the tiles that fill the space behind a board: day and night sky, cave, back wall,
// the map's grass and sea. A tile is seen against the colours of each backdrop beside it on a
// board; an overlay against the tile drawn beneath it; a sprite against the colours of its
// boards' backdrops and of the tiles its objects are placed on, Rysa also against what she
// climbs, her fish form against water, the map walker against the paths.
//
// The rule: a picture stands out where its EGA colour differs from what lies beneath it, black
// and two dark colours (black, blue, dark grey) excepted: CGA has one dark colour, its blue
// background. Of the pixels that stand out in EGA, at least half must still stand out in CGA:
// for a tile, of each colour that stands out on kFeaturePixels pixels or more, so that no part
// of it (a grass line, a vine) vanishes; for a sprite or overlay, of all of it. And an opaque
// tile shows no black area on an edge beside sky (a backdrop with no black in it).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/grasm.h"
#include "game/grl.h"
#include "game/shm.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/verdan_board.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/rplayer.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

constexpr u16 PASS = 0x0001, NOFLOOR = 0x0002, NOVINE = 0x0004, TOUCH = 0x0008, MSGDRAW = 0x0010,
              MAPPATH = 0x0200, WATER = 0x2000;
constexpr s16 OPAQUE = 0x4000;
constexpr int kFeaturePixels = 8;
constexpr int kBlack = 0;
constexpr u16 kBackdrops[] = {0, 1, 3, 4, 200, 205};

bool dark(int ega) { return ega == 0 || ega == 1 || ega == 8; }

fs::path drive() { return fs::path(TEST_BINARY_DIR) / "drive"; }

s16 code_of(int table, int index) { return s16(table << 8 | index); }

// A picture as one mode draws it: a colour for each pixel, -1 where the screen stays as it was.
struct Picture {
  int w = 0, h = 0;
  std::vector<int> px;
  int at(int x, int y) const { return px[size_t(y * w + x)]; }
};

// A picture in both modes.
struct Look {
  Picture ega, cga;
};

// A machine in one video mode with a volume's shape file, drawing shapes as the game does.
class Painter {
 public:
  Painter(u8 mode, const std::string& shape_file) {
    pc::MachineConfig cfg;
    cfg.drive = drive();
    machine_ = std::make_unique<pc::Machine>(cfg);
    x_ourmode = mode;
    gr_init();
    shm_init(shape_file.c_str());
    initinfo();
    initobjinfo();
  }
  ~Painter() {
    zapobjs();
    shm_exit();
  }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Loads only this table; the number of its shapes.
  int load(int table) {
    for (int t = 1; t < kShapeTables; ++t) shm_want[t] = t == table;
    shm_do();
    const u8* d = shm_tbladdr[table];
    return d != nullptr && d != LOST ? (d[0] | d[1] << 8) / 4 : 0;
  }
  // Width in pixels and height of a shape of a loaded table.
  static std::pair<int, int> size(s16 code) {
    const u8* d = shm_tbladdr[(code >> 8) & 63] + 4 * (code & 255);
    return {d[2] * (x_ourmode == kModeCga ? 4 : 1), d[3]};
  }
  // The shape drawn at the screen's corner, w x h pixels of it read back: drawn twice, on the
  // darkest and on the brightest colour, so the pixels it leaves alone show.
  Picture draw(s16 code, int w, int h) {
    load((code >> 8) & 63);
    const int top = x_ourmode == kModeCga ? 3 : 15;
    Picture on[2];
    for (int k = 0; k < 2; ++k) {
      clrvp(&mainvp, s16(k * top));
      drawshape(&mainvp, code, 0, 0);
      on[k] = {w, h, {}};
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) on[k].px.push_back(pixel(x, y));
    }
    Picture p{w, h, {}};
    for (size_t i = 0; i < on[0].px.size(); ++i)
      p.px.push_back(on[0].px[i] == on[1].px[i] ? on[0].px[i] : -1);
    return p;
  }

 private:
  int pixel(int x, int y) const {
    const pc::Video& v = machine_->video();
    if (x_ourmode == kModeCga) {
      const u8 b = v.text_byte(0xB8000 + u32((y & 1) * 0x2000 + (y >> 1) * 80 + x / 4));
      return (b >> (6 - 2 * (x & 3))) & 3;
    }
    int c = 0;
    for (int p = 0; p < 4; ++p)
      c |= ((v.plane_byte(p, u16(y * 40 + x / 8)) >> (7 - (x & 7))) & 1) << p;
    return c;
  }
  std::unique_ptr<pc::Machine> machine_;
};

bool open_air(u16 t) {
  const u16 f = info[t].flags;
  return (f & (PASS | NOFLOOR | NOVINE | WATER | TOUCH | MSGDRAW)) == (PASS | NOFLOOR | NOVINE);
}

// The tables a kind brings onto a board besides its own: what it fires or lets go.
struct Brings {
  s16 kind;
  int table;
};
constexpr Brings kBrings[] = {{DEMON, 26}, {SEAROCK, 51}, {BADFISH, 51}};
// Rysa's own: herself, knives, blades, items and flashes, debris.
constexpr int kRysaTables[] = {8, 13, 45, 14, 46};
// The forms a token gives, with what each form fires.
struct Form {
  s16 item;
  std::vector<int> tables;
};
const Form kForms[] = {{INV_FROG, {63}}, {INV_BIRD, {11, 26}}, {INV_FISH, {51}}};
// Tiles that give off flames.
constexpr u16 kFireTiles[] = {33, 351, 352};

// Overlays: drawn masked over the tile to their left (100-102) or above (103-105).
bool overlay(u16 t) { return t >= 100 && t <= 105; }

// The shape codes the tile routine draws for a tile, with `floored` the ones shown while
// tile 129 carries her (for the blinking platform; other tiles have no such state).
std::vector<s16> tile_frames(u16 t, bool floored) {
  const s16 base = info[t].shape;
  const s16 drawn = t == 45 || overlay(t) ? s16(base ^ OPAQUE) : base;
  std::vector<s16> codes;
  if (t == TILE_BLINK) {
    for (int b = 0; b < 16; ++b) {
      const bool floor = b < 8 || b > 12;
      if (floor == floored) codes.push_back(s16((base & 0xFF00) | blinkshtab[b]));
    }
  } else if (!floored) {
    return {};
  } else if (t == 110 || t == 166 || t == 190) {
    for (int i = 0; i < 4; ++i) codes.push_back(s16(drawn + i));
  } else if (t >= 20 && t <= 23) {
    for (int i = 0; i < 3; ++i) codes.push_back(s16(drawn + i));
  } else if (t == 351 || t == 352) {
    for (int i : {0, -1, -2}) codes.push_back(s16(drawn + i));
  } else {
    codes.push_back(drawn);
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

struct Board {
  std::string name;
  std::vector<u16> cells;  // column by column, as bd
  std::set<u16> backdrops;
  std::map<int, std::set<u16>> grounds;  // by sprite table: the tiles its sprites are drawn on
  u16 at(int x, int y) const { return cells[size_t(x * BOARD_YS + y)]; }
  bool on(int x, int y) const { return x >= 0 && x < BOARD_XS && y >= 0 && y < BOARD_YS; }
};

// The board as loadboard leaves it, and the tiles each sprite table is drawn on: every table on
// the board's backdrops; an object also on the tiles it is placed on; Rysa on what she climbs,
// her fish form in water, the map walker on the paths.
Board read_board(const std::string& name) {
  loadboard(name.c_str());
  Board b{name, {}, {}, {}};
  std::set<u16> used;
  for (int x = 0; x < BOARD_XS; ++x)
    for (int y = 0; y < BOARD_YS; ++y) {
      b.cells.push_back(bd[x][y] & CELL_TILE);
      used.insert(b.cells.back());
    }
  auto shows = [](u16 t) { return (info[t].flags & PASS) && !(info[t].flags & MSGDRAW); };
  std::set<u16> climbed, water, paths;
  for (u16 t : used) {
    const u16 f = info[t].flags;
    if (std::count(std::begin(kBackdrops), std::end(kBackdrops), t)) b.backdrops.insert(t);
    if (shows(t) && !(f & NOVINE)) climbed.insert(t);
    if (shows(t) && (f & WATER)) water.insert(t);
    if (shows(t) && (f & MAPPATH)) paths.insert(t);
  }
  auto add = [&](int table, const std::set<u16>& tiles = {}) {
    if (table <= 0) return;
    b.grounds[table].insert(b.backdrops.begin(), b.backdrops.end());
    b.grounds[table].insert(tiles.begin(), tiles.end());
  };
  if (objs[0].kind == TINY) {
    add(kindtable[TINY], paths);
  } else {
    add(kindtable[PLAYER], climbed);
    for (int t : kRysaTables) add(t);
  }
  for (s16 o = 1; o < numobjs; ++o) {
    const objtype& obj = objs[o];
    // The demo banner is not drawn in CGA.
    if (obj.kind < 0 || obj.kind >= NUM_KINDS || obj.kind == MAPDEMO) continue;
    std::set<u16> under;
    for (int x = obj.x >> 4; x <= (obj.x + obj.xl - 1) >> 4; ++x)
      for (int y = obj.y >> 4; y <= (obj.y + obj.yl - 1) >> 4; ++y)
        if (b.on(x, y) && shows(b.at(x, y))) under.insert(b.at(x, y));
    add(kindtable[obj.kind], under);
    for (const Brings& br : kBrings)
      if (br.kind == obj.kind) add(br.table);
    if (obj.kind == TOKEN)
      for (const Form& f : kForms)
        if (f.item == obj.cnt)
          for (int t : f.tables) add(t, f.item == INV_FISH ? water : std::set<u16>{});
  }
  for (u16 t : used)
    for (u16 f : kFireTiles)
      if (t == f) add(kindtable[FIRE]);
  return b;
}

// What a sprite or overlay looks like over a tile: the tile repeated under it.
Picture over(const Picture& top, const Picture& tile) {
  Picture p{top.w, top.h, {}};
  for (int y = 0; y < top.h; ++y)
    for (int x = 0; x < top.w; ++x) {
      const int c = top.at(x, y);
      p.px.push_back(c >= 0 ? c : tile.at(x % tile.w, y % tile.h));
    }
  return p;
}

// Pixels of a picture that stand out from what lies beneath them in EGA, and how many of them
// still do in CGA, by EGA colour. Black need not stand out, and two dark colours may merge.
std::map<int, std::pair<int, int>> standing_out(const Look& seen, const Look& under) {
  std::map<int, std::pair<int, int>> by_colour;
  for (int y = 0; y < seen.ega.h; ++y)
    for (int x = 0; x < seen.ega.w; ++x) {
      const int c = seen.ega.at(x, y);
      const int u = under.ega.at(x, y);
      if (c == u || c == kBlack || (dark(c) && dark(u))) continue;
      auto& n = by_colour[c];
      ++n.first;
      if (seen.cga.at(x, y) != under.cga.at(x, y)) ++n.second;
    }
  return by_colour;
}

// Tiles: empty when every colour that stands out in EGA still does in CGA; else the colours lost.
std::string lost_colours(const Look& seen, const Look& under) {
  std::ostringstream lost;
  for (const auto& [colour, n] : standing_out(seen, under))
    if (n.first >= kFeaturePixels && 2 * n.second < n.first)
      lost << " colour " << colour << " (" << n.second << " of " << n.first << " pixels)";
  return lost.str();
}

// Sprites: empty when at least half of what stands out in EGA still does in CGA.
std::string lost_sprite(const Look& seen, const Look& under) {
  int ega = 0, cga = 0;
  for (const auto& [colour, n] : standing_out(seen, under)) ega += n.first, cga += n.second;
  if (2 * cga >= ega) return "";
  return " " + std::to_string(cga) + " of " + std::to_string(ega) + " pixels";
}

// The colours of a tile: each colour that covers at least a quarter of it, as a w x h picture
// of that colour alone in both modes.
std::vector<Look> colours_of(const Look& tile, int w, int h) {
  std::map<std::pair<int, int>, int> n;  // by EGA and CGA colour
  for (size_t i = 0; i < tile.ega.px.size(); ++i) ++n[{tile.ega.px[i], tile.cga.px[i]}];
  std::vector<Look> colours;
  for (const auto& [c, count] : n)
    if (4 * count >= int(tile.ega.px.size()))
      colours.push_back({{w, h, std::vector<int>(size_t(w * h), c.first)},
                         {w, h, std::vector<int>(size_t(w * h), c.second)}});
  return colours;
}

// Tile names outlive the machine whose memory holds them.
std::array<std::string, NUM_TILES> tile_names;
std::string tile_name(u16 t) { return std::to_string(t) + " " + tile_names[t]; }
std::string shape_name(s16 code) {
  return std::to_string((code >> 8) & 63) + "." + std::to_string(code & 255);
}

// Every board of a volume, and the pictures its tiles and sprites draw in EGA and in CGA.
struct VolumeArt {
  std::vector<Board> boards;
  std::map<s16, Look> looks;  // by shape code as drawn

  explicit VolumeArt(int volume) {
    const std::string sha = "rysa" + std::to_string(volume) + ".sha";
    const std::string suffix = ".ry" + std::to_string(volume);
    std::set<s16> codes;
    {
      Painter ega(kModeEga, sha);
      for (int t = 0; t < NUM_TILES; ++t) tile_names[size_t(t)] = info[t].name;
      for (const auto& entry : fs::directory_iterator(drive()))
        if (entry.path().extension() == suffix)
          boards.push_back(read_board(entry.path().filename().string()));
      std::sort(boards.begin(), boards.end(),
                [](const Board& a, const Board& b) { return a.name < b.name; });
      for (const Board& b : boards) {
        for (u16 t : b.cells) {
          for (s16 c : tile_frames(t, true)) codes.insert(c);
          for (s16 c : tile_frames(t, false)) codes.insert(c);
          codes.insert(info[t].shape);  // drawn beneath an overlay
        }
        for (const auto& [table, tiles] : b.grounds) {
          const int n = ega.load(table);
          for (int i = 0; i < n; ++i) codes.insert(code_of(table, i));
        }
      }
      for (s16 c : codes) {
        ega.load((c >> 8) & 63);
        const auto [w, h] = Painter::size(c);
        looks[c].ega = ega.draw(c, w, h);
      }
    }
    Painter cga(kModeCga, sha);
    for (auto& [c, look] : looks) look.cga = cga.draw(c, look.ega.w, look.ega.h);
  }
  const Look& look(s16 code) const { return looks.at(code); }
  // The picture of a tile as the refresh draws it when nothing is drawn over it.
  const Look& tile_look(u16 t) const { return look(info[t].shape); }
  // Sky: a backdrop with no black in it.
  bool sky(const Board& b, u16 t) const {
    const std::vector<int>& px = tile_look(t).ega.px;
    return b.backdrops.count(t) && std::find(px.begin(), px.end(), kBlack) == px.end();
  }
};

struct CgaArt : ::testing::TestWithParam<int> {
  void SetUp() override {
    ASSERT_TRUE(fs::exists(drive() / "rysa.dma")) << "build the data targets first";
  }
};

constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// Calls f(x, y, neighbour, step) for each cell of a board and each neighbour on the board.
template <class F>
void each_neighbour(const Board& b, F f) {
  for (int x = 0; x < BOARD_XS; ++x)
    for (int y = 0; y < BOARD_YS; ++y)
      for (int s = 0; s < 4; ++s) {
        const int nx = x + kSteps[s][0], ny = y + kSteps[s][1];
        if (b.on(nx, ny)) f(x, y, b.at(nx, ny), s);
      }
}

TEST_P(CgaArt, TilesStandOutFromTheBackdropBesideThem) {
  const VolumeArt art(GetParam());
  for (const Board& b : art.boards) {
    std::set<std::pair<s16, u16>> checked;
    each_neighbour(b, [&](int x, int y, u16 n, int) {
      const u16 t = b.at(x, y);
      if (b.backdrops.count(t) || !b.backdrops.count(n) || overlay(t)) return;
      for (s16 code : tile_frames(t, true)) {
        if (!checked.insert({code, n}).second) continue;
        for (const Look& back : colours_of(art.tile_look(n), 16, 16)) {
          const std::string lost = lost_colours(art.look(code), back);
          if (!lost.empty())
            ADD_FAILURE() << b.name << " " << x << "," << y << ": tile " << tile_name(t) << " ("
                          << shape_name(code) << ") beside " << tile_name(n) << " (colour "
                          << back.ega.px[0] << ") loses" << lost;
        }
      }
    });
  }
}

TEST_P(CgaArt, SpritesAndOverlaysStandOutFromWhatTheyAreDrawnOn) {
  const VolumeArt art(GetParam());
  std::set<std::pair<s16, u16>> checked;  // on the board at hand
  auto report = [&](const Board& b, s16 code, u16 under, const Look& seen, const Look& beneath) {
    const std::string lost = lost_sprite(seen, beneath);
    if (!lost.empty())
      ADD_FAILURE() << b.name << ": " << shape_name(code) << " on tile " << tile_name(under)
                    << " (colour " << beneath.ega.px[0] << ") stands out in only" << lost;
  };
  // An overlay lies on the one tile beneath it; a sprite moves over each colour of its grounds.
  auto overlay_on = [&](const Board& b, s16 code, u16 under) {
    if (!checked.insert({code, under}).second) return;
    const Look& top = art.look(code);
    const Look& tile = art.tile_look(under);
    report(b, code, under, {over(top.ega, tile.ega), over(top.cga, tile.cga)}, tile);
  };
  auto sprite_on = [&](const Board& b, s16 code, u16 under) {
    if (!checked.insert({code, under}).second) return;
    const Look& top = art.look(code);
    for (const Look& colour : colours_of(art.tile_look(under), top.ega.w, top.ega.h))
      report(b, code, under, {over(top.ega, colour.ega), over(top.cga, colour.cga)}, colour);
  };
  for (const Board& b : art.boards) {
    checked.clear();
    for (int x = 0; x < BOARD_XS; ++x)
      for (int y = 0; y < BOARD_YS; ++y) {
        const u16 t = b.at(x, y);
        if (!overlay(t)) continue;
        const int ux = t <= 102 ? x - 1 : x, uy = t <= 102 ? y : y - 1;
        for (s16 code : tile_frames(t, true)) overlay_on(b, code, b.on(ux, uy) ? b.at(ux, uy) : 0);
      }
    for (const auto& [table, tiles] : b.grounds)
      for (const auto& [code, look] : art.looks)
        if (((code >> 8) & 0x7F) == table)
          for (u16 t : tiles) sprite_on(b, code, t);
  }
}

// The edge of a 16 x 16 picture toward the neighbour one step away: black there counts when
// it is part of a 2 x 2 block of black, an area rather than a seam or a mortar line.
int black_on_edge(const Picture& p, const int step[2]) {
  auto black = [&](int x, int y) {
    return x >= 0 && x < 16 && y >= 0 && y < 16 && p.at(x, y) == kBlack;
  };
  auto in_block = [&](int x, int y) {
    for (int dx : {-1, 0})
      for (int dy : {-1, 0})
        if (black(x + dx, y + dy) && black(x + dx + 1, y + dy) && black(x + dx, y + dy + 1) &&
            black(x + dx + 1, y + dy + 1))
          return true;
    return false;
  };
  int n = 0;
  for (int i = 0; i < 16; ++i) {
    const int x = step[0] < 0 ? 0 : step[0] > 0 ? 15 : i;
    const int y = step[1] < 0 ? 0 : step[1] > 0 ? 15 : i;
    n += in_block(x, y);
  }
  return n;
}

TEST_P(CgaArt, OpaqueTilesShowNoBlackBesideSky) {
  const VolumeArt art(GetParam());
  for (const Board& b : art.boards) {
    std::set<std::tuple<s16, u16, int>> checked;
    each_neighbour(b, [&](int x, int y, u16 n, int s) {
      const u16 t = b.at(x, y);
      if (b.backdrops.count(t) || !art.sky(b, n)) return;
      std::vector<s16> codes = tile_frames(t, true);
      for (s16 c : tile_frames(t, false)) codes.push_back(c);
      for (s16 code : codes) {
        if (!(code & OPAQUE) || !checked.insert({code, n, s}).second) continue;
        if (const int black = black_on_edge(art.look(code).ega, kSteps[s]))
          ADD_FAILURE() << b.name << " " << x << "," << y << ": tile " << tile_name(t) << " ("
                        << shape_name(code) << ") shows " << black << " black pixels toward "
                        << tile_name(n);
      }
    });
  }
}

// The blinking platform: while it has no floor it shows the room behind it, as one of its
// open-air neighbours; while it carries her it shows a platform, unlike each of them.
TEST_P(CgaArt, BlinkingPlatformShowsAFloorOnlyWhileItHasOne) {
  const VolumeArt art(GetParam());
  for (const Board& b : art.boards) {
    std::map<std::pair<int, int>, std::set<u16>> open;  // by cell of tile 129
    each_neighbour(b, [&](int x, int y, u16 n, int) {
      if (b.at(x, y) == TILE_BLINK && open_air(n)) open[{x, y}].insert(n);
    });
    for (const auto& [cell, neighbours] : open) {
      const std::string where = b.name + " " + std::to_string(cell.first) + "," +
                                std::to_string(cell.second) + ": ";
      auto differing = [&](s16 code, u16 n) {
        const std::vector<int>& a = art.look(code).ega.px;
        const std::vector<int>& c = art.tile_look(n).ega.px;
        int d = 0;
        for (size_t i = 0; i < a.size(); ++i) d += a[i] != c[i];
        return d;
      };
      for (s16 code : tile_frames(TILE_BLINK, false)) {
        bool matches = false;
        for (u16 n : neighbours) matches |= differing(code, n) == 0;
        EXPECT_TRUE(matches) << where << "no-floor picture " << shape_name(code)
                             << " matches no open-air neighbour";
      }
      for (s16 code : tile_frames(TILE_BLINK, true))
        for (u16 n : neighbours)
          EXPECT_GE(differing(code, n), kFeaturePixels)
              << where << "floor picture " << shape_name(code) << " looks like " << tile_name(n);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, CgaArt, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace rysa
