#pragma once

#include <string>

namespace brimtone {

// $XDG_CONFIG_HOME/brimtone, else $HOME/.config/brimtone; empty when neither
// names an absolute folder (a relative XDG_CONFIG_HOME is ignored).
std::string UserSettingsFolder(const char* xdgConfigHome, const char* home);

// Where Brimtone.dat lies: the current folder, or with userSettings the
// user's configuration folder, created when missing. A folder that cannot be
// found or made is reported on standard error; the settings are then not
// kept, as when the file cannot be written.
std::string SettingsFolder(bool userSettings);

}  // namespace brimtone
