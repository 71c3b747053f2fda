#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/prompter.h"

namespace brimtone::test {

// Answers message boxes and choosers from a script, so that no test blocks on
// a modal window, and records what was shown and offered.
class ScriptedPrompter final : public Prompter {
 public:
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  std::optional<std::string> ChooseNsfFile(QWidget* owner, const std::string& current,
                                           const std::string& folder) override;
  std::optional<std::string> ChooseLogFile(QWidget* owner, const std::string& current) override;

  // Answers of the next questions; No when the script has run out.
  void AnswerQuestions(std::vector<MessageAnswer> answers);
  // What the next chooser returns; nothing is a cancel, and so is an
  // unscripted chooser.
  void NextNsfChoice(std::optional<std::string> path);
  void NextLogChoice(std::optional<std::string> path);

  std::vector<std::string> messageTexts() const;
  std::vector<MessageButtons> messageButtons() const;
  std::vector<std::thread::id> messageThreads() const;
  std::vector<std::string> offeredNsfPaths() const;
  // The folder each NSF chooser was to open in when it offered no path.
  std::vector<std::string> offeredNsfFolders() const;
  std::vector<std::string> offeredLogPaths() const;
  void ClearMessages();

 private:
  mutable std::mutex mutex_;
  std::deque<MessageAnswer> answers_;
  std::deque<std::optional<std::string>> nsfChoices_, logChoices_;
  std::vector<std::string> texts_;
  std::vector<MessageButtons> buttons_;
  std::vector<std::thread::id> threads_;
  std::vector<std::string> offeredNsf_, offeredNsfFolders_, offeredLog_;
};

}  // namespace brimtone::test
