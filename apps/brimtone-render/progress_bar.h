#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace brimtone::render {

// A one-line bar redrawn in place; it draws only when its stream is a
// terminal and it is enabled.
class ProgressBar {
 public:
  ProgressBar(std::FILE* stream, uint64_t total, bool enabled);
  void Update(uint64_t done);
  // One part of a larger job: the bar then carries the part's label and
  // also shows the whole job, of which `before` units were done earlier.
  void SetJob(std::string label, uint64_t before, uint64_t jobTotal);
  // Completes the line so that later messages start on a fresh one; a later
  // Update draws the bar again below them.
  void Finish();

 private:
  std::FILE* stream_;
  uint64_t total_;
  bool enabled_;
  int shownPercent_ = -1;
  int shownJobPercent_ = -1;
  std::string label_;
  uint64_t jobBefore_ = 0;
  uint64_t jobTotal_ = 0;
};

}  // namespace brimtone::render
