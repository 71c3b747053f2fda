#pragma once

#include <optional>
#include <string>

#include "machine/host.h"

class QWidget;

namespace brimtone {

// The dialog's modal questions: message boxes and the two file choosers.
// The program shows Qt's; tests script the answers.
class Prompter {
 public:
  virtual ~Prompter() = default;
  // A message box with the caption "Brimtone" and no owner window.
  virtual MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) = 0;
  // The chosen path as bytes, or nothing when the user cancels. `current` is
  // offered first, in its own folder; the NSF chooser otherwise opens in
  // `folder`, if one is given.
  virtual std::optional<std::string> ChooseNsfFile(QWidget* owner, const std::string& current,
                                                   const std::string& folder) = 0;
  virtual std::optional<std::string> ChooseLogFile(QWidget* owner, const std::string& current) = 0;
};

class QtPrompter final : public Prompter {
 public:
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  std::optional<std::string> ChooseNsfFile(QWidget* owner, const std::string& current,
                                           const std::string& folder) override;
  std::optional<std::string> ChooseLogFile(QWidget* owner, const std::string& current) override;
};

}  // namespace brimtone
