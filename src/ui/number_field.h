#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brimtone {

// Reads an unsigned decimal number from the first maxChars bytes of a field:
// leading white space and a sign are accepted, parsing stops at the first
// non-digit, a negative number wraps modulo 2^32 and a number too large for
// 32 bits gives 4294967295. Nothing when no digit follows.
std::optional<uint32_t> ParseUnsignedField(std::string_view text, std::size_t maxChars);

}  // namespace brimtone
