#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brimtone {

// Reads an unsigned decimal number from the first maxChars bytes of a field:
// leading blanks are skipped and parsing stops at the first non-digit.
// Nothing when no digit comes first or the number does not fit in 32 bits,
// the same rules Play reads the range fields by.
std::optional<uint32_t> ParseUnsignedField(std::string_view text, std::size_t maxChars);

}  // namespace brimtone
