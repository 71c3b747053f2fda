/*
 * Turns playlist text into entries and finds the files they name on disk. ReadM3uFile loads the
 * text within a size cap and hands it to ParseM3u, which goes line by line, splits what follows
 * the first :: with Fields and reads the parts with the number and time helpers. A time that
 * cannot be read is left unset, while a bad track drops its line. ResolvePlaylistFile is a
 * separate step, run on an entry's file name, and the only one that searches folders.
 */
#include "machine/m3u_playlist.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "machine/regular_file.h"
#include "machine/text_decode.h"

namespace brimtone {
namespace {

// A playlist has no reason to be large.
constexpr long kMaxPlaylistBytes = 4 << 20;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Fields split at commas not escaped by a backslash; the escapes are undone.
std::vector<std::string> Fields(std::string_view text) {
  // Starting with one empty field means even empty text yields fields[0], which ParseM3u reads
  // without a check.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == ',' || text[i + 1] == '\\')) {
      fields.back() += text[++i];
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// A sign, a space or empty text fails, and value is then left as it was. The limit is tested after
// each digit, so result stays at or below max * base + base - 1 and cannot overflow with the
// limits used here.
bool ParseNumber(std::string_view text, int base, int64_t max, int64_t& value) {
  if (text.empty()) return false;
  int64_t result = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
      digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    } else {
      return false;
    }
    result = result * base + digit;
    if (result > max) return false;
  }
  value = result;
  return true;
}

// Hex after $ counts from 0, decimal from 1: $0A gives 10, while 10 gives 9 and 256 gives 255. A
// decimal 0 is refused, as subtracting 1 would wrap it to 255.
std::optional<uint8_t> ParseTrack(std::string_view text) {
  text = Trim(text);
  int64_t value = 0;
  if (!text.empty() && text[0] == '$') {
    if (!ParseNumber(text.substr(1), 16, 255, value)) return std::nullopt;
    return static_cast<uint8_t>(value);
  }
  if (!ParseNumber(text, 10, 256, value) || value == 0) return std::nullopt;
  return static_cast<uint8_t>(value - 1);
}

}  // namespace

bool IsPlaylistPath(const std::string& path) {
  return path.size() > 4 && Lower(path.substr(path.size() - 4)) == ".m3u";
}

std::optional<int32_t> ParseM3uTime(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  int64_t millis = 0;
  if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
    std::string_view fraction = text.substr(dot + 1);
    text = text.substr(0, dot);
    if (fraction.empty() || fraction.size() > 3) return std::nullopt;
    int64_t value = 0;
    if (!ParseNumber(fraction, 10, 999, value)) return std::nullopt;
    // Missing digits are zeros on the right: .5 becomes 500 and .05 becomes 50.
    for (size_t i = fraction.size(); i < 3; ++i) value *= 10;
    millis = value;
  }
  int64_t seconds = 0;
  int parts = 0;
  // A further part makes those before it worth 60 times more: 1:02:03 runs 1, 62, 3723. Parts may
  // exceed 59, so 90:00 is 5400 seconds; an empty part, as in :30, fails in ParseNumber.
  while (true) {
    const size_t colon = text.find(':');
    const std::string_view part = text.substr(0, colon);
    int64_t value = 0;
    if (++parts > 3 || !ParseNumber(part, 10, 1'000'000, value)) return std::nullopt;
    seconds = seconds * 60 + value;
    if (colon == std::string_view::npos) break;
    text = text.substr(colon + 1);
  }
  const int64_t total = seconds * 1000 + millis;
  if (total > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(total);
}

std::vector<M3uEntry> ParseM3u(std::string_view text) {
  std::vector<M3uEntry> entries;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // Moves past the line before the checks below, since a continue there would otherwise loop on
    // the same line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A byte-order mark may open the file.
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (line.empty() || line[0] == '#') continue;
    const size_t mark = line.find("::");
    if (mark == std::string_view::npos) continue;
    const std::vector<std::string> fields = Fields(line.substr(mark + 2));
    if (Lower(std::string(Trim(fields[0]))) != "nsf" || fields.size() < 2) continue;
    const std::optional<uint8_t> track = ParseTrack(fields[1]);
    if (!track) continue;
    M3uEntry entry;
    // The name is cut from the line itself, not from Fields, so its backslashes survive for
    // ResolvePlaylistFile to turn into separators.
    entry.file = std::string(Trim(line.substr(0, mark)));
    entry.track = *track;
    // A short line reads as if its missing fields were empty, which leaves the times and loop
    // count unset.
    const auto field = [&fields](size_t i) {
      return i < fields.size() ? std::string_view(fields[i]) : std::string_view();
    };
    entry.title = DecodeText(Trim(field(2)));
    entry.timeMs = ParseM3uTime(field(3));
    entry.loop = std::string(Trim(field(4)));
    entry.fadeMs = ParseM3uTime(field(5));
    int64_t count = 0;
    if (ParseNumber(Trim(field(6)), 10, INT32_MAX, count)) {
      entry.loopCount = static_cast<int32_t>(count);
    }
    if (entry.file.empty()) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string ResolvePlaylistFile(const std::string& playlistPath, const std::string& file) {
  std::string name = file;
  std::replace(name.begin(), name.end(), '\\', '/');
  namespace fs = std::filesystem;
  const fs::path written(name);
  const fs::path path =
      written.is_absolute() ? written : fs::path(playlistPath).parent_path() / written;
  std::error_code error;
  if (fs::exists(path, error)) return path.string();
  // Collections made on systems that ignore letter case often miss it: each
  // part of the path that is missing as written is looked for in any case.
  fs::path found = path.root_path();
  for (const fs::path& part : path.relative_path()) {
    const fs::path next = found / part;
    // The parts . and .. are taken as they stand, since a directory_iterator does not list them.
    if (fs::exists(next, error) || part == "." || part == "..") {
      found = next;
      continue;
    }
    const std::string wanted = Lower(part.string());
    fs::path match;
    // A relative path starts with found empty; the search then needs . as its folder, while the
    // result gains no leading dot.
    const fs::path folder = found.empty() ? fs::path(".") : found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (Lower(it->path().filename().string()) == wanted) {
        match = it->path().filename();
        break;
      }
    }
    // One part without a match ends the search, and the whole path comes back as written, not half
    // corrected.
    if (match.empty()) return path.string();
    found /= match;
  }
  return found.string();
}

bool ReadM3uFile(const std::string& path, std::vector<M3uEntry>& entries, std::string& error) {
  FILE* file = OpenRegularFile(path.c_str(), FileMode::Read);
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
    // Reading stops at most one buffer past the limit; that overshoot is how the test after the
    // loop tells a larger file from one of exactly 4194304 bytes, which passes.
    if (static_cast<long>(text.size()) > kMaxPlaylistBytes) break;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = "read error";
    return false;
  }
  if (static_cast<long>(text.size()) > kMaxPlaylistBytes) {
    error = "it is too large for a playlist";
    return false;
  }
  // The caller's list is replaced only here, so a failed read leaves it as it was.
  entries = ParseM3u(text);
  return true;
}

}  // namespace brimtone
