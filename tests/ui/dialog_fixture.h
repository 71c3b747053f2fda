#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scripted_prompter.h"
#include "ui/main_dialog.h"

namespace brimtone::test {

// Puts the process-wide machine, paths and trace options back to their
// start-up state, with the settings file in a fresh folder.
void ResetProgramState(const std::string& settingsDir);

// A main dialog on scripted message boxes and choosers, with its settings
// file in a temporary folder.
class DialogTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the dialog, which reads the settings file if there is one.
  MainDialog& OpenDialog(DialogStart start = {});
  void CloseDialog() { dialog_.reset(); }

  std::string text(int id) const;
  void setText(int id, const std::string& text);
  bool checked(int id) const;
  int comboIndex(int id) const;
  void click(int id);

  std::string dir_;
  std::string settingsFile_;
  ScriptedPrompter prompter_;
  std::unique_ptr<MainDialog> dialog_;
};

}  // namespace brimtone::test
