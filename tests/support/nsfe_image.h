#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace brimtone::test {

using Bytes = std::vector<uint8_t>;

// One chunk: its length, its four-character id, its data.
inline Bytes Chunk(const char (&id)[5], const Bytes& data) {
  Bytes bytes(8);
  const auto size = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(size >> (8 * i));
  std::memcpy(bytes.data() + 4, id, 4);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

inline Bytes Text(const std::string& text, bool terminated = true) {
  Bytes bytes(text.begin(), text.end());
  if (terminated) bytes.push_back(0);
  return bytes;
}

inline Bytes Le32s(const std::vector<int32_t>& values) {
  Bytes bytes;
  for (const int32_t value : values) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  return bytes;
}

inline Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// "NSFE" and the chunks given, in order.
inline Bytes Nsfe(const std::vector<Bytes>& chunks) {
  Bytes bytes = {'N', 'S', 'F', 'E'};
  const Bytes body = Concat(chunks);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// The INFO chunk's ten bytes: load, init, play, region, expansion, tracks,
// starting track from 0.
inline Bytes Info(uint16_t load, uint16_t init, uint16_t play, uint8_t region, uint8_t expansion,
                  uint8_t tracks, uint8_t start) {
  return {static_cast<uint8_t>(load),
          static_cast<uint8_t>(load >> 8),
          static_cast<uint8_t>(init),
          static_cast<uint8_t>(init >> 8),
          static_cast<uint8_t>(play),
          static_cast<uint8_t>(play >> 8),
          region,
          expansion,
          tracks,
          start};
}

// The NSFe that holds an NSF's fields: its program, banks, rates, region,
// chip, tracks and texts.
inline Bytes NsfeFromNsf(const Bytes& nsf) {
  const auto field = [&nsf](int at) {
    return std::string(reinterpret_cast<const char*>(nsf.data() + at),
                       strnlen(reinterpret_cast<const char*>(nsf.data() + at), 32));
  };
  const Bytes info = {nsf[8],  nsf[9],    nsf[10],   nsf[11], nsf[12],
                      nsf[13], nsf[0x7A], nsf[0x7B], nsf[6],  static_cast<uint8_t>(nsf[7] - 1)};
  std::vector<Bytes> chunks = {
      Chunk("INFO", info), Chunk("RATE", {nsf[0x6E], nsf[0x6F], nsf[0x78], nsf[0x79]}),
      Chunk("auth", Concat({Text(field(0x0E)), Text(field(0x2E)), Text(field(0x4E))}))};
  bool banked = false;
  for (int i = 0; i < 8; ++i) banked = banked || nsf[0x70 + i] != 0;
  if (banked) chunks.push_back(Chunk("BANK", Bytes(nsf.begin() + 0x70, nsf.begin() + 0x78)));
  // A program length at $7D-$7F that the file holds ends the program; the
  // chunks after it are the file's metadata.
  const size_t length = nsf[0x7D] | (nsf[0x7E] << 8) | (nsf[0x7F] << 16);
  const size_t end = length != 0 && 128 + length <= nsf.size() ? 128 + length : nsf.size();
  chunks.push_back(Chunk("DATA", Bytes(nsf.begin() + 128, nsf.begin() + static_cast<long>(end))));
  chunks.push_back(Bytes(nsf.begin() + static_cast<long>(end), nsf.end()));
  chunks.push_back(Chunk("NEND", {}));
  return Nsfe(chunks);
}

}  // namespace brimtone::test
