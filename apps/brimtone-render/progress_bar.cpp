#include "progress_bar.h"

#include <unistd.h>

namespace brimtone::render {
namespace {

constexpr int kWidth = 40;

}  // namespace

ProgressBar::ProgressBar(std::FILE* stream, uint64_t total, bool enabled)
    : stream_(stream), total_(total), enabled_(enabled && total > 0 && isatty(fileno(stream))) {}

void ProgressBar::Update(uint64_t done) {
  if (!enabled_) return;
  const auto percent = static_cast<int>(done * 100 / total_);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  char bar[kWidth + 1];
  const int filled = percent * kWidth / 100;
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  std::fprintf(stream_, "\r[%s] %3d%%", bar, percent);
  std::fflush(stream_);
}

void ProgressBar::Finish() {
  if (!enabled_ || shownPercent_ < 0) return;
  std::fputc('\n', stream_);
  shownPercent_ = -1;
}

}  // namespace brimtone::render
