/*
 * Builds the refusal message, with the limit before the full path.
 */
#include "ui/path_limit.h"

namespace brimtone {

std::string PathTooLongMessage(const std::string& path) {
  return "Error:\nThe path is too long (more than " + std::to_string(kMaxPathBytes) + " bytes):\n" +
         path;
}

}  // namespace brimtone
