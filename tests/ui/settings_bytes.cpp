/*
 * Builds a settings image field by field: two flag bytes, two 32-bit numbers and two 260-byte
 * paths, 2 + 8 + 520 = 530.
 */
#include "settings_bytes.h"

namespace brimtone::test {
namespace {

std::string Le32(uint32_t value) {
  std::string bytes;
  // Lowest byte first: 0x1234 becomes 34 12 00 00.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string PathField(const std::string& path) {
  // A path of 260 bytes or more leaves no terminating zero.
  std::string field = path.substr(0, 260);
  field.resize(260, '\0');
  return field;
}

}  // namespace

std::string SettingsBytes(uint8_t traceEnabled, uint8_t traceOverwrite, uint32_t traceFrom,
                          uint32_t traceTo, const std::string& nsfPath,
                          const std::string& logPath) {
  std::string bytes;
  bytes += static_cast<char>(traceEnabled);
  bytes += static_cast<char>(traceOverwrite);
  bytes += Le32(traceFrom) + Le32(traceTo) + PathField(nsfPath) + PathField(logPath);
  return bytes;
}

}  // namespace brimtone::test
