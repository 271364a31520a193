// Addresses in the BIOS data area (segment 40h).
#pragma once
#include "pc/types.h"

namespace pc::bda {

inline constexpr u32 kBase = 0x400;
inline constexpr u32 kEquipment = kBase + 0x10;     // word
inline constexpr u32 kMemorySize = kBase + 0x13;    // word, KB
inline constexpr u32 kShiftFlags = kBase + 0x17;    // byte
inline constexpr u32 kShiftFlags2 = kBase + 0x18;   // byte
inline constexpr u32 kKbdHead = kBase + 0x1A;       // word, offset in segment 40h
inline constexpr u32 kKbdTail = kBase + 0x1C;       // word
inline constexpr u32 kKbdBuffer = kBase + 0x1E;     // 16 words
inline constexpr u32 kVideoMode = kBase + 0x49;     // byte
inline constexpr u32 kColumns = kBase + 0x4A;       // word
inline constexpr u32 kPageSize = kBase + 0x4C;      // word
inline constexpr u32 kPageStart = kBase + 0x4E;     // word
inline constexpr u32 kCursorPos = kBase + 0x50;     // 8 words, column low, row high
inline constexpr u32 kCursorShape = kBase + 0x60;   // word, end low, start high
inline constexpr u32 kActivePage = kBase + 0x62;    // byte
inline constexpr u32 kCrtcBase = kBase + 0x63;      // word
inline constexpr u32 kModeControl = kBase + 0x65;   // byte
inline constexpr u32 kCgaPalette = kBase + 0x66;    // byte
inline constexpr u32 kTicks = kBase + 0x6C;         // dword
inline constexpr u32 kMidnight = kBase + 0x70;      // byte
inline constexpr u32 kBreakFlag = kBase + 0x71;     // byte
inline constexpr u32 kKbdBufStart = kBase + 0x80;   // word
inline constexpr u32 kKbdBufEnd = kBase + 0x82;     // word
inline constexpr u32 kRows = kBase + 0x84;          // byte, rows less one
inline constexpr u32 kCharHeight = kBase + 0x85;    // word
inline constexpr u32 kKbdFlags3 = kBase + 0x96;     // byte (E0h prefix seen, enhanced keyboard)

}  // namespace pc::bda
