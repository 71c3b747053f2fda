#pragma once

#include <cstdint>
#include <string>

namespace brimtone::test {

// A minimal NSF file: INIT and PLAY are both a bare RTS at the load address.
struct NsfImage {
  uint8_t version = 1;
  uint8_t totalSongs = 3;
  uint8_t startingSong = 1;
  uint16_t loadAddress = 0x8000;
  // The header's texts, each cut to its 32 bytes.
  std::string title{}, artist{}, copyright{};
};

// Writes the image to dir/name and returns the path.
std::string WriteNsf(const std::string& dir, const std::string& name, const NsfImage& image);

// Writes raw bytes to a file and returns the path.
std::string WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

}  // namespace brimtone::test
