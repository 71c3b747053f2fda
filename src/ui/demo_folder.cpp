/*
 * Follows the /proc link to the running program, joins the relative path compiled in, and returns
 * that folder if it exists, otherwise an empty string.
 */
#include "ui/demo_folder.h"

#include <filesystem>
#include <system_error>

namespace brimtone {

std::string DemoFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder =
      (program.parent_path() / BRIMTONE_DEMO_FROM_BINARY).lexically_normal();
  return std::filesystem::is_directory(folder, error) ? folder.string() : std::string();
}

}  // namespace brimtone
