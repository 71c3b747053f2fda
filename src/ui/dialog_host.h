#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "machine/host.h"

class QWidget;

namespace brimtone {

class Prompter;

// The core's Host on the dialog's controls. It lives on the dialog thread;
// calls from other threads are carried out there and wait for the result.
class DialogHost final : public QObject, public Host {
 public:
  using ControlLookup = std::function<QWidget*(int control)>;
  DialogHost(Prompter& prompter, ControlLookup lookup);

  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  void SetControlText(int control, const std::string& text) override;
  std::string GetControlText(int control) override;
  bool IsChecked(int control) override;
  int GetComboSelection(int control) override;
  void CheckControl(int control, bool checked) override;
  void SelectComboItem(int control, int index) override;
  void StopPlayback() override;
  void ProcessPendingRequests() override;

 private:
  template <typename Operation>
  auto OnDialogThread(Operation operation) -> decltype(operation());

  Prompter& prompter_;
  ControlLookup lookup_;
};

}  // namespace brimtone
