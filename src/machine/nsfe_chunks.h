#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/file_info.h"
#include "machine/machine_state.h"

namespace brimtone {

// Where chunks are read from: a whole NSFe file after its magic, or the
// metadata an NSF carries after its program (no INFO, DATA or BANK there).
enum class ChunkSource : uint8_t { NsfeFile, NsfSuffix };

// The describing chunks as they are stored, their strings still undecoded.
struct NsfeMetadata {
  std::vector<std::string> auth;  // title, artist, copyright, ripper
  std::vector<std::string> titles;
  std::vector<std::string> authors;
  std::vector<int32_t> times;
  std::vector<int32_t> fades;
  std::optional<std::vector<uint8_t>> playlist;
  std::vector<uint8_t> soundEffects;
  std::optional<std::string> text;
  std::vector<uint8_t> regions;
};

struct NsfeContent {
  // The header an NSF with these values would have (NsfeFile only).
  NsfHeader header{};
  const uint8_t* data = nullptr;
  std::size_t dataBytes = 0;
  std::optional<uint8_t> nsf2Flags;
  std::optional<std::array<uint8_t, 128>> vrc7Patches;
  NsfeMetadata metadata;
};

// Reads the chunks of bytes[0, size) (after the magic). Returns the reason
// they cannot be used, as one line, or nothing. A file that ends without
// NEND is read up to its end.
std::string ReadChunks(const uint8_t* bytes, std::size_t size, ChunkSource source,
                       NsfeContent& content);

// The record of a file with this header and metadata: the header's texts
// where the metadata has none, decoded.
void FillFileInfo(const NsfHeader& header, const NsfeMetadata* metadata, FileInfo& info);

}  // namespace brimtone
