#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brimtone {

// Writes bytes to a new file beside path and renames it over path only once
// every byte is written, synced and the file closed without error, so that a
// full disk or a crash leaves the old file rather than a short one. On failure
// path is left as it was and the new file removed. A symbolic link at path is
// followed: the file it names is replaced and the link stays. An existing
// file's permission bits are kept.
bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace brimtone
