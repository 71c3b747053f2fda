#pragma once

#include <cstdint>
#include <cstdio>

namespace brimtone::render {

// A one-line bar redrawn in place; it draws only when its stream is a
// terminal and it is enabled.
class ProgressBar {
 public:
  ProgressBar(std::FILE* stream, uint64_t total, bool enabled);
  void Update(uint64_t done);
  // Completes the line so that later messages start on a fresh one; a later
  // Update draws the bar again below them.
  void Finish();

 private:
  std::FILE* stream_;
  uint64_t total_;
  bool enabled_;
  int shownPercent_ = -1;
};

}  // namespace brimtone::render
