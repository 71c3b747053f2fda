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
extern const std::array<uint8_t, 256> ContextFormatTable;

}  // namespace brimtone
