#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brimtone::test {

// A small NSF file built in memory: a version 1 header and 6502 code loaded
// at $8000.
struct NsfImage {
  std::vector<uint8_t> code;
  uint16_t init = 0x8000;
  uint16_t play = 0x8000;
  uint8_t songs = 1;
  uint8_t version = 1;
  uint16_t load = 0x8000;
  uint16_t ntscSpeed = 16639;  // microseconds per PLAY call
  uint16_t palSpeed = 0;
  uint8_t region = 0;  // bit 0: PAL, bit 1: dual

  std::vector<uint8_t> Bytes() const {
    // Starts as zeros, so the header bytes not set below, such as the texts, initial banks and
    // expansion byte, stay zero.
    std::vector<uint8_t> bytes(128, 0);
    const char magic[] = {'N', 'E', 'S', 'M', 0x1A};
    for (int i = 0; i < 5; ++i) bytes[i] = static_cast<uint8_t>(magic[i]);
    bytes[5] = version;
    bytes[6] = songs;
    bytes[7] = 1;
    // Header words are stored low byte first: 16639 is 0x40FF, so 0x6E gets 0xFF and 0x6F gets
    // 0x40.
    auto word = [&bytes](int at, uint16_t value) {
      bytes[at] = static_cast<uint8_t>(value & 0xFF);
      bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    word(8, load);
    word(10, init);
    word(12, play);
    word(0x6E, ntscSpeed);
    word(0x78, palSpeed);
    bytes[0x7A] = region;
    bytes.insert(bytes.end(), code.begin(), code.end());
    return bytes;
  }

  // Writes the file; returns its path.
  std::string WriteTo(const std::string& path) const {
    const std::vector<uint8_t> bytes = Bytes();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

// An NSF2 program whose INIT returns, so that with a non-returning INIT's
// flag the second INIT leaves the CPU in the player's idle loop; PLAY steps
// a square's period down each call, so that every frame sounds different.
// The flags byte ($7C) is the caller's.
inline NsfImage IdlingNsf2() {
  NsfImage image;
  image.code = {0xA9, 0x01, 0x8D, 0x15, 0x40,  // LDA #1; STA $4015
                0xA9, 0xBF, 0x8D, 0x00, 0x40,  // LDA #$BF; STA $4000
                0x60,                          // RTS
                0xE6, 0x10, 0xA5, 0x10,        // PLAY: INC $10; LDA $10
                0x49, 0xFF, 0x8D, 0x02, 0x40,  // EOR #$FF; STA $4002
                0xA9, 0x08, 0x8D, 0x03, 0x40,  // LDA #$08; STA $4003
                0x60};                         // RTS
  image.version = 2;
  image.play = 0x800B;
  return image;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace brimtone::test
