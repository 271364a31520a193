// PC-speaker effects: the note table, the instrument table's layout and the speaker sequence
// format. The same in both builds; tools/mksound writes the instrument table through it.
//
// A speaker sequence is a string of signed byte pairs (note, duration); the byte F0h where a pair
// would start switches the instrument for the notes that follow to the signed byte behind it
// (-1: plain notes). A 0 byte where the next pair would start ends the sequence. Durations count
// units of the handler's tick rate (64 ticks of 1165.2 Hz, one BIOS clock tick).
//
// Instrument table (10400 bytes): 40 instruments x 128 s16 frequency factors in units of 1/1024
// of the base note (-1: a silent step), then 80 s16 step lengths in ticks (entries 0 to 39 used).
#pragma once
#include <array>
#include <span>

#include "game/defs.h"

namespace rysa::sounds {

inline constexpr int kInstruments = 40;
inline constexpr int kSteps = 128;
inline constexpr int kStepLengths = 80;
inline constexpr int kTableBytes = (kInstruments * kSteps + kStepLengths) * 2;  // 10400
inline constexpr u8 kInstrumentSwitch = 0xF0;
inline constexpr s16 kSilentStep = -1;

// Frequencies in Hz: 9 octaves of 16 entries, semitones 0 to 11 and four 0 entries. An
// instrument note takes entry note + 16 (an octave higher) as its base.
inline constexpr std::array<u16, 144> notetable = {
    64,    67,    71,    76,    80,    85,    90,    95,    101,   107,   114,   121,   0, 0, 0, 0,
    128,   135,   143,   152,   161,   170,   181,   191,   203,   215,   228,   242,   0, 0, 0, 0,
    256,   271,   287,   304,   322,   341,   362,   383,   406,   430,   456,   483,   0, 0, 0, 0,
    512,   542,   574,   608,   645,   683,   724,   767,   812,   861,   912,   967,   0, 0, 0, 0,
    1024,  1084,  1149,  1217,  1290,  1366,  1448,  1534,  1625,  1722,  1825,  1933,  0, 0, 0, 0,
    2048,  2169,  2298,  2435,  2580,  2733,  2896,  3068,  3250,  3444,  3649,  3866,  0, 0, 0, 0,
    4096,  4339,  4597,  4870,  5160,  5467,  5792,  6137,  6501,  6888,  7298,  7732,  0, 0, 0, 0,
    8192,  8679,  9195,  9741,  10321, 10935, 11585, 12274, 13003, 13777, 14596, 15464, 0, 0, 0, 0,
    16384, 17358, 18390, 19483, 20642, 21870, 23170, 24548, 26007, 27554, 29192, 30928, 0, 0, 0, 0,
};

inline s16 get16(std::span<const u8> b, std::size_t at) { return s16(u16(b[at] | b[at + 1] << 8)); }
inline void put16(std::span<u8> b, std::size_t at, s16 v) {
  b[at] = u8(u16(v));
  b[at + 1] = u8(u16(v) >> 8);
}

// Where factor i of instrument k, and the step length of instrument k, stand in the table.
inline constexpr std::size_t factor_at(int k, int i) { return std::size_t(2 * (k * kSteps + i)); }
inline constexpr std::size_t steplen_at(int k) { return std::size_t(2 * (kInstruments * kSteps + k)); }

inline s16 factor(std::span<const u8> table, int k, int i) { return get16(table, factor_at(k, i)); }
inline s16 steplen(std::span<const u8> table, int k) { return get16(table, steplen_at(k)); }
inline void put_factor(std::span<u8> table, int k, int i, s16 v) { put16(table, factor_at(k, i), v); }
inline void put_steplen(std::span<u8> table, int k, s16 v) { put16(table, steplen_at(k), v); }

}  // namespace rysa::sounds
