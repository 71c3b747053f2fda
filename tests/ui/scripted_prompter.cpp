/*
 * Keeps queues of scripted replies beside vectors of what was asked, all under one mutex, so
 * prompts can come from one thread while the test reads from another. A prompt records its
 * arguments first and then takes the front of its queue, so replies are used in the order given.
 * The getters return copies made under the lock.
 */
#include "scripted_prompter.h"

namespace brimtone::test {
namespace {

// The caller holds mutex_. An empty queue and a scripted cancel give the same result.
std::optional<std::string> Take(std::deque<std::optional<std::string>>& choices) {
  if (choices.empty()) return std::nullopt;
  auto choice = choices.front();
  choices.pop_front();
  return choice;
}

}  // namespace

MessageAnswer ScriptedPrompter::ShowMessage(const std::string& text, MessageButtons buttons) {
  std::lock_guard lock(mutex_);
  texts_.push_back(text);
  buttons_.push_back(buttons);
  threads_.push_back(std::this_thread::get_id());
  // An Ok box uses up no answer: with {Yes} scripted, an Ok box and then a question return Ok and
  // Yes.
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (answers_.empty()) return MessageAnswer::No;
  const MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedPrompter::ChooseNsfFile(QWidget*, const std::string& current,
                                                           const std::string& folder) {
  std::lock_guard lock(mutex_);
  offeredNsf_.push_back(current);
  offeredNsfFolders_.push_back(folder);
  return Take(nsfChoices_);
}

std::optional<std::string> ScriptedPrompter::ChooseLogFile(QWidget*, const std::string& current) {
  std::lock_guard lock(mutex_);
  offeredLog_.push_back(current);
  return Take(logChoices_);
}

void ScriptedPrompter::AnswerQuestions(std::vector<MessageAnswer> answers) {
  std::lock_guard lock(mutex_);
  // Replaces answers not yet used, whereas the chooser scripts are appended to.
  answers_.assign(answers.begin(), answers.end());
}

void ScriptedPrompter::NextNsfChoice(std::optional<std::string> path) {
  std::lock_guard lock(mutex_);
  nsfChoices_.push_back(std::move(path));
}

void ScriptedPrompter::NextLogChoice(std::optional<std::string> path) {
  std::lock_guard lock(mutex_);
  logChoices_.push_back(std::move(path));
}

std::vector<std::string> ScriptedPrompter::messageTexts() const {
  std::lock_guard lock(mutex_);
  return texts_;
}

std::vector<MessageButtons> ScriptedPrompter::messageButtons() const {
  std::lock_guard lock(mutex_);
  return buttons_;
}

std::vector<std::thread::id> ScriptedPrompter::messageThreads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

std::vector<std::string> ScriptedPrompter::offeredNsfPaths() const {
  std::lock_guard lock(mutex_);
  return offeredNsf_;
}

std::vector<std::string> ScriptedPrompter::offeredNsfFolders() const {
  std::lock_guard lock(mutex_);
  return offeredNsfFolders_;
}

std::vector<std::string> ScriptedPrompter::offeredLogPaths() const {
  std::lock_guard lock(mutex_);
  return offeredLog_;
}

// Cleared together, so that one index still means one box in all three; scripted replies and
// offered paths stay.
void ScriptedPrompter::ClearMessages() {
  std::lock_guard lock(mutex_);
  texts_.clear();
  buttons_.clear();
  threads_.clear();
}

}  // namespace brimtone::test
