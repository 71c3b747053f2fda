/*
 * Drives the main dialog through clicks and keys and checks its fields, the process-wide machine
 * and nsfPath, and the bytes of the settings file. The dialog reads that file while it is built,
 * so a test that needs one writes it before OpenDialog, and saved bytes are read after the dialog
 * was left. Choices and answers are queued on the scripted prompter before the click that asks for
 * them, because the click runs the whole command. Tests that need a second dialog close the first
 * one before they open it.
 */
#include "ui/main_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "dialog_fixture.h"
#include "machine/host.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "nsf_image.h"
#include "settings_bytes.h"
#include "support/test_paths.h"
#include "ui/path_limit.h"

namespace brimtone {
namespace {

using test::DialogTest;
using test::ReadBytes;
using test::SettingsBytes;
using test::WriteBytes;

using MainDialogStartup = DialogTest;

TEST_F(MainDialogStartup, ShowsTheInitialFieldsWithoutASettingsFile) {
  MainDialog& dialog = OpenDialog();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Brimtone");
  EXPECT_EQ(text(control::kStatus), "Stopped");
  EXPECT_EQ(text(control::kTrackDisplay), "-- / --");
  EXPECT_EQ(text(control::kTraceFrom), "0");
  EXPECT_EQ(text(control::kTraceTo), "0");
  EXPECT_EQ(text(control::kLogMode), "Overwrite");
  // Other tests pick the log mode by its index, so the order of the two entries matters as much as
  // their names.
  auto* combo = qobject_cast<QComboBox*>(dialog.control(control::kLogMode));
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1).toStdString(), "Append");
  EXPECT_FALSE(checked(control::kTrace));
  EXPECT_EQ(text(control::kCurrentFile), "");
  EXPECT_EQ(text(control::kLogPath), "");
  // The field shows what was loaded and cannot be typed into; another file comes in through a
  // load.
  EXPECT_TRUE(qobject_cast<QLineEdit*>(dialog.control(control::kCurrentFile))->isReadOnly());
  // Asks the dialog for its own focus child, which does not depend on the window being the active
  // one.
  EXPECT_EQ(dialog.focusWidget(), dialog.control(control::kLoad));
  EXPECT_TRUE(prompter_.messageTexts().empty());
}

TEST_F(MainDialogStartup, ShowsTheSettingsFileOverTheInitialFields) {
  // The log mode is stored the other way round from the combo box: 0 in the file is "Append",
  // which is entry 1 there. The NSF path is empty, so nothing is loaded.
  WriteBytes(settingsFile_, SettingsBytes(1, 0, 7, 9, "", "/logs/trace.txt"));
  OpenDialog();
  EXPECT_EQ(text(control::kTraceFrom), "7");
  EXPECT_EQ(text(control::kTraceTo), "9");
  EXPECT_EQ(text(control::kLogMode), "Append");
  EXPECT_TRUE(checked(control::kTrace));
  EXPECT_EQ(text(control::kLogPath), "/logs/trace.txt");
  EXPECT_EQ(text(control::kStatus), "Stopped");
}

TEST_F(MainDialogStartup, PlacesControlsInDialogUnitsOfItsFont) {
  const QFont original = QApplication::font();
  // With two font sizes, positions fixed in pixels could not pass both rounds.
  for (int pointSize : {8, 16}) {
    SCOPED_TRACE(pointSize);
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    // Set before the dialog is built, because its layout follows from the font it has then.
    QApplication::setFont(font);
    MainDialog& dialog = OpenDialog();
    const DialogBaseUnits units = BaseUnitsOf(dialog.fontMetrics());
    // Turns a rectangle in dialog units into pixels with the base units of this dialog's font, so
    // the expected values scale along with the real ones.
    const auto pixels = [&](DialogRect r) {
      const PixelRect p = ToPixels(r, units);
      return QRect(p.x, p.y, p.width, p.height);
    };
    EXPECT_EQ(dialog.size(), pixels({0, 0, 262, 164}).size());
    EXPECT_EQ(dialog.control(control::kExit)->geometry(), pixels({7, 143, 50, 14}));
    EXPECT_EQ(dialog.control(control::kPlay)->geometry(), pixels({133, 37, 43, 13}));
    EXPECT_EQ(dialog.control(control::kLogPath)->geometry(), pixels({7, 87, 147, 12}));
    EXPECT_EQ(dialog.control(control::kCurrentFile)->geometry(), pixels({7, 17, 147, 12}));
    // Labels keep their place and grow only when the text needs it.
    const QRect status = dialog.control(control::kStatus)->geometry();
    EXPECT_EQ(status.topLeft(), pixels({10, 35, 40, 8}).topLeft());
    EXPECT_GE(status.width(), pixels({10, 35, 40, 8}).width());
    const QRect track = dialog.control(control::kTrackDisplay)->geometry();
    // This label is held at its right edge, so a longer text makes it grow to the left. The status
    // label above keeps its left corner and grows to the right.
    EXPECT_EQ(track.right(), pixels({32, 45, 31, 8}).right());
    // Only the corner is compared. The 56 units of height are far more than a closed combo box
    // takes, so its size is not held to them.
    EXPECT_EQ(dialog.control(control::kLogMode)->geometry().topLeft(),
              pixels({156, 101, 99, 56}).topLeft());
    CloseDialog();
  }
  // The font belongs to the whole application and would otherwise stay at 16 points for the tests
  // that follow.
  QApplication::setFont(original);
}

TEST_F(MainDialogStartup, TabsThroughTheControlsInTemplateOrder) {
  MainDialog& dialog = OpenDialog();
  // The first and the last id are the same, so the 14 Tab presses visit 14 controls and also prove
  // that the order closes into a ring.
  const int order[] = {1002, 1007, 1003, 1004, 1005, 1006, 1009, 1010,
                       1014, 1011, 1012, 2,    1001, 1008, 1002};
  dialog.control(order[0])->setFocus();
  for (std::size_t i = 1; i < std::size(order); ++i) {
    // The key goes to whichever control has the focus now, so each step starts where the last one
    // really ended.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(dialog.focusWidget(), dialog.control(order[i])) << "after " << order[i - 1];
  }
}

using MainDialogExit = DialogTest;

TEST_F(MainDialogExit, ExitButtonEscAndCloseBoxSaveTheFieldsAndEndTheDialog) {
  struct Way {
    const char* name;
    void (*leave)(MainDialog&);
  };
  const Way ways[] = {
      {"Exit button",
       [](MainDialog& d) { QTest::mouseClick(d.control(control::kExit), Qt::LeftButton); }},
      {"Esc", [](MainDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close box", [](MainDialog& d) { d.close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Without the file of the round before, the dialog starts from its initial fields, and the
    // bytes read below must have been written in this round.
    std::filesystem::remove(settingsFile_);
    MainDialog& dialog = OpenDialog();
    setText(control::kTraceFrom, "123456789");
    // Text without a leading number is saved as 0, while the nine digits above must be saved
    // whole.
    setText(control::kTraceTo, "not a number");
    setText(control::kLogPath, "/logs/trace.txt");
    qobject_cast<QComboBox*>(dialog.control(control::kLogMode))->setCurrentIndex(1);
    // A click toggles the box. It starts unchecked, so one click turns tracing on.
    click(control::kTrace);
    way.leave(dialog);
    EXPECT_FALSE(dialog.isVisible());
    // Leaving the dialog gives the same result, 2, whichever way was used.
    EXPECT_EQ(dialog.result(), 2);
    const std::string bytes = ReadBytes(settingsFile_);
    // Two path fields of 260 bytes make 520, and the two flags and two numbers take the other 10.
    EXPECT_EQ(bytes.size(), 530u);
    EXPECT_EQ(bytes, SettingsBytes(1, 0, 123456789, 0, "", "/logs/trace.txt"));
    CloseDialog();
  }
}

TEST_F(MainDialogExit, PathsThatAreNotUtf8SurviveALoadAndAnExit) {
  // Latin-1 bytes as an older system might have named the files.
  const std::string nsf = test::WriteNsf(dir_, "m\xfasica-\xff.nsf", {});
  // The literal is split because the "e" after the escape is a hexadecimal digit and would be read
  // as part of it.
  const std::string log = dir_ +
                          "/tr\xe7"
                          "e.txt";
  const std::string bytes = SettingsBytes(1, 1, 0, 0, nsf, log);
  WriteBytes(settingsFile_, bytes);
  OpenDialog();
  EXPECT_TRUE(prompter_.messageTexts().empty());
  ASSERT_TRUE(machine.loaded);
  // The bytes FA and FF do not form valid UTF-8, so a path rebuilt from the displayed text would
  // no longer name this file.
  EXPECT_EQ(std::string(nsfPath), nsf);
  click(control::kExit);
  // Both paths come back byte for byte, so what is saved is not the displayed text when that text
  // was left alone.
  EXPECT_EQ(ReadBytes(settingsFile_), bytes);

  // A path typed over the shown one is saved as typed.
  CloseDialog();
  OpenDialog();
  setText(control::kLogPath, "/logs/typed.txt");
  click(control::kExit);
  // Only the edited path changes; the NSF path keeps its original bytes.
  EXPECT_EQ(ReadBytes(settingsFile_), SettingsBytes(1, 1, 0, 0, nsf, "/logs/typed.txt"));
}

TEST_F(MainDialogExit, ComboAndEditChangesAloneDoNothing) {
  MainDialog& dialog = OpenDialog();
  qobject_cast<QComboBox*>(dialog.control(control::kLogMode))->setCurrentIndex(1);
  QTest::keyClicks(dialog.control(control::kTraceFrom), "12");
  EXPECT_TRUE(dialog.isVisible());
  // The fields are written when the dialog is left, not at each change.
  EXPECT_FALSE(std::filesystem::exists(settingsFile_));
  EXPECT_TRUE(prompter_.messageTexts().empty());
}

using MainDialogChoosers = DialogTest;

TEST_F(MainDialogChoosers, BrowseShowsTheChosenLogPathAndCancelKeepsIt) {
  OpenDialog();
  prompter_.NextLogChoice("/logs/first.txt");
  click(control::kBrowse);
  EXPECT_EQ(text(control::kLogPath), "/logs/first.txt");

  // An empty choice stands for a cancelled chooser.
  prompter_.NextLogChoice(std::nullopt);
  click(control::kBrowse);
  EXPECT_EQ(text(control::kLogPath), "/logs/first.txt");
  // The second chooser is offered the path picked in the first, and the first is offered the still
  // empty field.
  EXPECT_EQ(prompter_.offeredLogPaths(), (std::vector<std::string>{"", "/logs/first.txt"}));
  EXPECT_TRUE(prompter_.messageTexts().empty());
}

TEST_F(MainDialogChoosers, PathsLongerThanTheSystemOpensAreRefusedNotCut) {
  OpenDialog();
  // One slash and kMaxPathBytes letters: a single byte over the limit.
  const std::string tooLong = "/" + std::string(kMaxPathBytes, 'x');
  // Multi-byte characters count as their bytes.
  const std::string tooLongUtf8 = "/" + std::string(kMaxPathBytes - 130, 'x') + [] {
    std::string s;
    for (int i = 0; i < 65; ++i) s += "\xC3\xA9";
    return s;
  }();
  // One slash, kMaxPathBytes - 130 letters and 65 letters of two bytes come to kMaxPathBytes + 1
  // bytes but only kMaxPathBytes - 64 characters. A check that counted characters would let this
  // path through.
  ASSERT_EQ(tooLongUtf8.size(), kMaxPathBytes + 1);
  for (const std::string& path : {tooLong, tooLongUtf8}) {
    prompter_.ClearMessages();
    prompter_.NextLogChoice(path);
    click(control::kBrowse);
    prompter_.NextNsfChoice(path);
    click(control::kLoad);
    // One message from each button, and the checks below show that no shortened path was left in a
    // field or in nsfPath.
    EXPECT_EQ(prompter_.messageTexts(),
              (std::vector<std::string>{PathTooLongMessage(path), PathTooLongMessage(path)}));
    EXPECT_EQ(text(control::kLogPath), "");
    EXPECT_EQ(text(control::kCurrentFile), "");
    EXPECT_STREQ(nsfPath, "");
  }
}

TEST_F(MainDialogChoosers, TypingStopsAtTheLongestPathTheSystemOpens) {
  MainDialog& dialog = OpenDialog();
  QWidget* field = dialog.control(control::kLogPath);
  setText(control::kLogPath, std::string(kMaxPathBytes - 2, 'a'));
  // Two bytes are free, so two of the five letters fit and three are dropped.
  QTest::keyClicks(field, QString(5, 'a'));
  EXPECT_EQ(text(control::kLogPath), std::string(kMaxPathBytes, 'a'));

  // Counted in bytes: a two-byte letter does not fit where one byte does.
  const auto type = [&](const QString& letter) {
    // The event carries only the letter as its text and no key code, so it reaches the field as
    // plain input, whatever the keyboard layout.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, letter);
    QApplication::sendEvent(field, &press);
  };
  setText(control::kLogPath, std::string(kMaxPathBytes - 1, 'a'));
  // One byte is free and this letter needs two in UTF-8, so it is refused whole.
  type(QStringLiteral("\u00e9"));
  EXPECT_EQ(text(control::kLogPath).size(), kMaxPathBytes - 1);
  // A one-byte letter still fits, so the refusal before it did not lock the field.
  type(QStringLiteral("b"));
  EXPECT_EQ(text(control::kLogPath), std::string(kMaxPathBytes - 1, 'a') + "b");
}

TEST_F(MainDialogChoosers, CancelledLoadChangesNothing) {
  OpenDialog();
  // Written straight into nsfPath, with the field left empty, to show that the chooser starts from
  // nsfPath and not from the field.
  std::strcpy(nsfPath, "/music/earlier.nsf");
  prompter_.NextNsfChoice(std::nullopt);
  click(control::kLoad);
  EXPECT_EQ(prompter_.offeredNsfPaths(), std::vector<std::string>{"/music/earlier.nsf"});
  EXPECT_STREQ(nsfPath, "/music/earlier.nsf");
  EXPECT_EQ(text(control::kCurrentFile), "");
  EXPECT_EQ(text(control::kTrackDisplay), "-- / --");
}

using MainDialogLoading = DialogTest;

TEST_F(MainDialogLoading, LoadAndReloadIncludingAfterAFailedLoad) {
  OpenDialog();
  const std::string nsf = test::WriteNsf(dir_, "tune.nsf", {.totalSongs = 4, .startingSong = 2});
  prompter_.NextNsfChoice(nsf);
  click(control::kLoad);
  EXPECT_EQ(text(control::kCurrentFile), nsf);
  EXPECT_EQ(text(control::kTrackDisplay), "2 / 4");
  EXPECT_TRUE(machine.loaded);

  // Moves off the starting track first; otherwise Reload would have nothing to put back.
  click(control::kNext);
  EXPECT_EQ(text(control::kTrackDisplay), "3 / 4");
  // Reload starts again at the file's starting track.
  click(control::kReload);
  EXPECT_EQ(text(control::kTrackDisplay), "2 / 4");

  std::filesystem::remove(nsf);
  click(control::kReload);
  EXPECT_EQ(prompter_.messageTexts(),
            std::vector<std::string>{"Error:\nUnable to open file: \n" + nsf + "\nfor reading"});
  EXPECT_EQ(text(control::kCurrentFile), "");
  EXPECT_EQ(text(control::kTrackDisplay), "-- / --");
  EXPECT_FALSE(machine.loaded);

  // The path is kept, so Reload tries the same file again.
  test::WriteNsf(dir_, "tune.nsf", {.totalSongs = 4, .startingSong = 2});
  click(control::kReload);
  EXPECT_EQ(text(control::kCurrentFile), nsf);
  EXPECT_TRUE(machine.loaded);

  // A failed last load is saved as no file.
  std::filesystem::remove(nsf);
  click(control::kReload);
  click(control::kExit);
  // The field was empty on leaving, so an empty path is saved although Reload could still use the
  // kept one.
  EXPECT_EQ(ReadBytes(settingsFile_), SettingsBytes(0, 1, 0, 0, "", ""));
}

TEST_F(MainDialogLoading, LongPathsLoadAndTraceButAreSavedAsNoPath) {
  // Far longer than the settings file's 260-byte fields, in three-byte letters.
  const std::string deep = test::MakeDeepFolder(dir_, 3000);
  const std::string nsf = test::WriteNsf(deep, "tune.nsf", {.totalSongs = 4, .startingSong = 2});
  const std::string log = deep + "/trace.log";
  OpenDialog();
  prompter_.NextLogChoice(log);
  click(control::kBrowse);
  prompter_.NextNsfChoice(nsf);
  click(control::kLoad);
  EXPECT_TRUE(prompter_.messageTexts().empty());
  EXPECT_EQ(text(control::kLogPath), log);
  EXPECT_EQ(text(control::kCurrentFile), nsf);
  EXPECT_EQ(text(control::kTrackDisplay), "2 / 4");
  // The path in memory is whole; only the settings file has the shorter limit.
  EXPECT_EQ(std::string(nsfPath), nsf);
  EXPECT_TRUE(machine.loaded);
  click(control::kReload);
  EXPECT_TRUE(machine.loaded);
  click(control::kExit);
  // A path that does not fit is saved as empty. Cut to the field's size it would name something
  // else at the next start.
  EXPECT_EQ(ReadBytes(settingsFile_), SettingsBytes(0, 1, 0, 0, "", ""));
}

TEST_F(MainDialogLoading, ReloadWithAnEmptyPathClearsTheFieldsSilently) {
  OpenDialog();
  click(control::kReload);
  EXPECT_EQ(text(control::kCurrentFile), "");
  EXPECT_EQ(text(control::kTrackDisplay), "-- / --");
  // Having no path at all is not an error, unlike a path that cannot be opened.
  EXPECT_TRUE(prompter_.messageTexts().empty());
}

TEST_F(MainDialogLoading, VersionQuestionLoadsOnlyOnYes) {
  const std::string question = "Warning:\nFile has an invalid version number.  Open anyway?";
  const std::string nsf = test::WriteNsf(dir_, "v3.nsf", {.version = 3});
  struct Case {
    MessageAnswer answer;
    bool loads;
  };
  // Cancel counts as No: only Yes goes on with the load.
  for (const Case c : {Case{MessageAnswer::Yes, true}, Case{MessageAnswer::No, false},
                       Case{MessageAnswer::Cancel, false}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    OpenDialog();
    prompter_.ClearMessages();
    // Queued before the click, since the question is asked while the click is still being handled.
    prompter_.AnswerQuestions({c.answer});
    prompter_.NextNsfChoice(nsf);
    click(control::kLoad);
    EXPECT_EQ(prompter_.messageTexts(), std::vector<std::string>{question});
    EXPECT_EQ(prompter_.messageButtons(), std::vector<MessageButtons>{MessageButtons::YesNoCancel});
    EXPECT_EQ(machine.loaded, c.loads);
    EXPECT_EQ(text(control::kCurrentFile), c.loads ? nsf : "");
    // "1 / 3" comes from the defaults of NsfImage: starting song 1 of 3.
    EXPECT_EQ(text(control::kTrackDisplay), c.loads ? "1 / 3" : "-- / --");
    CloseDialog();
  }
}

TEST_F(MainDialogLoading, ZeroTracksAssume255AndTheButtonsStopAtBothEnds) {
  const std::string nsf = test::WriteNsf(dir_, "zero.nsf", {.totalSongs = 0, .startingSong = 0});
  WriteBytes(settingsFile_, SettingsBytes(0, 1, 0, 0, nsf, ""));
  OpenDialog();
  // Both warnings already appear while the dialog opens, because the file comes from the settings.
  // Their order is checked too.
  EXPECT_EQ(prompter_.messageTexts(),
            (std::vector<std::string>{
                "Warning:\nNSF has a total of zero tracks!\nBrimtone will assume 255 tracks.",
                "Warning:\nNSF starts on track zero.\nBrimtone will assume to start on track 1."}));
  EXPECT_EQ(text(control::kTrackDisplay), "1 / 255");
  click(control::kPrevious);
  EXPECT_EQ(text(control::kTrackDisplay), "1 / 255");
  // Tracks count from 0 inside the machine and from 1 on the display. From 253 one click reaches
  // 254, shown as 255, and the next click has to stay there.
  machine.currentTrack.store(253);
  click(control::kNext);
  EXPECT_EQ(text(control::kTrackDisplay), "255 / 255");
  click(control::kNext);
  EXPECT_EQ(text(control::kTrackDisplay), "255 / 255");
  EXPECT_EQ(machine.currentTrack.load(), 254);
}

TEST_F(MainDialogLoading, TrackButtonsAndPlayDoNothingWithoutAFile) {
  OpenDialog();
  // With no file there is no track to move to and nothing to play, and the clicks must pass
  // without a message.
  for (int id : {control::kPrevious, control::kNext, control::kPlay}) click(id);
  EXPECT_EQ(text(control::kTrackDisplay), "-- / --");
  EXPECT_EQ(text(control::kStatus), "Stopped");
  EXPECT_TRUE(prompter_.messageTexts().empty());
}

}  // namespace
}  // namespace brimtone
