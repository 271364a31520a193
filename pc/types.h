// Basic types of the emulated PC.
#pragma once
#include <cstdint>

namespace pc {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;

// Virtual time, counted in timer input clocks.
using Ticks = std::uint64_t;
inline constexpr Ticks kPitHz = 1193182;

// Output rate of the mixed audio stream.
inline constexpr int kAudioRate = 44100;

constexpr Ticks ticks_from_ms(std::uint64_t ms) { return ms * kPitHz / 1000; }
constexpr Ticks ticks_from_us(std::uint64_t us) { return us * kPitHz / 1000000; }

// An interrupt handler; software-interrupt handlers read and write Machine::regs.
using Isr = void (*)();

}  // namespace pc
