/*
 * Finds the data folder from the running program's path and the demos in its brimtone subfolder; a
 * folder that is missing gives an empty string.
 */
#include "ui/installed_data.h"

#include <filesystem>
#include <system_error>

namespace brimtone {
namespace {

std::string ExistingFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // On an error is_directory returns false, so a folder that cannot be examined counts as missing.
  return std::filesystem::is_directory(folder, error) ? folder.string() : std::string();
}

}  // namespace

std::string InstalledDataFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return ExistingFolder((program.parent_path() / BRIMTONE_DATA_FROM_BINARY).lexically_normal());
}

std::string DemoFolder() {
  const std::string data = InstalledDataFolder();
  return data.empty() ? std::string() : ExistingFolder(std::filesystem::path(data) / "brimtone");
}

}  // namespace brimtone
