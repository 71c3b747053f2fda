/*
 * Picks the directory for the settings, either the current one or a per-user one built from two
 * environment variables, and always gives back a non-empty path, even after a failure it has
 * reported.
 */
#include "ui/settings_location.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace brimtone {
namespace {

std::string CurrentFolder() {
  std::error_code error;
  // The error_code overload does not throw; when the current folder cannot be determined, "."
  // stands in for it.
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string(".") : folder.string();
}

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

// Missing folders are made private to the user, as configuration folders are.
bool MakeFolders(const std::string& folder) {
  // For /home/u/.config the parts are /home, /home/u and the whole path. The search starts at 1
  // because the part before the leading slash would be empty.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  std::error_code error;
  // EEXIST also covers a plain file of that name, so the result is checked; errno is set by hand
  // because the caller prints it.
  if (std::filesystem::is_directory(folder, error)) return true;
  errno = ENOTDIR;
  return false;
}

}  // namespace

std::string UserSettingsFolder(const char* xdgConfigHome, const char* home) {
  if (IsAbsolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/brimtone";
  if (IsAbsolute(home)) return std::string(home) + "/.config/brimtone";
  return {};
}

std::string SettingsFolder(bool userSettings) {
  if (!userSettings) return CurrentFolder();
  const std::string folder =
      UserSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (folder.empty()) {
    std::fprintf(stderr,
                 "brimtone: neither XDG_CONFIG_HOME nor HOME names a folder; the settings stay "
                 "in the current folder\n");
    return CurrentFolder();
  }
  if (!MakeFolders(folder)) {
    std::fprintf(stderr, "brimtone: cannot create the settings folder %s: %s\n", folder.c_str(),
                 std::strerror(errno));
  }
  return folder;
}

}  // namespace brimtone
