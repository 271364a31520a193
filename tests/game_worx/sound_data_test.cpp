// The volumes' sound data as built from data/sound and data/songs: every sound the game plays
// has a sample (with digital sound) and a sequence (on the speaker), the instrument table keeps
// the rows both builds share, and every song the volumes name plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/sound.h"
#include "pc/cmf.h"
#include "pc/machine.h"
#include "shell/rvol.h"
#include "shell/verdan_panels.h"
#include "sound/library.h"
#include "sound/sounds.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

fs::path built() { return fs::path(TEST_BINARY_DIR) / "drive"; }

Bytes read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The header of a library at least as long as one.
vcl::Header header_of(const Bytes& lib) {
  return vcl::parse_header(std::span<const u8, vcl::kHeaderBytes>(lib.data(), vcl::kHeaderBytes));
}

// Every sound number the behaviours, the player, the shell and the sound test play.
constexpr int kLastSound = 51;

TEST(SoundData, EveryVolumeHasEverySampleSequenceAndTheHelpText) {
  for (const char* name : {"rysa1.vcl", "rysa2.vcl", "rysa3.vcl"}) {
    SCOPED_TRACE(name);
    const Bytes lib = read(built() / name);
    ASSERT_GE(lib.size(), std::size_t(vcl::kHeaderBytes));
    const vcl::Header h = header_of(lib);
    for (int n = 1; n < vcl::kSamples; ++n) {
      SCOPED_TRACE(n);
      const int sample = mirrortab[n] ? mirrortab[n] : n;
      EXPECT_GT(h.voclen[std::size_t(sample)], 0);
      EXPECT_LE(h.voclen[std::size_t(sample)], 6112);  // it fits a cache slot
      EXPECT_LE(std::size_t(h.vocposn[std::size_t(sample)] + h.voclen[std::size_t(sample)]), lib.size());
    }
    // The speaker sequences: sounds 1 to 51 and the checkpoints' 50 + number, each ended by 0.
    std::size_t at = vcl::kHeaderBytes;
    for (int n = 0; n < vcl::kSequences; ++n) {
      SCOPED_TRACE(n);
      ASSERT_LE(at + 2, lib.size());
      const std::size_t len = lib[at] | lib[at + 1] << 8;
      at += 2;
      if (n >= 1 && n <= 127) {
        ASSERT_GT(len, 0u);
        EXPECT_EQ(lib[at + len - 1], 0);
      }
      at += len;
    }
    EXPECT_GT(h.textlen[1], 0);  // help
  }
  static_assert(kLastSound < vcl::kSequences);
}

// A player that holds a sample's last byte until the next one (the DSP's direct output) must
// be left at the silence level: every sample starts and ends on 80h.
TEST(SoundData, EverySampleStartsAndEndsAtSilence) {
  for (const char* name : {"rysa1.vcl", "rysa2.vcl", "rysa3.vcl"}) {
    SCOPED_TRACE(name);
    const Bytes lib = read(built() / name);
    ASSERT_GE(lib.size(), std::size_t(vcl::kHeaderBytes));
    const vcl::Header h = header_of(lib);
    for (std::size_t n = 0; n < vcl::kSamples; ++n) {
      if (h.voclen[n] <= 0) continue;
      const std::size_t first = std::size_t(h.vocposn[n]), last = first + std::size_t(h.voclen[n]) - 1;
      ASSERT_LT(last, lib.size()) << "sample " << n;
      EXPECT_EQ(lib[first], 0x80) << "sample " << n;
      EXPECT_EQ(lib[last], 0x80) << "sample " << n;
    }
  }
}

// The texts of the library as the viewer over the game's play area shows them: a text area of
// 176 by 96 pixels, rows of 6 pixels, 29 characters of font 2 a row. The help text (text 1)
// fits without scrolling, so it closes on Space, Enter or the fire button, and says so.
TEST(SoundData, EveryTextFitsTheViewerAndTheHelpTextNamesTheKeysThatCloseIt) {
  constexpr int kRows = 96 / 6, kColumns = 176 / 6;
  for (const char* name : {"rysa1.vcl", "rysa2.vcl", "rysa3.vcl"}) {
    const Bytes lib = read(built() / name);
    ASSERT_GE(lib.size(), std::size_t(vcl::kHeaderBytes)) << name;
    const vcl::Header h = header_of(lib);
    for (std::size_t n = 1; n < std::size_t(vcl::kTexts); ++n) {
      if (h.textlen[n] <= 0) continue;
      SCOPED_TRACE(std::string(name) + " text " + std::to_string(n));
      ASSERT_LE(std::size_t(h.textposn[n] + h.textlen[n]), lib.size());
      const char* text = reinterpret_cast<const char*>(lib.data() + h.textposn[n]);
      const s16 count = text_numlines(text, h.textlen[n]);
      std::string shown;
      for (s16 i = 0; i < count; ++i) {
        char line[kMaxLineChars + 1];
        text_getline(text, h.textlen[n], i, line, 1);
        EXPECT_LE(std::strlen(line), std::size_t(kColumns)) << line;
        // A colour digit counts only at the start of a line; later on it is shown, glued to
        // the word after it.
        for (const char* p = line; *p; ++p)
          EXPECT_FALSE(*p >= '0' && *p <= '7' && p[1] >= 'A' && p[1] <= 'Z') << line;
        shown += std::string(line) + "\n";
      }
      if (n != 1) continue;
      EXPECT_LE(count, kRows) << "the help text scrolls, and Space does not close it";
      EXPECT_NE(shown.find("SPACE"), std::string::npos) << shown;
      EXPECT_NE(shown.find("ENTER"), std::string::npos) << shown;
    }
  }
}

TEST(SoundData, TheInstrumentTableKeepsTheRowsBothBuildsShare) {
  const Bytes t = read(built() / "audio.kva");
  ASSERT_EQ(t.size(), std::size_t(sounds::kTableBytes));
  const int steplens[40] = {4, 8, 4, 2, 1, 4, 4, 4, 12, 2, 16, 16, 6, 2, 16, 16, 16, 16, 4, 4,
                            4, 1, 1, 1, 1, 1, 4, 4, 6,  2, 1,  1,  1, 4,  4,  2,  1,  1, 1, 1};
  for (int k = 0; k < 40; ++k) EXPECT_EQ(sounds::steplen(t, k), steplens[k]) << k;
  for (int k = 40; k < 80; ++k) EXPECT_EQ(sounds::steplen(t, k), 0) << k;
  // Instrument 0: 384 to 416 by 2, down by 1 to 400, then 400 and 402 by turns.
  std::vector<int> row0;
  for (int v = 384; v <= 416; v += 2) row0.push_back(v);
  for (int v = 415; v >= 400; --v) row0.push_back(v);
  while (row0.size() < 128) row0.push_back(row0.size() % 2 ? 400 : 402);
  // Instrument 5: 0 to 3750 by 250, eight times.
  std::vector<int> row5;
  for (int i = 0; i < 128; ++i) row5.push_back(250 * (i % 16));
  // Instrument 7: the arpeggio in 32 groups, group g with its first g / 8 steps silent.
  // Instrument 27: 1600 in 16 groups of eight, group g with its first g / 2 steps silent.
  std::vector<int> row7, row27;
  const int arp[4] = {439, 879, 1759, 3519};
  for (int g = 0; g < 32; ++g)
    for (int i = 0; i < 4; ++i) row7.push_back(i < g / 8 ? -1 : arp[i]);
  for (int g = 0; g < 16; ++g)
    for (int i = 0; i < 8; ++i) row27.push_back(i < g / 2 ? -1 : 1600);
  for (auto [k, row] : {std::pair{0, &row0}, std::pair{5, &row5}, std::pair{7, &row7}, std::pair{27, &row27}}) {
    SCOPED_TRACE(k);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(sounds::factor(t, k, i), (*row)[std::size_t(i)]) << i;
  }
}

TEST(SoundData, EverySongTheVolumesNamePlays) {
  pc::Machine m;
  for (const char* song : {xintrosong, "funky.ddt", "peaks.ddt", "wild.ddt", "verdan.ddt", "hills.ddt", "castle.ddt",
                           "road.ddt", "heck.ddt", "valley.ddt", "ship.ddt"}) {
    SCOPED_TRACE(song);
    const Bytes image = read(built() / song);
    const std::optional<pc::CmfHeader> h = pc::cmf_header(image);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->ticks_per_second, 96);
    pc::CmfSong s(m);
    EXPECT_TRUE(s.load(image));
  }
}

}  // namespace
}  // namespace rysa
