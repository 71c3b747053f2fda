#pragma once

#include <cstddef>
#include <string>

namespace brimtone {

// "Brimtone.dat" in the directory the program started in.
extern std::string settingsPath;

// Layout of the settings file; numbers are little-endian.
namespace settings_layout {
constexpr std::size_t kTraceEnabled = 0;
constexpr std::size_t kTraceOverwrite = 1;
constexpr std::size_t kTraceFrom = 2;
constexpr std::size_t kTraceTo = 6;
constexpr std::size_t kNsfPath = 10;
constexpr std::size_t kLogPath = 270;
constexpr std::size_t kPathField = 260;
constexpr std::size_t kFileSize = 530;
}  // namespace settings_layout

// Digits of a range field that the settings keep; Play reads fewer.
constexpr std::size_t kSettingsNumberChars = 18;

// Writes the dialog's trace options and paths to settingsPath, replacing the
// file whole; when that fails the old file stays as it was, silently.
void SaveSettings();
enum class RememberedFile { Load, Skip };
// Shows the remembered options and loads the remembered file, if any; keeps
// the dialog as it is when there is no settings file. Skip leaves the
// remembered file alone, for a start-up that names another one.
void LoadSettings(RememberedFile remembered = RememberedFile::Load);

}  // namespace brimtone
