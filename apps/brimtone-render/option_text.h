#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

// What the option checks share: reading numbers whole and quoting values.
namespace brimtone::render {

// Plain decimal digits only: no sign, no octal or hex prefixes, no blanks.
inline bool ParseDecimal(const std::string& text, uint64_t max, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (result > (max - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

// The whole text as a finite number.
inline bool ParseFinite(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace brimtone::render
