// Configuration file and high scores.
//
// The file (254 bytes, little-endian, no header): the names at every 10 bytes (120), the ten
// scores (40), the six save slot names (72), the set-up record (22).
#include "shell/verdan_cfg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <span>

#include "game/config.h"
#include "game/copyfile.h"
#include "game/grl.h"
#include "game/win.h"
#include "pc/dos.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "world/rplayer.h"

namespace rysa {

char hiname[12][kHiNameBytes];
s32 hiscore[kHiCount];
char savename[kSaveSlots][kSaveNameBytes];

namespace {

constexpr int kNameTableBytes = int(sizeof hiname);      // 120
constexpr int kScoreTableBytes = 4 * kHiCount;           // 40
constexpr int kSlotTableBytes = int(sizeof savename);    // 72
static_assert(kNameTableBytes + kScoreTableBytes + kSlotTableBytes + kCfgRecordBytes ==
              kCfgFileBytes);

constexpr s16 kFont1 = 1;
constexpr s16 kFont2 = 2;
constexpr s16 kDigitShapeBase = 976;  // + the character: table 4, entries 0 to 9 for the digits
constexpr s16 kFirstRowY = 15;
constexpr s16 kRowStep = 7;

// The configuration file's name: the data directory and the volume's file name.
std::array<char, kPathBytes + 16> file_name() {
  std::array<char, kPathBytes + 16> name{};
  const size_t dir = size_t(std::find(path, path + kPathBytes - 1, '\0') - path);
  const size_t base = std::min(std::strlen(cfgfname), name.size() - 1 - dir);
  std::memcpy(name.data(), path, dir);
  std::memcpy(name.data() + dir, cfgfname, base);
  return name;
}

// The decimal text of a score.
struct Decimal {
  char text[12];
  int length;
};

Decimal decimal(s32 v) {
  Decimal d{};
  d.length = int(std::to_chars(d.text, d.text + sizeof d.text, v).ptr - d.text);
  return d;
}

void scores_to_bytes(std::span<u8, kScoreTableBytes> out) {
  for (int i = 0; i < kHiCount; ++i) {
    const u32 v = u32(hiscore[i]);
    for (int b = 0; b < 4; ++b) out[size_t(4 * i + b)] = u8(v >> (8 * b));
  }
}

void scores_from_bytes(std::span<const u8, kScoreTableBytes> in) {
  for (int i = 0; i < kHiCount; ++i) {
    u32 v = 0;
    for (int b = 0; b < 4; ++b) v |= u32(in[size_t(4 * i + b)]) << (8 * b);
    hiscore[i] = s32(v);
  }
}

// Reads up to the table's size over its current image, so that a short read leaves the rest
// as it was. The DOS result: bytes read, or minus the error.
template <size_t N>
int read_over(int handle, std::array<u8, N>& image) {
  return pc::dos_read(handle, image.data(), u16(N));
}

// What a damaged file could leave: names without their NUL are cut, negative scores are 0,
// an unknown video mode or a cut record asks for the whole set-up again.
void make_safe(bool record_complete) {
  for (int i = 0; i < kHiCount; ++i) {
    hiname[i][kHiNameBytes - 1] = 0;
    hiscore[i] = std::max<s32>(hiscore[i], 0);
  }
  for (auto& name : savename) name[kSaveNameBytes - 1] = 0;
  const s16 mode = cf.videomode;
  if (!record_complete || (mode != 0 && mode != 2 && mode != 4)) cf.askall = 1;
}

void clear_tables() {
  for (int i = 0; i < kHiCount; ++i) {
    std::memset(hiname[i], 0, kHiNameBytes);
    hiscore[i] = 0;
  }
  std::memset(savename, 0, sizeof savename);
  cf.askall = 1;
}

// The names and scores as they stood before a new entry, to undo it.
struct HiTables {
  char names[12][kHiNameBytes];
  s32 scores[kHiCount];
};

HiTables hold_tables() {
  HiTables t;
  std::memcpy(t.names, hiname, sizeof hiname);
  std::memcpy(t.scores, hiscore, sizeof hiscore);
  return t;
}

void restore_tables(const HiTables& t) {
  std::memcpy(hiname, t.names, sizeof hiname);
  std::memcpy(hiscore, t.scores, sizeof hiscore);
}

// The place a score takes: below every equal score; kHiCount when it does not enter.
int place_of(s32 score) {
  int p = kHiCount;
  while (p > 0 && hiscore[p - 1] < score) --p;
  return p;
}

void enter_at(int p, s32 score) {
  for (int i = kHiCount - 1; i > p; --i) {
    hiscore[i] = hiscore[i - 1];
    std::memcpy(hiname[i], hiname[i - 1], kHiNameBytes);
  }
  hiscore[p] = score;
  hiname[p][0] = 0;
}

s16 row_y(int j) { return s16(kFirstRowY + kRowStep * j); }

// Draws the table with the text's background; the score's digits end at x 62.
void draw_table(s16 background) {
  fontcolor(cmdvp, 5, background);
  clearvp(cmdvp);
  wprint(cmdvp, 0, 4, kFont1, "____________");
  fontcolor(cmdvp, 4, background);
  wprint(cmdvp, 4, 2, kFont2, "HI SCORES");
  fontcolor(cmdvp, 2, background);
  for (int j = 0; j < kHiCount; ++j) wprint(cmdvp, 2, row_y(j), kFont2, hiname[j]);
  fontcolor(cmdvp, 6, background);
  for (int j = 0; j < kHiCount; ++j) {
    const Decimal d = decimal(hiscore[j]);
    for (int i = 0; i < d.length; ++i)
      drawshape(cmdvp, s16(kDigitShapeBase + d.text[i]), s16(62 - 4 * d.length + 4 * i), row_y(j));
  }
}

// The longest name that fits left of the score: (54 - 4 * digits) / 6.
s16 name_room(s32 score) {
  return s16(std::clamp((54 - 4 * decimal(score).length) / 6, 0, kHiNameBytes - 1));
}

}  // namespace

void loadcfg() {
  const auto name = file_name();
  const int handle = pc::dos_open(name.data(), pc::kDosRead);
  if (handle < 0 || pc::dos_file_length(handle) <= 0) {
    clear_tables();
    if (handle >= 0) pc::dos_close(handle);
    return;
  }

  std::array<u8, kNameTableBytes> names;
  std::memcpy(names.data(), hiname, names.size());
  read_over(handle, names);
  std::memcpy(hiname, names.data(), names.size());

  std::array<u8, kScoreTableBytes> scores;
  scores_to_bytes(scores);
  read_over(handle, scores);
  scores_from_bytes(scores);

  std::array<u8, kSlotTableBytes> slots;
  std::memcpy(slots.data(), savename, slots.size());
  read_over(handle, slots);
  std::memcpy(savename, slots.data(), slots.size());

  std::array<u8, kCfgRecordBytes> record;
  cfg_to_bytes(cf, record);
  const int got = read_over(handle, record);
  cf = cfg_from_bytes(record);
  if (got < 0) cf.askall = 1;
  make_safe(got == kCfgRecordBytes);
  pc::dos_close(handle);
}

bool writecfgside(SideFile& file) {
  std::array<u8, kCfgFileBytes> image;
  auto out = std::span(image);
  std::memcpy(out.data(), hiname, kNameTableBytes);
  scores_to_bytes(out.subspan<kNameTableBytes, kScoreTableBytes>());
  std::memcpy(out.data() + kNameTableBytes + kScoreTableBytes, savename, kSlotTableBytes);
  cfg_to_bytes(cf, out.last<kCfgRecordBytes>());
  if (!opensidefile(file, file_name().data())) return false;
  if (pc::dos_write(file.handle, image.data(), u16(image.size())) == int(image.size())) return true;
  dropsidefiles(std::span(&file, 1));
  return false;
}

bool savecfg() {
  // Written beside the file and put in its place when whole, so a full disk keeps the old file.
  SideFile file;
  return writecfgside(file) && placesidefiles(std::span(&file, 1));
}

void printhi_score(s16 mode, s32 score) {
  const s16 background = mode == 1 ? 4 : 8;
  int p = kHiCount;
  HiTables before{};
  if (mode == 1) {
    p = place_of(score);
    if (p < kHiCount) {
      before = hold_tables();
      enter_at(p, score);
    }
  }
  draw_table(background);
  if (p == kHiCount) return;

  fontcolor(cmdvp, 7, background);
  winput(cmdvp, 2, row_y(p), kFont2, hiname[p], name_room(score));
  if (hiname[p][0] != 0) {
    savecfg();
  } else {
    // An unnamed score leaves the table as it was, without going back to the file, which may
    // be missing or older than the tables held here.
    restore_tables(before);
  }
  printhi_score(0, score);
}

void printhi(s16 mode) { printhi_score(mode, pl.score); }

}  // namespace rysa
