/*
 * Checks that the dialog's host serves requests from another thread and keeps texts intact. A
 * worker thread calls the host while the test thread, which owns the dialog, answers through
 * ProcessPendingRequests alone. The tests also show that this call leaves ordinary events, such as
 * clicks, waiting for the event loop.
 */
#include "ui/dialog_host.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "dialog_fixture.h"
#include "machine/host.h"

namespace brimtone {
namespace {

using DialogHostThreads = test::DialogTest;

// Serves the host's requests the way StopPlayback does while it waits: no
// event loop, only ProcessPendingRequests. Gives up after five seconds.
bool ServeUntil(const std::atomic<bool>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    CurrentHost().ProcessPendingRequests();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // done is tested again because the worker may finish just as the time runs out.
  if (done) return true;
  // Unblock the worker so that the test can end.
  while (!done) QCoreApplication::processEvents();
  return false;
}

TEST_F(DialogHostThreads, RequestsFromAnotherThreadAreServedWhileTheDialogThreadWaits) {
  OpenDialog();
  setText(control::kLogPath, "/logs/trace.txt");
  click(control::kTrace);
  prompter_.AnswerQuestions({MessageAnswer::Cancel});

  std::atomic<bool> done{false};
  std::string logPath;
  bool trace = false;
  // The starting values of trace, combo and answer differ from the expected ones, so a request
  // that returned nothing useful would show.
  int combo = -2;
  MessageAnswer answer = MessageAnswer::Ok;
  std::thread worker([&] {
    Host& host = CurrentHost();
    host.SetControlText(control::kStatus, "Playing");
    logPath = host.GetControlText(control::kLogPath);
    trace = host.IsChecked(control::kTrace);
    combo = host.GetComboSelection(control::kLogMode);
    answer = host.ShowMessage("Question?", MessageButtons::YesNoCancel);
    // Set last, so that it marks all the requests as answered.
    done = true;
  });
  const bool served = ServeUntil(done);
  // Joined before the assertion, which may leave the test: destroying a thread that is still
  // joinable ends the process.
  worker.join();
  ASSERT_TRUE(served) << "requests from the other thread were not served";
  EXPECT_EQ(text(control::kStatus), "Playing");
  EXPECT_EQ(logPath, "/logs/trace.txt");
  EXPECT_TRUE(trace);
  EXPECT_EQ(combo, 0);
  EXPECT_EQ(answer, MessageAnswer::Cancel);
  // Message boxes are shown by the dialog thread.
  EXPECT_EQ(prompter_.messageThreads(), std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(DialogHostThreads, WaitingServesNoClicks) {
  MainDialog& dialog = OpenDialog();
  // The click is queued, not run at once. Serving requests must leave it in the queue, so the
  // dialog stays visible until processEvents delivers it.
  QMetaObject::invokeMethod(qobject_cast<QPushButton*>(dialog.control(control::kExit)), "click",
                            Qt::QueuedConnection);
  CurrentHost().ProcessPendingRequests();
  EXPECT_TRUE(dialog.isVisible());
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogHostThreads, TextsRoundTripAsUtf8) {
  OpenDialog();
  // The literal is split because the e after \x9F would be read as another hex digit.
  const std::string path =
      "/musik/gr\xC3\xBC\xC3\x9F"
      "e.txt";
  CurrentHost().SetControlText(control::kLogPath, path);
  EXPECT_EQ(CurrentHost().GetControlText(control::kLogPath), path);
  EXPECT_EQ(CurrentHost().GetControlText(control::kLogMode), "Overwrite");
  // Entry 0 is Overwrite, so selecting 1 proves a change.
  CurrentHost().SelectComboItem(control::kLogMode, 1);
  CurrentHost().CheckControl(control::kTrace, true);
  EXPECT_EQ(comboIndex(control::kLogMode), 1);
  EXPECT_TRUE(checked(control::kTrace));
}

}  // namespace
}  // namespace brimtone
