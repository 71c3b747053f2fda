/*
 * Checks that a question gets a fixed default answer while no host is installed, that a
 * RecordingHost takes over on construction, and that the default is back once it is destroyed.
 */
#include "machine/host.h"

#include <gtest/gtest.h>

#include "support/recording_host.h"

namespace brimtone {
namespace {

TEST(Host, SilentDefaultAnswersNoAndRecordingHostInstallsItself) {
  EXPECT_EQ(CurrentHost().ShowMessage("q", MessageButtons::YesNoCancel), MessageAnswer::No);
  {
    test::RecordingHost host;
    host.ScriptAnswers({MessageAnswer::Yes});
    // The constructor alone installed the host; nothing registers it explicitly.
    EXPECT_EQ(&CurrentHost(), &host);
    EXPECT_EQ(CurrentHost().ShowMessage("q", MessageButtons::YesNoCancel), MessageAnswer::Yes);
    CurrentHost().SetControlText(control::kStatus, "Playing");
    EXPECT_EQ(host.text(control::kStatus), "Playing");
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"q"});
  }
  EXPECT_EQ(CurrentHost().ShowMessage("q", MessageButtons::Ok), MessageAnswer::Ok);
}

}  // namespace
}  // namespace brimtone
