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
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "player/play_thread.h"
#include "ui/file_replace.h"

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

// A path the field cannot hold whole is not saved: a cut path names another
// file. One of exactly 260 bytes fills the field and needs no zero.
void PutPath(SettingsImage& image, std::size_t offset, const std::string& path) {
  if (path.size() > layout::kPathField) return;
  std::memcpy(&image[offset], path.data(), path.size());
}

// The bytes up to the first zero, or all 260 when there is none; the field's
// remaining bytes carry no meaning.
std::string GetPath(const SettingsImage& image, std::size_t offset) {
  const auto begin = image.begin() + static_cast<std::ptrdiff_t>(offset);
  return std::string(begin, std::find(begin, begin + layout::kPathField, 0));
}

void CopyToBuffer(char (&buffer)[kPathBufferBytes], const std::string& path) {
  static_assert(kPathBufferBytes > layout::kPathField);
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, path.data(), std::min(path.size(), layout::kPathField));
}

}  // namespace

void SaveSettings() {
  Host& host = CurrentHost();
  ReadTraceSettings(kSettingsNumberChars);

  SettingsImage image{};
  image[layout::kTraceEnabled] = traceSettings.traceEnabled.load();
  image[layout::kTraceOverwrite] = traceSettings.traceOverwrite.load();
  PutLe32(image, layout::kTraceFrom, traceSettings.traceFrom.load());
  PutLe32(image, layout::kTraceTo, traceSettings.traceTo.load());
  // The loaded file's own bytes: the field shows them as text, which need not
  // convert back to the same bytes.
  if (machine.loaded)
    PutPath(image, layout::kNsfPath, std::string(nsfPath, strnlen(nsfPath, sizeof nsfPath)));
  PutPath(image, layout::kLogPath, host.GetControlText(control::kLogPath));
  ReplaceFile(settingsPath, image);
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
  const std::string nsf = loadFile ? GetPath(image, layout::kNsfPath) : "";
  const std::string log = GetPath(image, layout::kLogPath);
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
