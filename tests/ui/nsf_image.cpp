/*
 * Builds small NSF files for the tests and moves raw bytes to and from disk. WriteNsf fills a
 * zeroed 128-byte header, adds one byte of program and hands the result to WriteBytes.
 */
#include "nsf_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

namespace brimtone::test {

std::string WriteNsf(const std::string& dir, const std::string& name, const NsfImage& image) {
  std::string bytes(128, '\0');
  bytes.replace(0, 5, "NESM\x1a");
  bytes[5] = static_cast<char>(image.version);
  bytes[6] = static_cast<char>(image.totalSongs);
  bytes[7] = static_cast<char>(image.startingSong);
  for (int field = 0; field < 3; ++field) {  // load, init and play address
    // Low byte first: 0x8000 is stored as 00 80, at offsets 8, 10 and 12.
    bytes[8 + 2 * field] = static_cast<char>(image.loadAddress & 0xFF);
    bytes[9 + 2 * field] = static_cast<char>(image.loadAddress >> 8);
  }
  const std::pair<std::size_t, const std::string*> texts[] = {
      {0x0E, &image.title}, {0x2E, &image.artist}, {0x4E, &image.copyright}};
  // Old and new length are both capped at 32, so the header keeps its size. A text of 32 bytes or
  // more fills its field with no closing zero.
  for (const auto& [offset, text] : texts)
    bytes.replace(offset, std::min<std::size_t>(text->size(), 32), text->substr(0, 32));
  bytes += '\x60';  // RTS
  return WriteBytes(dir + "/" + name, bytes);
}

std::string WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a caller opens the path.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace brimtone::test
