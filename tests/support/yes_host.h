#pragma once

#include <string>

#include "machine/host.h"

namespace brimtone::test {

// A host for headless drivers of the frame loop: it shows nothing, answers
// Yes to the version question (so odd versions are played too) and gives
// logPath as the trace log's path. Header-only, so that programs without the
// test framework can use it.
class YesHost final : public Host {
 public:
  MessageAnswer ShowMessage(const std::string&, MessageButtons buttons) override {
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
  }
  void SetControlText(int, const std::string&) override {}
  std::string GetControlText(int control) override {
    return control == control::kLogPath ? logPath : std::string();
  }
  bool IsChecked(int) override { return false; }
  int GetComboSelection(int) override { return 0; }
  void StopPlayback() override {}

  std::string logPath;
};

}  // namespace brimtone::test
