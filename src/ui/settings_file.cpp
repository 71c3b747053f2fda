#include "ui/settings_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "machine/host.h"
#include "machine/loader.h"
#include "player/frame_loop.h"
#include "player/play_thread.h"
#include "ui/path_limit.h"

namespace brimtone {

std::string settingsPath;

namespace {

namespace layout = settings_layout;

using SettingsImage = std::array<uint8_t, layout::kFileSize>;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

void PutLe32(SettingsImage& image, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32(const SettingsImage& image, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(image[offset + i]) << (8 * i);
  return value;
}

void PutPath(SettingsImage& image, std::size_t offset, const std::string& path) {
  std::memcpy(&image[offset], path.data(), std::min(path.size(), kMaxPathBytes));
}

// The bytes up to the first zero; the field's remaining bytes carry no meaning.
std::string GetPath(const SettingsImage& image, std::size_t offset) {
  const auto begin = image.begin() + static_cast<std::ptrdiff_t>(offset);
  return std::string(begin, std::find(begin, begin + layout::kPathField, 0));
}

// A path the buffers cannot hold is refused, so nothing loads or writes a
// file of a cut name.
std::string AcceptedPath(Host& host, const std::string& path) {
  if (PathFits(path)) return path;
  host.ShowMessage(PathTooLongMessage(path), MessageButtons::Ok);
  return {};
}

void CopyToBuffer(char (&buffer)[kPathCapacity], const std::string& path) {
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, path.data(), std::min(path.size(), kMaxPathBytes));
}

}  // namespace

void SaveSettings() {
  File file(std::fopen(settingsPath.c_str(), "wb"));
  if (!file) return;
  Host& host = CurrentHost();
  ReadTraceSettings(kSettingsNumberChars);

  SettingsImage image{};
  image[layout::kTraceEnabled] = traceSettings.traceEnabled.load();
  image[layout::kTraceOverwrite] = traceSettings.traceOverwrite.load();
  PutLe32(image, layout::kTraceFrom, traceSettings.traceFrom.load());
  PutLe32(image, layout::kTraceTo, traceSettings.traceTo.load());
  PutPath(image, layout::kNsfPath, host.GetControlText(control::kCurrentFile));
  PutPath(image, layout::kLogPath, host.GetControlText(control::kLogPath));
  std::fwrite(image.data(), 1, layout::kFileSize, file.get());
}

void LoadSettings(RememberedFile remembered) {
  SettingsImage image{};
  {
    File file(std::fopen(settingsPath.c_str(), "rb"));
    if (!file) return;
    // Fields past the end of a short file keep these defaults.
    image[layout::kTraceOverwrite] = 1;
    std::fread(image.data(), 1, layout::kFileSize, file.get());
  }

  const bool enabled = image[layout::kTraceEnabled] != 0;
  const bool overwrite = image[layout::kTraceOverwrite] != 0;
  traceSettings.traceEnabled.store(enabled ? 1 : 0);
  traceSettings.traceOverwrite.store(overwrite ? 1 : 0);
  traceSettings.traceFrom.store(GetLe32(image, layout::kTraceFrom));
  traceSettings.traceTo.store(GetLe32(image, layout::kTraceTo));

  Host& host = CurrentHost();
  const bool loadFile = remembered == RememberedFile::Load;
  const std::string nsf = loadFile ? AcceptedPath(host, GetPath(image, layout::kNsfPath)) : "";
  const std::string log = AcceptedPath(host, GetPath(image, layout::kLogPath));
  if (loadFile) CopyToBuffer(nsfPath, nsf);
  CopyToBuffer(traceSettings.logPath, log);

  host.SetControlText(control::kTraceFrom, std::to_string(traceSettings.traceFrom.load()));
  host.SetControlText(control::kTraceTo, std::to_string(traceSettings.traceTo.load()));
  host.SelectComboItem(control::kLogMode, overwrite ? 0 : 1);
  host.CheckControl(control::kTrace, enabled);
  if (loadFile) host.SetControlText(control::kCurrentFile, nsf);
  host.SetControlText(control::kLogPath, log);

  if (!nsf.empty()) LoadNsf();
}

}  // namespace brimtone
