/*
 * Runs the real play thread against an in-memory wave device and a recording host, and checks what
 * it queues, what it shows and how it ends. Tests drive it with StartPlayback and StopPlayback,
 * then compare the device's events and bytes and the host's texts. Expected sound comes from
 * RenderDirect, which continues from the current machine and engine state in a child process, so
 * it has to run before the thread starts and changes that state. Special hosts step into the calls
 * the play thread makes to the dialog, to stop it inside a frame, to make it wait for the dialog
 * thread or to read its priority.
 */
#include "player/play_thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "play_thread_fixture.h"

namespace brimtone {
namespace {

using test::Eventually;
using test::Frames;
using test::PlayThreadTest;
using Event = MemoryWaveDevice::Event;

size_t CountEvents(const std::vector<Event>& events, Event event) {
  return static_cast<size_t>(std::count(events.begin(), events.end(), event));
}

TEST(ParseCallNumber, ReadsTheLeadingDecimalNumberOfTheField) {
  struct Case {
    const char* text;
    size_t maxChars;
    bool parsed;
    uint32_t value;
  };
  // The 32-bit limit is tested with 18 characters, because a limit of eight would cut 4294967295
  // to 42949672 and never reach it.
  const Case cases[] = {
      {"0", 8, true, 0},
      {"42", 8, true, 42},
      {"  7", 8, true, 7},
      {"12abc", 8, true, 12},
      {"123456789", 8, true, 12345678},  // only the first eight characters count
      {"4294967295", 18, true, 4294967295u},
      {"4294967296", 18, false, 0},  // beyond 32 bits: not a call number
      {"", 8, false, 0},
      {"abc", 8, false, 0},
      {"-5", 8, false, 0},
      {"+5", 8, false, 0},
      {"        1", 8, false, 0},  // the digit lies beyond the characters read
  };
  for (const Case& c : cases) {
    // A value no case expects, so that a failed parse is seen to leave the output alone.
    uint32_t value = 777;
    EXPECT_EQ(ParseCallNumber(c.text, c.maxChars, value), c.parsed) << '"' << c.text << '"';
    EXPECT_EQ(value, c.parsed ? c.value : 777u) << '"' << c.text << '"';
  }
}

TEST_F(PlayThreadTest, PlayWithoutAFileDoesNothing) {
  // Since traceFrom must still be 0 at the end, this 9 shows that Play returns before it reads the
  // fields.
  host().SetControlText(control::kTraceFrom, "9");
  StartPlayback();
  EXPECT_FALSE(playerControl.playThread.load());
  EXPECT_TRUE(device.events().empty());
  EXPECT_TRUE(host().messages().empty());
  EXPECT_TRUE(host().textHistory(control::kStatus).empty());
  EXPECT_EQ(traceSettings.traceFrom.load(), 0u);
}

TEST_F(PlayThreadTest, SetUpFailureIsReportedAndEndsStopped) {
  struct Case {
    const char* name;
    bool installFactory;
    bool failOpen;
    int failPrepareAt;
    const char* message;
    std::vector<Event> events;
  };
  // Index 3 is the fourth buffer: four Prepare calls, the last of which fails, so just the three
  // prepared ones are unprepared. Reset comes before them and Close ends the list.
  const std::vector<Event> prepareFailure = {
      Event::kOpen,  Event::kPrepare,   Event::kPrepare,   Event::kPrepare,   Event::kPrepare,
      Event::kReset, Event::kUnprepare, Event::kUnprepare, Event::kUnprepare, Event::kClose};
  const Case cases[] = {
      {"no device installed", false, false, -1, "Error opening output stream.", {}},
      {"device fails to open", true, true, -1, "Error opening output stream.", {Event::kOpen}},
      {"fourth buffer fails to prepare", true, false, 3, "Error preparing wave Header",
       prepareFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWaveDevice failing;
    failing.SetFailOpen(c.failOpen);
    failing.SetFailPrepareAt(c.failPrepareAt);
    SetWaveOutputFactory(c.installFactory ? failing.Factory() : WaveOutputFactory());
    host().Clear();
    // Nothing is emulated before the device is ready, so no file is needed.
    machine.loaded = true;

    StartPlayback();
    // The thread reports its failure in its own time, so the test waits for the final status
    // before it looks at the rest.
    ASSERT_TRUE(Eventually([&] { return !host().textHistory(control::kStatus).empty(); }));
    EXPECT_EQ(host().messageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(host().textHistory(control::kStatus), std::vector<std::string>{"Stopped"});
    // Checked as soon as the status is seen, so playThread has to be cleared before "Stopped" is
    // shown.
    EXPECT_FALSE(playerControl.playThread.load());
    // Waits for the thread to end, which settles the event list and lets the local device go out
    // of scope.
    StopPlayback();
    EXPECT_EQ(failing.events(), c.events);
    EXPECT_FALSE(failing.isOpen());
    SetWaveOutputFactory(device.Factory());
  }
}

TEST_F(PlayThreadTest, PlayReadsTheTraceOptionsFromTheDialog) {
  struct Case {
    bool checked;
    int combo;
    const char* from;
    const char* to;
    uint8_t enabled, overwrite;
    uint32_t traceFrom, traceTo;
  };
  // Combo entry 0 means overwrite and entry 1 means append. The nine digits of the second case are
  // cut to eight, giving 12345678.
  const Case cases[] = {
      {true, 0, "5", "7", 1, 1, 5, 7},
      {false, 1, "123456789", "0012", 0, 0, 12345678, 12},
      // Text that is not a number leaves the values read before.
      {true, 1, "x", "", 1, 0, 11, 22},
  };
  device.SetFailOpen(true);  // the options are read before the thread starts
  // Without a loaded file Play would return before it reads any option.
  machine.loaded = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ".." + c.to);
    // Neither 11 nor 22 appears in a field, so the last case can tell a value left alone from one
    // that was reset to zero.
    traceSettings.traceFrom = 11;
    traceSettings.traceTo = 22;
    host().SetChecked(control::kTrace, c.checked);
    host().SetComboSelection(control::kLogMode, c.combo);
    host().SetControlText(control::kTraceFrom, c.from);
    host().SetControlText(control::kTraceTo, c.to);
    StartPlayback();
    StopPlayback();
    EXPECT_EQ(traceSettings.traceEnabled.load(), c.enabled);
    EXPECT_EQ(traceSettings.traceOverwrite.load(), c.overwrite);
    EXPECT_EQ(traceSettings.traceFrom.load(), c.traceFrom);
    EXPECT_EQ(traceSettings.traceTo.load(), c.traceTo);
  }
}

TEST_F(PlayThreadTest, QueuesWhatTheFrameLoopRendersOneFrameEachFreeBuffer) {
  BRIMTONE_LOAD_TONE_OR_SKIP();
  // Two full rounds of 15 buffers and 7 more, 37 frames, rendered before the thread starts so that
  // both runs begin from the same state.
  const Frames expected = RenderDirect(machine.currentTrack, 2 * kBuffers + 7);
  StartPlayback();
  WaitForQueued(kBuffers);
  // No buffer is free: the thread waits instead of rendering ahead.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(device.queuedCount(), static_cast<size_t>(kBuffers));
  EXPECT_EQ(host().textHistory(control::kStatus), std::vector<std::string>{"Playing"});

  // Each buffer handed back allows one more frame: 15 bring the total to 30, and the 7 after that
  // bring it to 37.
  device.Complete(kBuffers);
  WaitForQueued(2 * kBuffers);
  device.Complete(7);
  WaitForQueued(2 * kBuffers + 7);
  StopPlayback();

  test::ExpectSameFrames(test::BytesOf(device.queued()), expected);

  const std::vector<Event> events = device.events();
  // Set-up is one Open and 15 Prepare calls, the first 16 events. The ending below is the last 17:
  // Reset, 15 Unprepare calls and Close.
  const std::vector<Event> setUp(events.begin(), events.begin() + 1 + kBuffers);
  std::vector<Event> expectedSetUp(1 + kBuffers, Event::kPrepare);
  expectedSetUp[0] = Event::kOpen;
  EXPECT_EQ(setUp, expectedSetUp);
  const std::vector<Event> ending(events.end() - 2 - kBuffers, events.end());
  std::vector<Event> expectedEnding(2 + kBuffers, Event::kUnprepare);
  expectedEnding.front() = Event::kReset;
  expectedEnding.back() = Event::kClose;
  EXPECT_EQ(ending, expectedEnding);
  EXPECT_EQ(host().textHistory(control::kStatus).front(), "Playing");
  EXPECT_EQ(host().text(control::kStatus), "Stopped");
  EXPECT_FALSE(playerControl.playThread.load());
  EXPECT_TRUE(host().messages().empty());
}

TEST_F(PlayThreadTest, PlayWhilePlayingCutsTheSoundAndStartsTheTrackFromInit) {
  BRIMTONE_LOAD_TONE_OR_SKIP();
  for (const int newTrack : {0, 1}) {
    SCOPED_TRACE("restart at track " + std::to_string(newTrack));
    // A new device for each pass starts its counts of buffers and resets at zero.
    MemoryWaveDevice fresh;
    SetWaveOutputFactory(fresh.Factory());
    // Both parts are rendered in one run because the engine keeps voice state across the restart;
    // two separate runs would not give the second part the same start.
    const Frames expected = RenderDirect({{false, 0, kBuffers}, {true, newTrack, kBuffers}});
    machine.currentTrack = 0;
    StartPlayback();
    ASSERT_TRUE(fresh.WaitForQueued(kBuffers, kWait));  // all busy: the 16th frame waits
    // The first 15 frames are already queued, so the new track cannot reach them.
    machine.currentTrack = static_cast<uint8_t>(newTrack);
    host().SetControlText(control::kTraceFrom, "9");
    StartPlayback();
    // Nothing calls Complete here: the second 15 frames find free buffers because the restart
    // resets the device, which hands the busy ones back.
    ASSERT_TRUE(fresh.WaitForQueued(2 * kBuffers, kWait));
    StopPlayback();
    SetWaveOutputFactory(device.Factory());

    EXPECT_EQ(traceSettings.traceFrom.load(), 9u);  // read again at the restart
    EXPECT_EQ(playerControl.restartRequested.load(), 0);
    const std::vector<MemoryWaveDevice::Queued> queued = fresh.queued();
    // The reset has to fall exactly between the two parts: buffers 0 to 14 come before it and 15
    // to 29 after it.
    for (size_t i = 0; i < queued.size(); ++i) {
      EXPECT_EQ(queued[i].resetsBefore, i < static_cast<size_t>(kBuffers) ? 0 : 1)
          << "buffer " << i;
    }
    test::ExpectSameFrames(test::BytesOf(queued), expected);
    // Otherwise the next pass would read 9 at its first Play already, and the check above would no
    // longer show that the restart reads the field.
    host().SetControlText(control::kTraceFrom, "0");
  }
}

TEST_F(PlayThreadTest, PlayAfterStopStartsFromInitAgain) {
  BRIMTONE_LOAD_TONE_OR_SKIP();
  const int track = machine.currentTrack;
  // The first play leaves voice state in the engine, so the expected second play is rendered after
  // a first one of the same length, and its half alone is compared.
  const Frames twice = RenderDirect({{false, track, kBuffers}, {false, track, kBuffers}});
  StartPlayback();
  WaitForQueued(kBuffers);
  StopPlayback();
  StartPlayback();
  // The buffer count is 15 from the first play already, so the wait also asks for the second Open.
  // The comparison below relies on the device holding the second play's buffers alone by then.
  ASSERT_TRUE(Eventually([&] {
    return CountEvents(device.events(), Event::kOpen) == 2 &&
           device.queuedCount() >= static_cast<size_t>(kBuffers);
  }));
  StopPlayback();
  test::ExpectSameFrames(test::BytesOf(device.queued()),
                         Frames(twice.begin() + kBuffers, twice.end()));
}

// Presses Stop in the middle of the frame that opens the trace log: the play
// thread reads the log path field while it runs that frame.
class StopAtLogOpenHost : public test::RecordingHost {
 public:
  // Runs on the play thread, so it sets the flag itself: StopPlayback would wait for the very
  // thread that called it. The path is still returned, and the log opens as usual.
  std::string GetControlText(int control) override {
    if (control == control::kLogPath) playerControl.stopRequested = 1;
    return RecordingHost::GetControlText(control);
  }
};

class StopDuringFrameTest : public PlayThreadTest {
 protected:
  std::unique_ptr<test::RecordingHost> MakeHost() override {
    return std::make_unique<StopAtLogOpenHost>();
  }
};

TEST_F(StopDuringFrameTest, StopLeavesTheFrameInProgressUnqueued) {
  BRIMTONE_LOAD_TONE_AND_FRAME_LOOP_OR_SKIP();
  // Taken after the macro above, whose probe runs a frame in this process and so changes the state
  // that playback starts from.
  const Frames expected = RenderDirect(machine.currentTrack, 3);
  const test::ScratchDir dir;
  const std::string log = dir.File("trace.txt");
  host().SetControlText(control::kLogPath, log);
  host().SetChecked(control::kTrace, true);
  // The window opens at call 3, so the path is read, and the stop requested, inside the fourth
  // frame.
  host().SetControlText(control::kTraceFrom, "3");
  host().SetControlText(control::kTraceTo, "3");
  // Buffers come back at once, so the thread reaches the fourth frame without help from the test.
  device.SetCompletion(MemoryWaveDevice::Completion::kImmediate);

  StartPlayback();
  ASSERT_TRUE(Eventually([&] { return host().text(control::kStatus) == "Stopped"; }));
  EXPECT_FALSE(playerControl.playThread.load());
  // Frames 0-2 ran calls 0-2; frame 3, which ran call 3, was cut by the stop.
  const Frames played = test::BytesOf(device.queued());
  std::ifstream in(log, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Call number 3\r\n"), std::string::npos) << "the log was not closed";
  test::ExpectSameFrames(played, expected);
  // No StopPlayback has run yet, so this also shows that the device is closed before "Stopped"
  // appears.
  EXPECT_EQ(device.events().back(), Event::kClose);
}

// Serves the calls of other threads only when the dialog thread asks for
// them in ProcessPendingRequests, as a toolkit's blocking cross-thread calls
// do. A call left unserved for five seconds runs anyway and is counted, so a
// dialog thread that stops serving fails the test instead of hanging it.
class DialogThreadHost : public test::RecordingHost {
 public:
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override {
    return OnDialogThread([&] { return RecordingHost::ShowMessage(text, buttons); });
  }
  void SetControlText(int control, const std::string& text) override {
    OnDialogThread([&] { RecordingHost::SetControlText(control, text); });
  }
  std::string GetControlText(int control) override {
    return OnDialogThread([&] { return RecordingHost::GetControlText(control); });
  }
  bool IsChecked(int control) override {
    return OnDialogThread([&] { return RecordingHost::IsChecked(control); });
  }
  int GetComboSelection(int control) override {
    return OnDialogThread([&] { return RecordingHost::GetComboSelection(control); });
  }
  // Takes the whole list under the lock but runs it unlocked, so other threads can post while a
  // request is served. Requests run in the order they were posted, and later ones wait for the
  // next call.
  void ProcessPendingRequests() override {
    std::deque<std::shared_ptr<std::packaged_task<void()>>> requests;
    {
      std::lock_guard lock(mutex_);
      requests.swap(pending_);
    }
    for (auto& request : requests) (*request)();
  }
  int starved() const {
    std::lock_guard lock(mutex_);
    return starved_;
  }

 private:
  // Runs the call directly on the dialog thread, which would otherwise wait for itself. From
  // another thread it posts the call and blocks until the result is there.
  template <typename Call>
  auto OnDialogThread(Call call) -> decltype(call()) {
    using Result = decltype(call());
    if (std::this_thread::get_id() == dialogThread_) return call();
    std::packaged_task<Result()> task(call);
    std::future<Result> result = task.get_future();
    // The wrapper returns nothing, so calls with different result types fit in one list.
    auto request = std::make_shared<std::packaged_task<void()>>([&task] { task(); });
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(request);
    }
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      std::unique_lock lock(mutex_);
      // The list decides who runs a late request. If it is still there, this thread removes it and
      // runs it; if it is gone, the dialog thread has taken it and get() waits for that run.
      // Either way it runs once.
      const auto it = std::find(pending_.begin(), pending_.end(), request);
      if (it != pending_.end()) {
        pending_.erase(it);
        ++starved_;
        lock.unlock();
        (*request)();
      }
    }
    return result.get();
  }

  // The thread that creates the host counts as the dialog thread; here that is the one running the
  // test.
  const std::thread::id dialogThread_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<std::packaged_task<void()>>> pending_;
  int starved_ = 0;
};

class DialogThreadTest : public PlayThreadTest {
 protected:
  std::unique_ptr<test::RecordingHost> MakeHost() override {
    return std::make_unique<DialogThreadHost>();
  }
  // The cast holds because MakeHost above creates this type of host.
  int starved() { return static_cast<DialogThreadHost&>(host()).starved(); }
};

TEST_F(DialogThreadTest, StopServesThePlayThreadsDialogRequestsWhileWaiting) {
  // The thread that fails to open waits on the dialog for its message box and
  // its final status; the playing one for "Playing" and "Stopped".
  for (const bool opens : {false, true}) {
    SCOPED_TRACE(opens ? "playing" : "device fails to open");
    if (opens) {
      BRIMTONE_LOAD_TONE_OR_SKIP();
    } else {
      machine.loaded = true;
    }
    device.SetFailOpen(!opens);
    StartPlayback();
    StopPlayback();
    // Zero means that no request had to wait out its five seconds, so StopPlayback kept serving
    // them while it waited.
    EXPECT_EQ(starved(), 0);
    EXPECT_FALSE(playerControl.playThread.load());
    EXPECT_EQ(host().text(control::kStatus), "Stopped");
    // A thread that ended on its own is waited for, serving, by the next Play.
    if (!opens) {
      StartPlayback();
      StartPlayback();
      EXPECT_EQ(starved(), 0);
      StopPlayback();
    }
  }
}

TEST_F(PlayThreadTest, PlayThreadRunsOneStepAboveTheDialogsPriority) {
  class PriorityHost : public test::RecordingHost {
   public:
    MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override {
      // The message is shown from the play thread, so gettid() names that thread and its own nice
      // value is read.
      observedNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
      return RecordingHost::ShowMessage(text, buttons);
    }
    // Nice values end at 19, so 100 remains recognisable if no message was ever shown.
    std::atomic<int> observedNice{100};
  };
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  bool mayRaise = false;
  // Lowering a nice value may need a privilege the test lacks. The attempt is made on a
  // short-lived thread, because on Linux it changes the calling thread alone and the test's own
  // value has to stay at base.
  std::thread([&] {
    mayRaise = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), base - 1) == 0;
  }).join();

  PriorityHost probe;  // installs itself over the fixture's host
  // A failed open is the simplest way to make the play thread show a message.
  device.SetFailOpen(true);
  machine.loaded = true;
  StartPlayback();
  // Waits for the play thread, so the value is recorded before the check and no thread is left to
  // use the probe after it is destroyed.
  StopPlayback();
  EXPECT_EQ(probe.observedNice.load(), mayRaise ? base - 1 : base);
}

TEST_F(PlayThreadTest, SurvivesManyStartRestartAndStopCycles) {
  BRIMTONE_LOAD_TONE_OR_SKIP();
  // With buffers handed back at once the thread never runs out of them, so stops and restarts meet
  // it at work. Recording is off so that the sound of 500 cycles is not kept.
  device.SetCompletion(MemoryWaveDevice::Completion::kImmediate);
  device.SetRecording(false);
  for (int cycle = 0; cycle < 500; ++cycle) {
    StartPlayback();
    if (cycle % 2 == 1) {
      // Odd cycles alternate the track: cycle 1 gives 0, cycle 3 gives 1, cycle 5 gives 0 again.
      machine.currentTrack = static_cast<uint8_t>(cycle % 4 / 2);
      StartPlayback();
    }
    // Most cycles stop the thread while it may still be starting; every fifth gives it a
    // millisecond to get going. As 5 is odd, cycles with and without a restart both get the pause.
    if (cycle % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StopPlayback();
    ASSERT_FALSE(playerControl.playThread.load()) << "cycle " << cycle;
  }
  EXPECT_TRUE(host().messages().empty());
  EXPECT_EQ(host().text(control::kStatus), "Stopped");
  EXPECT_FALSE(device.isOpen());
}

}  // namespace
}  // namespace brimtone
