/*
 * Plays the user's part for the code under test. What that code shows goes into a message log and
 * one text history per control; what it asks is answered from values the test set beforehand. One
 * mutex guards all of this, so calls may come from another thread while a test reads, and readers
 * get copies rather than references into the containers.
 */
#include "support/recording_host.h"

namespace brimtone::test {

RecordingHost::RecordingHost() { SetHost(this); }

// Leaves no host set instead of restoring an earlier one, so two of these must not overlap.
RecordingHost::~RecordingHost() { SetHost(nullptr); }

MessageAnswer RecordingHost::ShowMessage(const std::string& text, MessageButtons buttons) {
  std::lock_guard lock(mutex_);
  messages_.push_back({text, buttons});
  // An Ok-only message uses up no scripted answer: with Yes scripted, an Ok message followed by a
  // question still gives that question Yes.
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (answers_.empty()) return MessageAnswer::No;
  const MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void RecordingHost::SetControlText(int control, const std::string& text) {
  std::lock_guard lock(mutex_);
  texts_[control].push_back(text);
}

std::string RecordingHost::GetControlText(int control) {
  std::lock_guard lock(mutex_);
  auto it = texts_.find(control);
  // The newest text wins; a control never written reads as empty.
  return it == texts_.end() || it->second.empty() ? std::string() : it->second.back();
}

bool RecordingHost::IsChecked(int control) {
  std::lock_guard lock(mutex_);
  auto it = checked_.find(control);
  return it != checked_.end() && it->second;
}

int RecordingHost::GetComboSelection(int control) {
  std::lock_guard lock(mutex_);
  auto it = combo_.find(control);
  return it == combo_.end() ? 0 : it->second;
}

void RecordingHost::StopPlayback() {
  std::lock_guard lock(mutex_);
  ++stops_;
}

void RecordingHost::ScriptAnswers(std::vector<MessageAnswer> answers) {
  std::lock_guard lock(mutex_);
  // Replaces whatever is left of an earlier script, not appended to it.
  answers_.assign(answers.begin(), answers.end());
}

void RecordingHost::SetChecked(int control, bool checked) {
  std::lock_guard lock(mutex_);
  checked_[control] = checked;
}

void RecordingHost::SetComboSelection(int control, int index) {
  std::lock_guard lock(mutex_);
  combo_[control] = index;
}

std::vector<RecordingHost::Message> RecordingHost::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<std::string> RecordingHost::messageTexts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const auto& m : messages_) texts.push_back(m.text);
  return texts;
}

std::string RecordingHost::text(int control) const {
  std::lock_guard lock(mutex_);
  auto it = texts_.find(control);
  return it == texts_.end() || it->second.empty() ? std::string() : it->second.back();
}

std::vector<std::string> RecordingHost::textHistory(int control) const {
  std::lock_guard lock(mutex_);
  auto it = texts_.find(control);
  return it == texts_.end() ? std::vector<std::string>() : it->second;
}

int RecordingHost::stopCount() const {
  std::lock_guard lock(mutex_);
  return stops_;
}

void RecordingHost::Clear() {
  // Unused answers go too, so script new ones after this call. Checked states and combo selections
  // stay.
  std::lock_guard lock(mutex_);
  answers_.clear();
  messages_.clear();
  texts_.clear();
  stops_ = 0;
}

}  // namespace brimtone::test
