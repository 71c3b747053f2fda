#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "machine/host.h"

namespace brimtone::test {

// A host for tests: records every message and field text, answers questions
// from a script, and installs itself for its lifetime.
class RecordingHost : public Host {
 public:
  struct Message {
    std::string text;
    MessageButtons buttons;
  };

  RecordingHost();
  ~RecordingHost() override;

  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  void SetControlText(int control, const std::string& text) override;
  std::string GetControlText(int control) override;
  bool IsChecked(int control) override;
  int GetComboSelection(int control) override;
  void StopPlayback() override;

  // Answers for the next Yes/No/Cancel questions, in order; when the script
  // is empty the answer is No.
  void ScriptAnswers(std::vector<MessageAnswer> answers);
  void SetChecked(int control, bool checked);
  void SetComboSelection(int control, int index);

  std::vector<Message> messages() const;
  std::vector<std::string> messageTexts() const;
  std::string text(int control) const;  // current text of a field
  std::vector<std::string> textHistory(int control) const;
  int stopCount() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<MessageAnswer> answers_;
  std::vector<Message> messages_;
  std::map<int, std::vector<std::string>> texts_;
  std::map<int, bool> checked_;
  std::map<int, int> combo_;
  int stops_ = 0;
};

}  // namespace brimtone::test
