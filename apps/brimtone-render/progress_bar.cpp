/*
 * Shows a render's progress on one line of a terminal. The constructor settles once whether
 * anything is drawn and how wide the line may be. Update turns the units done into percentages and
 * prints the text that ProgressLine lays out, starting with a carriage return so that it covers
 * the line before. The open_ flag records that the cursor still stands on such a line, so that
 * Finish ends it once and otherwise does nothing.
 */
#include "progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace brimtone::render {
namespace {

constexpr int kBarWidth = 40;
constexpr int kNarrowestBar = 10;
constexpr int kDefaultColumns = 80;

// The terminal's width, else COLUMNS, else the usual 80.
int TerminalColumns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    const long value = std::strtol(columns, &end, 10);
    if (end != columns && *end == '\0' && value > 0 && value < 10000) {
      return static_cast<int>(value);
    }
  }
  return kDefaultColumns;
}

std::string Percent(int percent) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d%%", percent);
  return text;
}

}  // namespace

std::string ProgressLine(const std::string& label, int percent, int jobPercent, int columns) {
  // The last column stays free: writing into it wraps on some terminals.
  const auto width = static_cast<size_t>(std::max(columns - 1, 1));
  std::string tail = Percent(percent);
  if (jobPercent >= 0) tail += "  all " + Percent(jobPercent);
  const std::string head = label.empty() ? "" : label + " ";
  // The 3 covers the two brackets and the space after them. With 80 columns, no label and " 50%"
  // as the tail, room is 79 - 0 - 4 - 3 = 72, so the bar takes its full 40 cells and 20 of them
  // are filled.
  const int room = static_cast<int>(width) - static_cast<int>(head.size() + tail.size()) - 3;
  std::string line;
  if (room >= kNarrowestBar) {
    const int filled = percent * std::min(room, kBarWidth) / 100;
    line = head + "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(std::min(room, kBarWidth) - filled), '.') + "] " + tail;
  } else {
    line = tail;
    if (!label.empty() && width > tail.size() + 1) {
      line = label.substr(0, width - tail.size() - 1) + " " + tail;
    }
  }
  line.resize(width, ' ');
  return line;
}

ProgressBar::ProgressBar(std::FILE* stream, uint64_t total, bool enabled)
    : stream_(stream), total_(total), enabled_(enabled && total > 0 && isatty(fileno(stream))) {
  if (enabled_) columns_ = TerminalColumns(fileno(stream));
}

void ProgressBar::SetJob(std::string label, uint64_t before, uint64_t jobTotal, bool lineOpen) {
  label_ = std::move(label);
  open_ = enabled_ && lineOpen;
  jobBefore_ = before;
  jobTotal_ = jobTotal;
}

void ProgressBar::Update(uint64_t done) {
  if (!enabled_) return;
  const auto percent = static_cast<int>(done * 100 / total_);
  const int jobPercent =
      jobTotal_ > 0 ? static_cast<int>((jobBefore_ + done) * 100 / jobTotal_) : -1;
  // Percentages are whole numbers, so most calls in a long render end here without touching the
  // terminal.
  if (percent == shownPercent_ && jobPercent == shownJobPercent_) return;
  shownPercent_ = percent;
  shownJobPercent_ = jobPercent;
  const std::string line = ProgressLine(label_, percent, jobPercent, columns_);
  std::fprintf(stream_, "\r%s", line.c_str());
  open_ = true;
  std::fflush(stream_);
}

void ProgressBar::Finish() {
  if (!open_) return;
  std::fputc('\n', stream_);
  open_ = false;
  // Forgetting the percentage makes the next Update draw again even when it has not changed.
  shownPercent_ = -1;
}

void ProgressBar::EndRender() {
  if (jobTotal_ == 0) Finish();
}

}  // namespace brimtone::render
