/*
 * Stands in for the player's window: it registers itself as the core's host while it lives, prints
 * what the core reports and supplies the log path. A log failure is also remembered in a flag,
 * which RenderTrack polls after each frame to stop.
 */
#include "terminal_host.h"

#include <cstring>
#include <utility>

#include "cpu/trace.h"
#include "player/frame_loop.h"

namespace brimtone::render {

// Blank lines vanish: there the search for a non-space runs past the line's end, so first < last
// fails. "Cannot open \n\n log" gives "Cannot open log".
std::string OneLine(const std::string& text) {
  std::string line;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const size_t first = text.find_first_not_of(' ', start);
    size_t last = end;
    while (last > start && text[last - 1] == ' ') --last;
    if (first != std::string::npos && first < last) {
      if (!line.empty()) line += ' ';
      line.append(text, first, last - first);
    }
    start = end + 1;
  }
  return line;
}

// logPath is copied before it is moved from because logPath_ is declared before logFile_; keep
// that order.
TerminalHost::TerminalHost(std::FILE* err, bool answerYes, std::string logPath)
    : err_(err), answerYes_(answerYes), logPath_(logPath), logFile_(std::move(logPath)) {
  SetHost(this);
}

TerminalHost::~TerminalHost() { SetHost(nullptr); }

MessageAnswer TerminalHost::ShowMessage(const std::string& text, MessageButtons buttons) {
  std::string line = OneLine(text);
  MessageAnswer answer = MessageAnswer::Ok;
  if (buttons == MessageButtons::YesNoCancel) {
    answer = answerYes_ ? MessageAnswer::Yes : MessageAnswer::No;
    line += answerYes_ ? " Yes (--yes)" : " No (--yes answers Yes)";
  }
  // Compares the raw text, since OneLine may have changed the line.
  if (text == kLogOpenFailureMessage || text == kLogWriteFailureMessage) {
    logFailed_ = true;
    line += ": " + logPath_;
    // The reason, as for the audio; the message itself stays as the player shows it.
    if (text == kLogWriteFailureMessage && TraceWriteError() != 0) {
      line += std::string(" (") + std::strerror(TraceWriteError()) + ")";
    }
  }
  if (beforeMessage_) beforeMessage_();
  std::fprintf(err_, "brimtone-render: %s\n", line.c_str());
  ++messageCount_;
  return answer;
}

std::string TerminalHost::GetControlText(int control) {
  return control == control::kLogPath ? logFile_ : std::string();
}

}  // namespace brimtone::render
