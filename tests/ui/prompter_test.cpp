// Qt's message boxes and choosers, driven from a timer while they run modally.
#include "ui/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "nsf_image.h"
#include "support/test_paths.h"

namespace brimtone {
namespace {

// Runs `act` on the next modal window of type Window once it is shown.
template <typename Window>
void WhenModalShows(std::function<void(Window*)> act) {
  // Must be called before the modal call, which blocks its caller: the timer then fires from the
  // window's own event loop. It lives on the heap because it has to outlast this function, and it
  // deletes itself once it has acted.
  auto* timer = new QTimer;
  timer->setInterval(5);
  // Both captures are copies, since the parameter and the local pointer are gone by the first
  // timeout.
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    // The cast gives null when no modal window is up or when it is of another type; the timer then
    // simply tries again 5 ms later.
    auto* modal = qobject_cast<Window*>(QApplication::activeModalWidget());
    if (modal && modal->isVisible()) {
      // Stopped before `act` runs, because `act` may enter another event loop, where a running
      // timer would fire again and act twice. deleteLater() is used because the timer is still
      // emitting its signal here.
      timer->stop();
      timer->deleteLater();
      act(modal);
    }
  });
  timer->start();
}

TEST(QtPrompter, MessageBoxesHaveTheCaptionTheButtonsAndNoOwner) {
  struct Case {
    MessageButtons buttons;
    std::function<void(QMessageBox*)> answer;
    MessageAnswer expected;
  };
  // Makes an answer that presses the given standard button of whichever box is shown.
  const auto click = [](QMessageBox::StandardButton b) {
    return [b](QMessageBox* box) { box->button(b)->click(); };
  };
  // The last case closes the box without pressing a button, which has to count as Cancel.
  const Case cases[] = {
      {MessageButtons::Ok, click(QMessageBox::Ok), MessageAnswer::Ok},
      {MessageButtons::YesNoCancel, click(QMessageBox::Yes), MessageAnswer::Yes},
      {MessageButtons::YesNoCancel, click(QMessageBox::No), MessageAnswer::No},
      {MessageButtons::YesNoCancel, click(QMessageBox::Cancel), MessageAnswer::Cancel},
      {MessageButtons::YesNoCancel, [](QMessageBox* box) { box->close(); }, MessageAnswer::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.expected));
    const bool question = c.buttons == MessageButtons::YesNoCancel;
    // Capturing by reference is sound here because ShowMessage returns only after the box is
    // answered, within the same pass of the loop.
    WhenModalShows<QMessageBox>([&](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle().toStdString(), "Brimtone");
      EXPECT_EQ(box->text().toStdString(), "Warning:\nLine two");
      EXPECT_EQ(box->parentWidget(), nullptr);
      EXPECT_EQ(
          box->standardButtons(),
          question ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Ok);
      c.answer(box);
    });
    QtPrompter prompter;
    EXPECT_EQ(prompter.ShowMessage("Warning:\nLine two", c.buttons), c.expected);
  }
}

TEST(QtPrompter, ChoosersOfferTheFiltersTheOptionsAndThePresentPath) {
  const std::string dir = test::MakeTempDir();
  const std::string present = test::WriteBytes(dir + "/present.nsf", "x");
  const std::string chosen = test::WriteBytes(dir + "/chosen.txt", "x");
  QWidget owner;
  QtPrompter prompter;
  // Shared with the action of the inner timer, which would still hold it after the test body ends
  // if no question ever came up.
  auto askedToOverwrite = std::make_shared<bool>(false);

  WhenModalShows<QFileDialog>([&](QFileDialog* chooser) {
    EXPECT_EQ(chooser->parentWidget(), &owner);
    EXPECT_EQ(chooser->nameFilters(),
              (QStringList{"NSF Files (*.nsf *.nsfe *.m3u)", "NSF (*.nsf)", "NSFe (*.nsfe)",
                           "M3U Playlists (*.m3u)", "All Files (*)"}));
    EXPECT_EQ(chooser->selectedNameFilter(), "NSF Files (*.nsf *.nsfe *.m3u)");
    EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
    // The path on offer is already selected, and it takes precedence over the folder "/" passed
    // along with it.
    EXPECT_EQ(chooser->selectedFiles(), QStringList{QString::fromStdString(present)});
    chooser->reject();
  });
  // A rejected chooser gives nullopt, not an empty path.
  EXPECT_EQ(prompter.ChooseNsfFile(&owner, present, "/"), std::nullopt);

  // With no path to offer it opens in the folder it is given.
  const std::string folder = test::MakeTempDir();
  WhenModalShows<QFileDialog>([&](QFileDialog* chooser) {
    EXPECT_EQ(chooser->directory().absolutePath(), QString::fromStdString(folder));
    chooser->reject();
  });
  EXPECT_EQ(prompter.ChooseNsfFile(&owner, "", folder), std::nullopt);
  std::filesystem::remove_all(folder);

  WhenModalShows<QFileDialog>([&](QFileDialog* chooser) {
    EXPECT_EQ(chooser->nameFilters(), (QStringList{"Text Files (*.txt)", "All Files (*)"}));
    EXPECT_EQ(chooser->selectedNameFilter(), "Text Files (*.txt)");
    EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
    // The chooser has to keep its own overwrite question, which the rest of this step answers.
    EXPECT_FALSE(chooser->testOption(QFileDialog::DontConfirmOverwrite));
    // With no default suffix, a name typed without an extension stays as typed.
    EXPECT_TRUE(chooser->defaultSuffix().isEmpty());
    // Typed as a user would: selectFile() leaves the name field alone once
    // that field has the focus, which it takes at a moment of its own.
    auto* nameField = chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr);
    nameField->setText(QString::fromStdString(chosen));
    // Asked before the existing file is overwritten; the answer is yes.
    WhenModalShows<QMessageBox>([askedToOverwrite](QMessageBox* box) {
      *askedToOverwrite = true;
      box->button(QMessageBox::Yes)->click();
    });
    // Called by name because accept() is protected in QFileDialog. Queued, it runs after this
    // action has returned, and the timer for the overwrite question is already waiting when
    // accept() blocks on that box.
    QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
  });
  EXPECT_EQ(prompter.ChooseLogFile(&owner, ""), chosen);
  // The returned path would be the same without the question, so the question is checked on its
  // own.
  EXPECT_TRUE(*askedToOverwrite);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brimtone
