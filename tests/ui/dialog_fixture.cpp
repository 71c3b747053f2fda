/*
 * Gives each dialog test a clean program state, a temporary folder and a way to work the controls
 * by id. SetUp resets the process-wide state before a test opens its dialog, because the dialog
 * reads the settings path when it is built. The helpers look a control up in the open dialog, so
 * OpenDialog must come before them.
 */
#include "dialog_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <utility>

#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "player/play_thread.h"
#include "support/test_paths.h"
#include "ui/settings_file.h"

namespace brimtone::test {

// The state is shared by the whole process, so values left by one test would reach the next.
void ResetProgramState(const std::string& settingsDir) {
  // Playback stops first, so that no play thread is running while the state it uses is cleared.
  StopPlayback();
  machine.loaded = false;
  machine.currentTrack.store(0);
  std::memset(&machine.header, 0, sizeof machine.header);
  std::memset(nsfPath, 0, sizeof nsfPath);
  traceSettings.traceEnabled.store(0);
  traceSettings.traceOverwrite.store(1);
  traceSettings.traceFrom.store(0);
  traceSettings.traceTo.store(0);
  std::memset(traceSettings.logPath, 0, sizeof traceSettings.logPath);
  settingsPath = settingsDir + "/Brimtone.dat";
}

void DialogTest::SetUp() {
  dir_ = MakeTempDir();
  ASSERT_FALSE(dir_.empty());
  ResetProgramState(dir_);
  settingsFile_ = settingsPath;
}

// The dialog goes before its folder. dir_ is empty if SetUp could not create one, and then there
// is nothing to remove.
void DialogTest::TearDown() {
  dialog_.reset();
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

MainDialog& DialogTest::OpenDialog(DialogStart start) {
  // If a dialog is already open, it is destroyed only after the new one has been built.
  dialog_ = std::make_unique<MainDialog>(prompter_, std::move(start));
  dialog_->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  return *dialog_;
}

// Tries each kind of control in turn. An unknown kind or a missing control fails the test and
// gives an empty text.
std::string DialogTest::text(int id) const {
  QWidget* widget = dialog_->control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  ADD_FAILURE() << "no text control " << id;
  return {};
}

void DialogTest::setText(int id, const std::string& text) {
  auto* edit = qobject_cast<QLineEdit*>(dialog_->control(id));
  // This ends only the helper; the calling test goes on.
  ASSERT_NE(edit, nullptr) << id;
  edit->setText(QString::fromStdString(text));
}

// A control that is no check box reads as unchecked.
bool DialogTest::checked(int id) const {
  auto* box = qobject_cast<QCheckBox*>(dialog_->control(id));
  return box && box->isChecked();
}

int DialogTest::comboIndex(int id) const {
  auto* combo = qobject_cast<QComboBox*>(dialog_->control(id));
  // Qt uses -1 for a combo box with no selection, so -2 marks a control that is not a combo box.
  return combo ? combo->currentIndex() : -2;
}

void DialogTest::click(int id) {
  QWidget* widget = dialog_->control(id);
  ASSERT_NE(widget, nullptr) << id;
  QTest::mouseClick(widget, Qt::LeftButton);
}

}  // namespace brimtone::test
