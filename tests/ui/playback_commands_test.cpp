// Play, Stop, << and >> with a play thread running on the in-memory audio
// device, and files that cannot be read or written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "drop_events.h"
#include "machine/file_kind.h"
#include "machine/host.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "nsf_image.h"
#include "player/memory_wave_output.h"
#include "player/play_thread.h"
#include "settings_bytes.h"
#include "support/file_size_limit.h"

namespace brimtone {
namespace {

// An upper limit and not a pause: a wait ends as soon as its condition holds, so only a failing
// test takes the full five seconds.
constexpr int kWaitMs = 5000;

using Event = MemoryWaveDevice::Event;

// The dialog fixture with an in-memory audio device in place of a real one. Clicks run on the
// test's thread while a play thread feeds the device, so the helpers wait for effects of the
// thread and read at once what a click must have finished.
class PlaybackCommands : public test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    device_.SetCompletion(MemoryWaveDevice::Completion::kImmediate);
    // Installed before the dialog opens, so every play thread a test starts gets the in-memory
    // device.
    SetWaveOutputFactory(device_.Factory());
    OpenDialog();
  }

  void TearDown() override {
    // The base class goes first, so the factory stays in place until its clean-up of the dialog is
    // over.
    DialogTest::TearDown();
    SetWaveOutputFactory(nullptr);
  }

  // Device calls of every opening so far.
  int count(Event event) const {
    // Counts in one copy of the list, so both iterators belong to the same snapshot. The total
    // runs over all openings, which is why tests compare it with a number taken earlier.
    const auto events = device_.events();
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }

  void Load(test::NsfImage image) {
    prompter_.NextNsfChoice(test::WriteNsf(dir_, "tune.nsf", image));
    click(control::kLoad);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(machine.loaded);
  }

  // Waits, serving the play thread's dialog requests, until frames flow.
  void ExpectPlaying() {
    // Noted first, so the wait needs a buffer queued after this call. The status text alone could
    // still be left from earlier playback.
    const int queued = count(Event::kQueue);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return text(control::kStatus) == "Playing" && count(Event::kQueue) > queued; },
        kWaitMs));
    EXPECT_TRUE(playerControl.playThread.load());
  }

  // Plays a tune with every call traced into logPath and waits for a
  // message; more frames after it show that playback went on.
  void PlayTracedUntilAMessage(const std::string& logPath) {
    Load({});
    click(control::kTrace);
    // The click toggles the box, so this makes sure that it ended up checked.
    ASSERT_TRUE(checked(control::kTrace));
    // The lower bound stays at 0, and the upper one is set so high that the traced range does not
    // end during the test.
    setText(control::kTraceTo, "99999999");
    setText(control::kLogPath, logPath);
    click(control::kPlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter_.messageTexts().empty(); }, kWaitMs));
    ExpectPlaying();
  }

  void ExpectStopped() {
    // There is no waiting here: Stop, a load and Exit must have ended the thread and closed the
    // device by the time the click returns.
    EXPECT_FALSE(playerControl.playThread.load());
    EXPECT_EQ(text(control::kStatus), "Stopped");
    EXPECT_FALSE(device_.isOpen());
    // Holds over all openings so far, so a device left open by an earlier thread is noticed as
    // well.
    EXPECT_EQ(count(Event::kClose), count(Event::kOpen));
  }

  MemoryWaveDevice device_;
};

TEST_F(PlaybackCommands, PlayStopAndPlayAgain) {
  Load({});
  click(control::kPlay);
  ExpectPlaying();
  click(control::kStop);
  ExpectStopped();
  click(control::kPlay);
  ExpectPlaying();
  // Stop ended the first thread, so playing again opens the device a second time, unlike Play
  // during playback.
  EXPECT_EQ(count(Event::kOpen), 2);
  click(control::kStop);
  ExpectStopped();
  EXPECT_TRUE(prompter_.messageTexts().empty());
}

TEST_F(PlaybackCommands, TrackButtonsWhilePlayingRestartAtTheNewTrack) {
  struct Case {
    const char* name;
    int button;
    test::NsfImage image;
    int startTrack;
    int expectedTrack;
    const char* display;
  };
  // Start and expected tracks count from 0, the display from 1: "<<" from 2 gives 1, shown as "2 /
  // 3". At either end the track stays but still restarts. The file with 0 tracks is taken as 255,
  // so its last one is 254.
  const Case cases[] = {
      {"<< at the first track", control::kPrevious, {.totalSongs = 3}, 0, 0, "1 / 3"},
      {"<< in the middle", control::kPrevious, {.totalSongs = 3}, 2, 1, "2 / 3"},
      {">> at the last track", control::kNext, {.totalSongs = 3}, 2, 2, "3 / 3"},
      {">> at the last of 255", control::kNext, {.totalSongs = 0}, 254, 254, "255 / 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.image);
    // Set before Play, so the thread starts on this track and the button acts on it.
    machine.currentTrack.store(static_cast<uint8_t>(c.startTrack));
    click(control::kPlay);
    ExpectPlaying();
    // Taken before the click, so that only a reset caused by the button ends the wait below.
    const int resets = count(Event::kReset);
    const int opens = count(Event::kOpen);
    click(c.button);
    // Read straight after the click: the new track is shown without waiting for the thread to act
    // on it.
    EXPECT_EQ(text(control::kTrackDisplay), c.display);
    EXPECT_EQ(machine.currentTrack.load(), c.expectedTrack);
    // The running thread resets its device and the track; no new thread.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return count(Event::kReset) > resets && !playerControl.restartRequested; }, kWaitMs));
    ExpectPlaying();
    // The same opening goes on, so no second thread was started.
    EXPECT_EQ(count(Event::kOpen), opens);
    click(control::kStop);
    ExpectStopped();
  }
}

TEST_F(PlaybackCommands, PlayWhilePlayingRestartsTheTrack) {
  Load({});
  click(control::kPlay);
  ExpectPlaying();
  const int resets = count(Event::kReset);
  click(control::kPlay);
  // Waits for the reset itself, because buffers queued before the restart could satisfy
  // ExpectPlaying on their own.
  EXPECT_TRUE(QTest::qWaitFor([&] { return count(Event::kReset) > resets; }, kWaitMs));
  ExpectPlaying();
  EXPECT_EQ(count(Event::kOpen), 1);
}

TEST_F(PlaybackCommands, TrackButtonsWhileStoppedOnlyMoveTheTrack) {
  Load({.totalSongs = 3});
  click(control::kNext);
  click(control::kNext);
  click(control::kPrevious);
  // From track 0 the clicks lead to 1, 2 and back to 1, shown as 2.
  EXPECT_EQ(text(control::kTrackDisplay), "2 / 3");
  // When nothing should happen there is no event to wait for, so this gives a wrongly started
  // thread time to open the device.
  QTest::qWait(50);
  EXPECT_EQ(count(Event::kOpen), 0);
  EXPECT_FALSE(playerControl.playThread.load());
}

TEST_F(PlaybackCommands, LoadingStopsPlaybackFirst) {
  Load({});
  click(control::kPlay);
  ExpectPlaying();
  Load({.totalSongs = 5});
  // The new file is loaded but does not start by itself.
  ExpectStopped();
  EXPECT_EQ(text(control::kTrackDisplay), "1 / 5");
}

TEST_F(PlaybackCommands, ADroppedFileOfAnotherKindIsRefusedAndPlaybackGoesOn) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The content decides and not the name. The last case is long enough for a header and begins
  // with "NESM", but a zero stands where the signature has its 1A byte.
  const Case cases[] = {
      {"README.md", "# Notes\n\nNothing to play here.\n"},
      {"text.nsf", "not an NSF file, whatever its name says"},
      {"empty.nsf", ""},
      {"nearly.nsf", "NESM" + std::string(200, '\0')},
  };
  Load({.totalSongs = 4, .startingSong = 2});
  // Copied, because nsfPath is a shared buffer that a later load overwrites.
  const std::string nsf = nsfPath;
  click(control::kPlay);
  ExpectPlaying();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/" + c.name;
    test::WriteBytes(path, c.bytes);
    prompter_.ClearMessages();
    // The drop counts as taken even though the file is refused; the refusal is told by the
    // message.
    EXPECT_TRUE(test::Drop(dialog_.get(), test::Urls({test::FileUrl(path)})));
    EXPECT_EQ(prompter_.messageTexts(), std::vector<std::string>{UnknownKindMessage(path)});
    EXPECT_EQ(text(control::kCurrentFile), nsf);
    EXPECT_EQ(text(control::kTrackDisplay), "2 / 4");
    EXPECT_EQ(std::string(nsfPath), nsf);
    EXPECT_TRUE(machine.loaded);
    ExpectPlaying();
  }

  // Load... takes any file and lets the loader judge it.
  prompter_.ClearMessages();
  // The same bytes that a drop refused without harm now reach the loader. Playback is stopped for
  // it, and the failed load leaves no file behind.
  prompter_.NextNsfChoice(dir_ + "/nearly.nsf");
  click(control::kLoad);
  ExpectStopped();
  EXPECT_EQ(prompter_.messageTexts(),
            std::vector<std::string>{"Error:\nFile has invalid header or is not a valid NSF file"});
  EXPECT_FALSE(machine.loaded);
  EXPECT_EQ(text(control::kTrackDisplay), "-- / --");
}

// The play thread writes nsfPath into its trace headers; the chooser's path
// must not be written there while a thread can still read it.
TEST_F(PlaybackCommands, TheChosenPathIsWrittenOnlyOnceThePlayThreadHasGone) {
  // Notes the path that the play thread sees as it closes its device, its
  // last use of the machine.
  class PathAtClose final : public WaveOutput {
   public:
    // Passes every call on to the in-memory device, so the counts in the fixture still hold; only
    // Close does more.
    PathAtClose(MemoryWaveDevice& device, std::vector<std::string>& seen)
        : inner_(device), seen_(seen) {}
    bool Open() override { return inner_.Open(); }
    bool Prepare(WaveBuffer& buffer) override { return inner_.Prepare(buffer); }
    void Queue(WaveBuffer& buffer) override { inner_.Queue(buffer); }
    void Reset() override { inner_.Reset(); }
    void Unprepare(WaveBuffer& buffer) override { inner_.Unprepare(buffer); }
    void Close() override {
      // Runs on the play thread and takes no lock. The entry is made before the device closes,
      // while the thread is still at work.
      seen_.push_back(nsfPath);
      inner_.Close();
    }

   private:
    MemoryWaveOutput inner_;
    std::vector<std::string>& seen_;
  };
  std::vector<std::string> seenAtClose;  // read only after the thread has gone
  // Replaces the factory from SetUp. It refers to local variables, so the thread using it has to
  // end before the test returns.
  SetWaveOutputFactory([&] { return std::make_unique<PathAtClose>(device_, seenAtClose); });

  Load({});
  const std::string first = nsfPath;
  click(control::kPlay);
  ExpectPlaying();
  // Needs a name other than the "tune.nsf" that Load writes, or the old and the new path could not
  // be told apart.
  prompter_.NextNsfChoice(test::WriteNsf(dir_, "second.nsf", {}));
  click(control::kLoad);
  ExpectStopped();
  // One close, and it still saw the first path. Had the chosen path been stored before the thread
  // was stopped, "second.nsf" would stand here.
  EXPECT_EQ(seenAtClose, std::vector<std::string>{first});
  EXPECT_EQ(text(control::kCurrentFile), dir_ + "/second.nsf");
}

TEST_F(PlaybackCommands, ExitWhilePlayingStopsAndSaves) {
  Load({});
  const std::string nsf = text(control::kCurrentFile);
  click(control::kPlay);
  ExpectPlaying();
  click(control::kExit);
  ExpectStopped();
  EXPECT_FALSE(dialog_->isVisible());
  // Leaving during playback saves the loaded file as usual, with the trace options at their
  // initial values.
  EXPECT_EQ(test::ReadBytes(settingsFile_), test::SettingsBytes(0, 1, 0, 0, nsf, ""));
}

TEST_F(PlaybackCommands, FifoAsTheNsfFileIsRefusedAtOnce) {
  const std::string fifo = dir_ + "/pipe.nsf";
  // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
  // here, so a plain open would hang the click.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  prompter_.NextNsfChoice(fifo);
  click(control::kLoad);
  EXPECT_EQ(prompter_.messageTexts(),
            std::vector<std::string>{"Error:\nUnable to open file: \n" + fifo + "\nfor reading"});
  EXPECT_FALSE(machine.loaded);
  EXPECT_EQ(text(control::kCurrentFile), "");
}

TEST_F(PlaybackCommands, FifoAsTheLogIsRefusedAndPlaybackGoesOn) {
  const std::string fifo = dir_ + "/pipe.log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A pipe without a reader would block an ordinary open for writing in the same way. The helper
  // returns only after new buffers have followed the message.
  PlayTracedUntilAMessage(fifo);
  click(control::kStop);
  ExpectStopped();
  // Checked after Stop, so the list covers the whole of playback: the log was refused once and not
  // again at each traced call.
  EXPECT_EQ(prompter_.messageTexts(),
            std::vector<std::string>{"Unable to open log file for writing"});
}

TEST_F(PlaybackCommands, FailedLogWriteIsShownOnceAndPlaybackGoesOn) {
  {
    // The limit lasts for this block only and is lifted before playback is stopped.
    const test::FileSizeLimit limit(20000);
    // Without a working limit no write would fail, and the test would wait for a message that
    // never comes.
    ASSERT_TRUE(limit.active());
    PlayTracedUntilAMessage(dir_ + "/trace.txt");
    // A hundred more traced calls without a second message: the first failure
    // closed the log.
    const int queued = count(Event::kQueue);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count(Event::kQueue) > queued + 100; }, kWaitMs));
    ExpectPlaying();
  }
  click(control::kStop);
  ExpectStopped();
  EXPECT_EQ(prompter_.messageTexts(), std::vector<std::string>{"Unable to write to log file"});
}

// Return and Enter act on a focused push button only; no button is a default
// button that Return elsewhere would press.
TEST_F(PlaybackCommands, ReturnOffTheButtonsLeavesPlaybackAlone) {
  Load({.totalSongs = 3});
  // On the middle one of three tracks, a stray press of "<<" or ">>" would change the display
  // either way.
  click(control::kNext);
  click(control::kPlay);
  ExpectPlaying();
  for (QPushButton* button : dialog_->findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
  }
  const int resets = count(Event::kReset);
  const int opens = count(Event::kOpen);
  const int fields[] = {control::kLogPath,     control::kTraceFrom, control::kTraceTo,
                        control::kCurrentFile, control::kLogMode,   control::kTrace};
  for (const int id : fields) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      SCOPED_TRACE(testing::Message()
                   << "control " << id << (key == Qt::Key_Enter ? " Enter" : ""));
      dialog_->control(id)->setFocus();
      ASSERT_EQ(dialog_->focusWidget(), dialog_->control(id));
      // The Enter key of the number pad reports the keypad modifier, so the event is built as a
      // real one would be.
      const Qt::KeyboardModifiers modifiers =
          key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
      QTest::keyClick(dialog_->focusWidget(), key, modifiers);
      // Waits for further buffers after each key, which gives an unwanted restart time to show in
      // the counts below.
      ExpectPlaying();
    }
  }
  // Play and both track buttons restart the running track with a reset, so an unchanged count
  // rules out all three.
  EXPECT_EQ(count(Event::kReset), resets);
  EXPECT_EQ(count(Event::kOpen), opens);
  EXPECT_EQ(machine.currentTrack.load(), 1);
  EXPECT_EQ(text(control::kTrackDisplay), "2 / 3");
  EXPECT_FALSE(checked(control::kTrace));
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_TRUE(prompter_.messageTexts().empty());
  click(control::kStop);
  ExpectStopped();
}

TEST_F(PlaybackCommands, ReturnAndEnterPressTheFocusedButton) {
  Load({.totalSongs = 3});
  click(control::kPlay);
  ExpectPlaying();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key == Qt::Key_Enter ? "Enter" : "Return");
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    const auto press = [&](int id) {
      dialog_->control(id)->setFocus();
      // The key goes to the focused button, as it would from the keyboard.
      QTest::keyClick(dialog_->focusWidget(), key, modifiers);
    };
    // Play while playing restarts the track on the running thread.
    const int resets = count(Event::kReset);
    press(control::kPlay);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count(Event::kReset) > resets; }, kWaitMs));
    ExpectPlaying();
    // Still one opening in the second round too, since nothing in the loop stops the thread.
    EXPECT_EQ(count(Event::kOpen), 1);

    press(control::kNext);
    EXPECT_EQ(text(control::kTrackDisplay), "2 / 3");
    // Goes back to the first track, so the round for Enter starts as the one for Return did.
    press(control::kPrevious);
    EXPECT_EQ(text(control::kTrackDisplay), "1 / 3");
  }
  // Tried after the loop, because Stop ends the playback that the loop relies on.
  dialog_->control(control::kStop)->setFocus();
  QTest::keyClick(dialog_->focusWidget(), Qt::Key_Return);
  ExpectStopped();
  // Esc still leaves the dialog, from any control.
  dialog_->control(control::kTraceFrom)->setFocus();
  QTest::keyClick(dialog_->focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(dialog_->isVisible());
  // The same result as leaving by the Exit button or the close box.
  EXPECT_EQ(dialog_->result(), 2);
}

}  // namespace
}  // namespace brimtone
