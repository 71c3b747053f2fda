#pragma once

#include <cstdint>

namespace brimtone {

// The bits of the header's expansion byte that name the chips Brimtone
// plays; any set of them may be named at once.
inline constexpr uint8_t kVrc6Expansion = 1;
inline constexpr uint8_t kVrc7Expansion = 2;
inline constexpr uint8_t kFdsExpansion = 4;
inline constexpr uint8_t kMmc5Expansion = 8;
inline constexpr uint8_t kNamco163Expansion = 16;
inline constexpr uint8_t kSunsoft5bExpansion = 32;

}  // namespace brimtone
