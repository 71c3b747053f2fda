// What the dialog adds on a desktop: a file named at start-up, dropped
// files, the header's texts as tool tips and the chooser's first folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <cstring>
#include <filesystem>

#include "dialog_fixture.h"
#include "drop_events.h"
#include "machine/host.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "nsf_image.h"
#include "settings_bytes.h"
#include "ui/header_tooltip.h"
#include "ui/main_dialog.h"

namespace brimtone {
namespace {

using test::DialogTest;
using test::Drop;
using test::FileUrl;
using test::SettingsBytes;
using test::Urls;
using test::WriteBytes;

// The loader's whole message for a path it cannot open, line breaks included, so any change of
// wording shows up in the tests that compare with it.
std::string OpenFailure(const std::string& path) {
  return "Error:\nUnable to open file: \n" + path + "\nfor reading";
}

using DesktopStartup = DialogTest;

TEST_F(DesktopStartup, AFileNamedAtStartUpIsLoadedInPlaceOfTheRememberedOne) {
  const std::string remembered = test::WriteNsf(dir_, "remembered.nsf", {.totalSongs = 2});
  // The two files differ in track count, 2 against 5, so "3 / 5" below can come only from the
  // named file.
  const std::string named = test::WriteNsf(dir_, "named.nsf", {.totalSongs = 5, .startingSong = 3});
  // The arguments are the trace flag, the log mode, the two trace bounds, the NSF path and the log
  // path. A mode of 0 shows as "Append", although that is entry 1 of the combo box.
  WriteBytes(settingsFile_, SettingsBytes(1, 0, 7, 9, remembered, "/logs/trace.txt"));
  OpenDialog({.file = named});
  EXPECT_EQ(text(control::kCurrentFile), named);
  EXPECT_EQ(text(control::kTrackDisplay), "3 / 5");
  EXPECT_STREQ(nsfPath, named.c_str());
  EXPECT_TRUE(machine.loaded);
  // The trace options still come from the settings.
  EXPECT_TRUE(checked(control::kTrace));
  EXPECT_EQ(text(control::kLogMode), "Append");
  EXPECT_EQ(text(control::kTraceFrom), "7");
  EXPECT_EQ(text(control::kTraceTo), "9");
  EXPECT_EQ(text(control::kLogPath), "/logs/trace.txt");
  EXPECT_TRUE(prompter_.messageTexts().empty());
}

TEST_F(DesktopStartup, AFailingFileShowsTheLoadersMessageAndLeavesNothingLoaded) {
  // The remembered file would load; the named one is missing.
  const std::string remembered = test::WriteNsf(dir_, "remembered.nsf", {});
  const std::string missing = dir_ + "/missing.nsf";
  // The remembered file is a loadable one, so empty fields after start-up prove that the dialog
  // does not fall back to it.
  WriteBytes(settingsFile_, SettingsBytes(0, 1, 0, 0, remembered, ""));
  OpenDialog({.file = missing});
  EXPECT_EQ(prompter_.messageTexts(), std::vector<std::string>{OpenFailure(missing)});
  EXPECT_EQ(text(control::kCurrentFile), "");
  EXPECT_EQ(text(control::kTrackDisplay), "-- / --");
  EXPECT_FALSE(machine.loaded);
  // As after a failed Load, Reload tries the same path again.
  test::WriteNsf(dir_, "missing.nsf", {});
  // The file now exists at the very path that failed. Reload can find it only because the path was
  // kept while the field showed nothing.
  click(control::kReload);
  EXPECT_EQ(text(control::kCurrentFile), missing);
  EXPECT_TRUE(machine.loaded);
}

TEST_F(DesktopStartup, AFailingFileWithoutASettingsFileEndsTheSameWay) {
  // These five bytes are just the NSF signature. The file opens, so the message must come from the
  // length check and not from a failed open.
  const std::string bad = WriteBytes(dir_ + "/short.nsf", "NESM\x1a");
  OpenDialog({.file = bad});
  EXPECT_EQ(prompter_.messageTexts(), std::vector<std::string>{"Error:\nFile is not long enough."});
  EXPECT_EQ(text(control::kCurrentFile), "");
  EXPECT_FALSE(machine.loaded);
}

using DesktopDrop = DialogTest;

TEST_F(DesktopDrop, OneFileLoadsAsLoadDoes) {
  MainDialog& dialog = OpenDialog();
  const std::string nsf = test::WriteNsf(dir_, "tune.nsf", {.totalSongs = 4, .startingSong = 2});
  // Drop handles pending events before it returns, so the load is finished when the fields are
  // read, even if the dialog puts the work off until after the event.
  EXPECT_TRUE(Drop(&dialog, Urls({FileUrl(nsf)})));
  EXPECT_EQ(text(control::kCurrentFile), nsf);
  EXPECT_EQ(text(control::kTrackDisplay), "2 / 4");
  EXPECT_TRUE(machine.loaded);

  // A file that fails fails as a chosen one does.
  const std::string missing = dir_ + "/missing.nsf";
  // True says only that the dialog accepted both the drag and the drop. The load itself still
  // fails, which the message and the empty field show.
  EXPECT_TRUE(Drop(&dialog, Urls({FileUrl(missing)})));
  EXPECT_EQ(prompter_.messageTexts(), std::vector<std::string>{OpenFailure(missing)});
  EXPECT_EQ(text(control::kCurrentFile), "");
  // The failed path stays in nsfPath although the field is empty.
  EXPECT_STREQ(nsfPath, missing.c_str());
  EXPECT_FALSE(machine.loaded);
}

TEST_F(DesktopDrop, OfSeveralFilesTheFirstIsTaken) {
  MainDialog& dialog = OpenDialog();
  const std::string first = test::WriteNsf(dir_, "first.nsf", {});
  const std::string second = test::WriteNsf(dir_, "second.nsf", {});
  // Both files would load, so the field alone tells which one was taken.
  EXPECT_TRUE(Drop(&dialog, Urls({FileUrl(first), FileUrl(second)})));
  EXPECT_EQ(text(control::kCurrentFile), first);
  // Items that are not local files are passed over.
  EXPECT_TRUE(Drop(&dialog, Urls({QUrl("https://example.org/a.nsf"), FileUrl(second)})));
  // Taken though it is second in the list: the web address before it does not count as the first
  // file.
  EXPECT_EQ(text(control::kCurrentFile), second);
}

TEST_F(DesktopDrop, WhatIsNotALocalFileIsIgnored) {
  MainDialog& dialog = OpenDialog();
  const std::string nsf = test::WriteNsf(dir_, "tune.nsf", {});
  // A file is loaded beforehand, so an ignored drop has something it could wrongly replace or
  // clear.
  prompter_.NextNsfChoice(nsf);
  click(control::kLoad);
  ASSERT_TRUE(machine.loaded);

  // This local hides the fixture's text(), which is why the check below has to call this->text().
  auto* text = new QMimeData;
  // The text is the path of a loadable file, so it is turned down for being text and not for what
  // it names.
  text->setText(QString::fromStdString(nsf));
  // A web address, an empty list and plain text. Drop deletes its data, so each object serves for
  // one drop.
  for (QMimeData* data : {Urls({QUrl("https://example.org/a.nsf")}), Urls({}), text}) {
    EXPECT_FALSE(Drop(&dialog, data));
  }
  EXPECT_EQ(this->text(control::kCurrentFile), nsf);
  EXPECT_TRUE(machine.loaded);
  EXPECT_TRUE(prompter_.messageTexts().empty());
}

TEST_F(DesktopDrop, AFileDroppedOnAnEditLoadsAndLeavesTheEditAsItWas) {
  OpenDialog();
  const std::string nsf = test::WriteNsf(dir_, "tune.nsf", {});
  // The field starts with a text, so an inserted path and a replaced one would both be noticed.
  setText(control::kLogPath, "/logs/trace.txt");
  // File managers offer the path as text too, which an edit would take.
  QMimeData* data = Urls({FileUrl(nsf)});
  data->setText(QString::fromStdString(nsf));
  // The events go to the edit itself and not to the dialog, so the path would land in the field if
  // the edit handled them in its usual way.
  EXPECT_TRUE(Drop(dialog_->control(control::kLogPath), data));
  EXPECT_EQ(text(control::kCurrentFile), nsf);
  EXPECT_EQ(text(control::kLogPath), "/logs/trace.txt");
}

using DesktopTooltips = DialogTest;

// Reads the tip as the widget stores it, before Qt decides how to draw it.
std::string ToolTip(const MainDialog& dialog, int id) {
  return dialog.control(id)->toolTip().toStdString();
}

TEST_F(DesktopTooltips, TheFileFieldAndTrackDisplayShowTheHeadersTexts) {
  MainDialog& dialog = OpenDialog();
  const std::string full = test::WriteNsf(
      dir_, "full.nsf", {.title = "Morning Run", .artist = "A. Composer", .copyright = "2026 Us"});
  const std::string none = test::WriteNsf(dir_, "none.nsf", {});
  // The positions are noted before the load because the header's texts belong in the tips alone
  // and must not move or stretch the two fields.
  const QRect fieldBefore = dialog.control(control::kCurrentFile)->geometry();
  const QRect trackBefore = dialog.control(control::kTrackDisplay)->geometry();

  prompter_.NextNsfChoice(full);
  click(control::kLoad);
  for (int id : {control::kCurrentFile, control::kTrackDisplay}) {
    EXPECT_EQ(ToolTip(dialog, id), "Morning Run\nA. Composer\n2026 Us") << id;
  }
  EXPECT_EQ(dialog.control(control::kCurrentFile)->geometry(), fieldBefore);
  EXPECT_EQ(dialog.control(control::kTrackDisplay)->geometry(), trackBefore);

  // Loaded after a file with all three texts, so an empty tip shows that the earlier one was taken
  // away.
  prompter_.NextNsfChoice(none);
  click(control::kLoad);
  for (int id : {control::kCurrentFile, control::kTrackDisplay}) {
    EXPECT_EQ(ToolTip(dialog, id), "") << id;
  }

  // Reload reads the texts again, and a failed load clears them.
  test::WriteNsf(dir_, "none.nsf", {.artist = "Late Artist"});
  click(control::kReload);
  EXPECT_EQ(ToolTip(dialog, control::kTrackDisplay), "Late Artist");
  std::filesystem::remove(none);
  click(control::kReload);
  EXPECT_EQ(ToolTip(dialog, control::kCurrentFile), "");
  EXPECT_EQ(ToolTip(dialog, control::kTrackDisplay), "");
}

TEST_F(DesktopTooltips, TheRememberedFileShowsItsTextsAtStartUp) {
  const std::string nsf = test::WriteNsf(dir_, "tune.nsf", {.title = "Lantern"});
  WriteBytes(settingsFile_, SettingsBytes(0, 1, 0, 0, nsf, ""));
  MainDialog& dialog = OpenDialog();
  // No button was clicked: a load from the settings file sets the tips too.
  EXPECT_EQ(ToolTip(dialog, control::kCurrentFile), "Lantern");
}

TEST(HeaderTooltip, TakesEachTextAsStoredOneALineWithoutTheEmptyOnes) {
  struct Case {
    const char* name;
    std::string title, artist, copyright;
    QString expected;
  };
  // The last two cases spell the same word. A lone E9 byte is not valid UTF-8, so it is read as
  // Latin-1 and gives the same letter as the pair C3 A9.
  const Case cases[] = {
      {"all three", "Title", "Artist", "(c) Someone", "Title\nArtist\n(c) Someone"},
      {"none", "", "", "", ""},
      {"empty artist", "Title", "", "(c)", "Title\n(c)"},
      {"blanks kept", " Title ", "", "", " Title "},
      {"a full field has no zero", std::string(32, 'x'), "", "", QString(32, QLatin1Char('x'))},
      {"UTF-8", "Caf\xc3\xa9", "", "", QStringLiteral("Caf\u00e9")},
      {"Latin-1", "Caf\xe9", "", "", QStringLiteral("Caf\u00e9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header starts as all zeros, so a short text ends at the first zero byte. The
    // 32-character title fills its field, and reading has to stop at the field's end instead.
    NsfHeader header{};
    // Copies the characters without a terminator. No case may be longer than 32 bytes, or the copy
    // would run past its field.
    std::memcpy(header.songName, c.title.data(), c.title.size());
    std::memcpy(header.artist, c.artist.data(), c.artist.size());
    std::memcpy(header.rightsHolder, c.copyright.data(), c.copyright.size());
    EXPECT_EQ(HeaderTooltip(header), c.expected);
  }
}

TEST(HeaderTooltip, TextThatLooksLikeMarkupIsShownAsItIs) {
  for (const QString& text : {QStringLiteral("<b>Title</b>\nArtist"), QStringLiteral("Plain")}) {
    QTextDocument shown;
    const QString tip = PlainToolTip(text);
    // Qt makes the same test on a tool tip to choose between markup and plain text, so the tip is
    // rendered here as a user would see it.
    if (Qt::mightBeRichText(tip)) {
      shown.setHtml(tip);
    } else {
      shown.setPlainText(tip);
    }
    // Tags and line breaks must both come back: "<b>Title</b>" stays visible as typed, with
    // "Artist" on the next line.
    EXPECT_EQ(shown.toPlainText(), text);
  }
}

using DesktopChooser = DialogTest;

TEST_F(DesktopChooser, LoadStartsAmongTheDemosUntilAFileWasNamed) {
  const std::string demos = dir_ + "/demos";
  OpenDialog({.demoFolder = demos});
  const std::string nsf = test::WriteNsf(dir_, "tune.nsf", {});
  // A cancelled choice sets no path, so the next Load still starts among the demos.
  prompter_.NextNsfChoice(std::nullopt);
  click(control::kLoad);
  prompter_.NextNsfChoice(nsf);
  click(control::kLoad);
  // Once a file was loaded the chooser offers it, in its own folder, also
  // after it failed.
  std::filesystem::remove(nsf);
  click(control::kReload);
  click(control::kLoad);
  // One entry for each of the three Load clicks; Reload asks nothing. Once a path is known the
  // folder is passed empty, since the path already says where to start.
  EXPECT_EQ(prompter_.offeredNsfPaths(), (std::vector<std::string>{"", "", nsf}));
  EXPECT_EQ(prompter_.offeredNsfFolders(), (std::vector<std::string>{demos, demos, ""}));
}

TEST_F(DesktopChooser, AFailedStartUpFileIsOfferedFirst) {
  const std::string missing = dir_ + "/missing.nsf";
  // A demo folder is given as well, to show that the path of the failed file wins over it.
  OpenDialog({.file = missing, .demoFolder = dir_ + "/demos"});
  click(control::kLoad);
  EXPECT_EQ(prompter_.offeredNsfPaths(), std::vector<std::string>{missing});
  EXPECT_EQ(prompter_.offeredNsfFolders(), std::vector<std::string>{""});
}

}  // namespace
}  // namespace brimtone
