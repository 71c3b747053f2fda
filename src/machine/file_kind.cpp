#include "machine/file_kind.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "machine/regular_file.h"

namespace brimtone {
namespace {

using namespace std::string_view_literals;

// A kind is known by the bytes a file starts with or by its name's ending
// (in any case); one of the two is empty.
struct LoadableKind {
  std::string_view magic;
  std::string_view extension;
};

constexpr LoadableKind kLoadableKinds[] = {
    {"NESM\x1A"sv, {}},  // NSF
    {"NSFE"sv, {}},      // NSFe
    {{}, ".m3u"sv},      // a playlist: plain text, known by its name alone
};

constexpr std::size_t kLongestMagic = 16;

constexpr bool MagicsFit() {
  for (const LoadableKind& kind : kLoadableKinds) {
    if (kind.magic.size() > kLongestMagic) return false;
  }
  return true;
}
static_assert(MagicsFit(), "kLongestMagic must cover every kind's magic");

bool EndsWithNoCase(const std::string& text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(), text.end() - ending.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

FileKind KindOfFile(const std::string& path) {
  std::FILE* file = OpenRegularFile(path.c_str(), FileMode::Read);
  if (file == nullptr) return FileKind::Unreadable;
  char start[kLongestMagic];
  const std::size_t read = std::fread(start, 1, sizeof start, file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return FileKind::Unreadable;

  const std::string_view first(start, read);
  for (const LoadableKind& kind : kLoadableKinds) {
    if (!kind.magic.empty() && first.substr(0, kind.magic.size()) == kind.magic) {
      return FileKind::Loadable;
    }
    if (!kind.extension.empty() && EndsWithNoCase(path, kind.extension)) {
      return FileKind::Loadable;
    }
  }
  return FileKind::Unknown;
}

std::string UnknownKindMessage(const std::string& path) {
  return "Error:\nNot a file Brimtone can open, so it was not loaded:\n" + path;
}

}  // namespace brimtone
