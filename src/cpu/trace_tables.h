#pragma once

#include <array>
#include <cstdint>

namespace brimtone {

// The context column of a trace line, chosen by the opcode's addressing mode.
enum ContextFormat : uint8_t {
  kContextImplied = 0,
  kContextIndexedIndirect = 1,  // (zp,X)
  kContextIndirectIndexed = 2,  // (zp),Y
  kContextIndirect = 3,         // JMP (abs)
  kContextZeroPage = 4,
  kContextZeroPageX = 5,
  kContextZeroPageY = 7,
  kContextAbsolute = 8,  // also JMP abs and JSR
  kContextAbsoluteX = 9,
  kContextAbsoluteY = 10,
  kContextAccumulator = 11,
  kContextImmediate = 12,
  kContextRelative = 13,
};

// Five characters per opcode: " LDA " for an official mnemonic, "(LAX)" for
// an unofficial one.
extern const std::array<const char*, 256> MnemonicTable;
// The context format of each opcode, which is its addressing mode.
// clang-format off
inline constexpr std::array<uint8_t, 256> ContextFormatTable = {
//   0  1  2  3  4  5  6  7  8   9  A   B  C  D   E   F
     0, 1, 0, 1, 4, 4, 4, 4, 0, 12, 11, 12, 8, 8,  8,  8,  // 0_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // 1_
     8, 1, 0, 1, 4, 4, 4, 4, 0, 12, 11, 12, 8, 8,  8,  8,  // 2_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // 3_
     0, 1, 0, 1, 4, 4, 4, 4, 0, 12, 11, 12, 8, 8,  8,  8,  // 4_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // 5_
     0, 1, 0, 1, 4, 4, 4, 4, 0, 12, 11, 12, 3, 8,  8,  8,  // 6_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // 7_
    12, 1, 12, 1, 4, 4, 4, 4, 0, 12, 0, 12, 8, 8,  8,  8,  // 8_
    13, 2, 0, 2, 5, 5, 7, 7, 0, 10,  0, 10, 9, 9, 10, 10,  // 9_
    12, 1, 12, 1, 4, 4, 4, 4, 0, 12, 0, 12, 8, 8,  8,  8,  // A_
    13, 2, 0, 2, 5, 5, 7, 7, 0, 10,  0, 10, 9, 9, 10, 10,  // B_
    12, 1, 12, 1, 4, 4, 4, 4, 0, 12, 0, 12, 8, 8,  8,  8,  // C_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // D_
    12, 1, 12, 1, 4, 4, 4, 4, 0, 12, 0, 12, 8, 8,  8,  8,  // E_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // F_
};
// clang-format on

}  // namespace brimtone
