#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "machine/host.h"

namespace brimtone::render {

// Answers the core on the terminal: messages go to standard error as one line
// each, the version question is answered by --yes, and the log path field
// holds the --trace path (or the file that stands in for it while the render
// runs). A message about the log names the --trace path.
class TerminalHost final : public Host {
 public:
  TerminalHost(std::FILE* err, bool answerYes, std::string logPath);
  ~TerminalHost() override;

  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  void SetControlText(int, const std::string&) override {}
  std::string GetControlText(int control) override;
  bool IsChecked(int) override { return false; }
  int GetComboSelection(int) override { return 0; }
  void StopPlayback() override {}

  // The file the log path field gives the core; the --trace path until set.
  void SetLogFile(std::string path) { logFile_ = std::move(path); }

  // Called before a message is printed, so that a progress line can end.
  void SetBeforeMessage(std::function<void()> beforeMessage) {
    beforeMessage_ = std::move(beforeMessage);
  }

  // The log could not be opened or written.
  bool logFailed() const { return logFailed_; }
  int messageCount() const { return messageCount_; }

 private:
  std::FILE* err_;
  bool answerYes_;
  std::string logPath_;
  std::string logFile_;
  std::function<void()> beforeMessage_;
  bool logFailed_ = false;
  int messageCount_ = 0;
};

// The message's lines joined into one, each line trimmed.
std::string OneLine(const std::string& text);

}  // namespace brimtone::render
