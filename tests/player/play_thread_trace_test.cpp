/*
 * Runs the play thread with tracing on and checks the log it leaves and the messages the host
 * shows. The expected bytes come from running the frame loop directly under the same trace
 * options, so thread and loop must agree byte for byte. The trace fields are set before playback
 * starts, since DirectLog reuses the options read then. Playback is stopped before a direct run,
 * because that run drives the same global machine.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "play_thread_fixture.h"
#include "support/file_size_limit.h"

namespace brimtone {
namespace {

using test::PlayThreadTest;

// A missing file reads as an empty string. Binary mode keeps the \r\n line ends that TracedCalls
// matches.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces earlier content. The temporary stream closes at the end of the statement, so the text
// is in the file before playback starts.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The call numbers of the log's header blocks, in order.
std::vector<int> TracedCalls(const std::string& log) {
  static const std::regex header("Call number (\\d+)\r\n");
  std::vector<int> calls;
  for (std::sregex_iterator it(log.begin(), log.end(), header), end; it != end; ++it) {
    calls.push_back(std::stoi((*it)[1]));
  }
  return calls;
}

class PlayThreadTraceTest : public PlayThreadTest {
 protected:
  void SetUp() override {
    PlayThreadTest::SetUp();
    log = dir_.File("trace.txt");
  }

  // Both bounds are inclusive call numbers: from 5 to 7 traces calls 5, 6 and 7.
  void SetTraceFields(const char* from, const char* to, bool overwrite) {
    host().SetChecked(control::kTrace, true);
    host().SetControlText(control::kTraceFrom, from);
    host().SetControlText(control::kTraceTo, to);
    host().SetComboSelection(control::kLogMode, overwrite ? 0 : 1);
    host().SetControlText(control::kLogPath, log);
  }

  // The log the frame loop writes when it is run directly, starting with no
  // file, under the trace options the play thread last read.
  std::string DirectLog(int frames, int restartAt = -1) {
    const std::string path = dir_.File("direct.txt");
    std::remove(path.c_str());
    // The direct run takes its log path from this control, so it is pointed at a second file and
    // set back afterwards; the thread's own log stays as it was.
    host().SetControlText(control::kLogPath, path);
    const int track = machine.currentTrack;
    if (restartAt < 0) {
      RenderDirect(track, frames);
    } else {
      RenderDirect({{false, track, restartAt}, {true, track, frames - restartAt}});
    }
    host().SetControlText(control::kLogPath, log);
    return ReadFile(path);
  }

  std::string log;

 private:
  test::ScratchDir dir_;
};

TEST_F(PlayThreadTraceTest, TraceWindowOpensWritesAndClosesTheLog) {
  BRIMTONE_LOAD_TONE_AND_FRAME_LOOP_OR_SKIP();
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    bool overwrite;
    std::vector<int> calls;
  };
  const Case cases[] = {
      {"calls 5 to 7", "5", "7", true, {5, 6, 7}},
      {"from 0 traces INIT", "0", "0", true, {0}},
      {"from 1 starts with the first PLAY", "1", "2", true, {1, 2}},
      {"append grows the log", "1", "2", false, {1, 2}},
      {"from above to empties the log", "5", "3", true, {}},
      {"from above to, appending, leaves it", "5", "3", false, {}},
  };
  const std::string earlier = "earlier run\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device for each case starts with nothing queued, so the wait below counts this case's
    // buffers only.
    MemoryWaveDevice fresh;
    SetWaveOutputFactory(fresh.Factory());
    WriteFile(log, earlier);
    SetTraceFields(c.from, c.to, c.overwrite);

    StartPlayback();
    // With every buffer busy the thread stops after calls 0-14, long after the
    // window: the log must be complete and closed while it still plays.
    ASSERT_TRUE(fresh.WaitForQueued(kBuffers, kWait));
    const std::string written = ReadFile(log);
    StopPlayback();
    // The fixture's device takes over again before fresh goes out of scope.
    SetWaveOutputFactory(device.Factory());

    const std::string kept = c.overwrite ? "" : earlier;
    // This must stop the test on failure: substr below throws if the log is shorter than the kept
    // text.
    ASSERT_EQ(written.substr(0, kept.size()), kept);
    EXPECT_EQ(TracedCalls(written.substr(kept.size())), c.calls);
    EXPECT_TRUE(written.substr(kept.size()) == DirectLog(kBuffers));
    EXPECT_TRUE(host().messages().empty());
  }
}

TEST_F(PlayThreadTraceTest, RestartTracesTheWindowOfTheNewRunOnly) {
  BRIMTONE_LOAD_TONE_AND_FRAME_LOOP_OR_SKIP();
  SetTraceFields("2", "1000", false);
  StartPlayback();
  WaitForQueued(kBuffers);
  StartPlayback();
  // The device's count runs on across the restart, so the second run has filled its buffers at 30,
  // not at 15.
  WaitForQueued(2 * kBuffers);
  StopPlayback();

  const std::string written = ReadFile(log);
  std::vector<int> expected;
  for (int run = 0; run < 2; ++run) {
    for (int call = 2; call < kBuffers; ++call) expected.push_back(call);
  }
  EXPECT_EQ(TracedCalls(written), expected);
  EXPECT_TRUE(written == DirectLog(2 * kBuffers, kBuffers));
}

TEST_F(PlayThreadTraceTest, FailedLogWriteIsShownOnceAndPlaybackGoesOn) {
  BRIMTONE_LOAD_TONE_AND_FRAME_LOOP_OR_SKIP();
  // Buffers complete at once, so the thread is not held at kBuffers and traces on until the log
  // reaches the limit.
  device.SetCompletion(MemoryWaveDevice::Completion::kImmediate);
  SetTraceFields("0", "4000000000", true);
  constexpr rlim_t kLogLimit = 20000;
  {
    const test::FileSizeLimit limit(kLogLimit);
    ASSERT_TRUE(limit.active());
    StartPlayback();
    ASSERT_TRUE(test::Eventually([&] { return !host().messages().empty(); }));
    const size_t queuedAtFailure = device.queuedCount();
    // Another 200 buffers under the same limit give a repeated message time to show up.
    WaitForQueued(queuedAtFailure + 200);
  }
  EXPECT_TRUE(playerControl.playThread.load());
  StopPlayback();
  EXPECT_EQ(host().messageTexts(), std::vector<std::string>{"Unable to write to log file"});
  EXPECT_LE(ReadFile(log).size(), kLogLimit);
}

TEST_F(PlayThreadTraceTest, LogThatIsNoRegularFileIsRefusedAtOnce) {
  BRIMTONE_LOAD_TONE_AND_FRAME_LOOP_OR_SKIP();
  // Opening a FIFO for writing normally blocks until a reader comes, and none does here, so a
  // plain open would stall the thread and the wait for kBuffers would fail.
  ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
  SetTraceFields("0", "5", true);
  StartPlayback();
  WaitForQueued(kBuffers);
  StopPlayback();
  EXPECT_EQ(host().messageTexts(), std::vector<std::string>{"Unable to open log file for writing"});
}

}  // namespace
}  // namespace brimtone
