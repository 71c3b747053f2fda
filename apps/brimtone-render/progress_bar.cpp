/*
 * Draws render progress as one terminal line, returning to its start with \r for each redraw.
 * Update redraws when a shown percentage changes, and Finish ends the line and forgets what was
 * shown.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <utility>

namespace brimtone::render {
namespace {

constexpr int kWidth = 40;

}  // namespace

// A total of 0 disables the bar, which also keeps Update from dividing by zero.
ProgressBar::ProgressBar(std::FILE* stream, uint64_t total, bool enabled)
    : stream_(stream), total_(total), enabled_(enabled && total > 0 && isatty(fileno(stream))) {}

void ProgressBar::SetJob(std::string label, uint64_t before, uint64_t jobTotal) {
  label_ = std::move(label);
  jobBefore_ = before;
  jobTotal_ = jobTotal;
}

void ProgressBar::Update(uint64_t done) {
  if (!enabled_) return;
  const auto percent = static_cast<int>(done * 100 / total_);
  // With 300 units before this part, 50 done and 1000 in the job, this is 35; without a job it
  // stays -1.
  const int jobPercent =
      jobTotal_ > 0 ? static_cast<int>((jobBefore_ + done) * 100 / jobTotal_) : -1;
  if (percent == shownPercent_ && jobPercent == shownJobPercent_) return;
  shownPercent_ = percent;
  shownJobPercent_ = jobPercent;
  char bar[kWidth + 1];
  const int filled = percent * kWidth / 100;
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  if (label_.empty()) {
    std::fprintf(stream_, "\r[%s] %3d%%", bar, percent);
  } else {
    std::fprintf(stream_, "\r%s [%s] %3d%%  all %3d%%", label_.c_str(), bar, percent, jobPercent);
  }
  std::fflush(stream_);
}

void ProgressBar::Finish() {
  if (!enabled_ || shownPercent_ < 0) return;
  std::fputc('\n', stream_);
  shownPercent_ = -1;
}

}  // namespace brimtone::render
