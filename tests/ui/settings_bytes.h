#pragma once

#include <cstdint>
#include <string>

namespace brimtone::test {

// The 530 bytes of a settings file, path fields zero-padded.
std::string SettingsBytes(uint8_t traceEnabled, uint8_t traceOverwrite, uint32_t traceFrom,
                          uint32_t traceTo, const std::string& nsfPath, const std::string& logPath);

}  // namespace brimtone::test
