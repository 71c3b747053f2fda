/*
 * Cuts the text to maxChars before parsing, so "12345" with a limit of 3 gives 123.
 */
#include "ui/number_field.h"

namespace brimtone {

std::optional<uint32_t> ParseUnsignedField(std::string_view text, std::size_t maxChars) {
  text = text.substr(0, maxChars);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t first = i;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    // Checked after each digit, which keeps the 64-bit value from overflowing: 4294967295 passes,
    // 4294967296 does not.
    if (value > UINT32_MAX) return std::nullopt;
  }
  if (i == first) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace brimtone
