/*
 * Builds the names of output files: track numbers, titles made fit for a file system, and suffixes
 * set before an extension.
 */
#include "output_names.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace brimtone::render {

std::string TrackNumber(unsigned track) {
  char number[12];
  std::snprintf(number, sizeof number, "%02u", track);
  return number;
}

std::string TrackFileName(unsigned track, const std::string& title, const std::string& extension,
                          size_t suffixBytes) {
  constexpr size_t kMaxNameBytes = 255;
  std::string name;
  for (const char c : title) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unsafe = byte < 0x20 || byte == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
    name += unsafe ? '_' : c;
  }
  const size_t first = name.find_first_not_of(" .");
  name = first == std::string::npos ? std::string() : name.substr(first);
  // For an empty name find_last_not_of returns npos, and adding 1 wraps to 0, so the erase is
  // harmless.
  name.erase(name.find_last_not_of(" .") + 1);
  const std::string number = TrackNumber(track);
  // The 2 stands for the space and the dot. Track 7 with "wav" and no suffix leaves 255 - 2 - 2 -
  // 3 = 248 bytes for the title.
  const size_t room = kMaxNameBytes - number.size() - 2 - extension.size() - suffixBytes;
  if (name.size() > room) {
    size_t cut = room;
    // Never inside a character's UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.erase(cut);
    // The cut may have exposed a space or dot at the end, so it is trimmed again.
    name.erase(name.find_last_not_of(" .") + 1);
  }
  return number + (name.empty() ? "" : " " + name) + "." + extension;
}

std::string WithSuffix(const std::string& path, const std::string& suffix) {
  std::filesystem::path named(path);
  const std::string extension = named.extension().string();
  named.replace_extension();
  return named.string() + "." + suffix + extension;
}

std::string ReportPath(const std::string& path, const std::string& suffix) {
  return suffix.empty() ? path : WithSuffix(path, suffix);
}

}  // namespace brimtone::render
