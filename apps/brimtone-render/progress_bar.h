#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace brimtone::render {

// A one-line bar redrawn in place, fitted to the terminal's width; it draws
// only when its stream is a terminal and it is enabled.
class ProgressBar {
 public:
  ProgressBar(std::FILE* stream, uint64_t total, bool enabled);
  void Update(uint64_t done);
  // One part of a larger job: the bar then carries the part's label and
  // also shows the whole job, of which `before` units were done earlier.
  // The line stays open at the part's end, for the next part to redraw;
  // `lineOpen` says an earlier part left it so.
  void SetJob(std::string label, uint64_t before, uint64_t jobTotal, bool lineOpen);
  // Completes the line so that later messages start on a fresh one; a later
  // Update draws the bar again below them.
  void Finish();
  // The render is over: a bar of its own completes its line, a job's part
  // leaves it to the next part.
  void EndRender();
  // The bar's line is drawn and not yet completed.
  bool lineOpen() const { return open_; }

 private:
  std::FILE* stream_;
  uint64_t total_;
  bool enabled_;
  int columns_ = 80;
  bool open_ = false;
  int shownPercent_ = -1;
  int shownJobPercent_ = -1;
  std::string label_;
  uint64_t jobBefore_ = 0;
  uint64_t jobTotal_ = 0;
};

// The bar's text for a terminal of `columns`: the bar shrinks, then goes,
// then the label is cut, so that the line never wraps; it is padded to its
// full width to cover a longer line drawn before it.
std::string ProgressLine(const std::string& label, int percent, int jobPercent, int columns);

}  // namespace brimtone::render
