#pragma once

#include <cstring>
#include <string>

// Skips the current test while a core source it needs is still a placeholder.
// BRIMTONE_PENDING_PARTS lists them as "|machine/loader|cpu/cpu|".
#define BRIMTONE_SKIP_IF_PENDING(part)                                                           \
  if (std::strstr(BRIMTONE_PENDING_PARTS, (std::string("|") + (part) + "|").c_str()) != nullptr) \
  GTEST_SKIP() << "not built yet: src/" << (part) << ".cpp is a placeholder"
