/*
 * Checks LoadSettings and SaveSettings against the exact bytes of the settings file. A test either
 * writes a file with SettingsBytes, loads it and looks at the controls, or fills the controls,
 * saves and compares the file. Both functions work on globals (settingsPath, traceSettings,
 * nsfPath, machine), so the fixture resets the program state in a new folder before each test. The
 * last tests cover what a save does to a file that is already there: kept when the save fails,
 * replaced whole when it succeeds.
 */
#include "ui/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "dialog_fixture.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "nsf_image.h"
#include "player/frame_loop.h"
#include "settings_bytes.h"
#include "support/file_size_limit.h"
#include "support/recording_host.h"
#include "support/test_paths.h"

namespace brimtone {
namespace {

using test::ReadBytes;
using test::SettingsBytes;
using test::WriteBytes;

// The recording host with the two setters the settings use.
class SettingsHost final : public test::RecordingHost {
 public:
  void CheckControl(int control, bool checked) override {
    SetChecked(control, checked);
    ++setterCalls;
  }
  void SelectComboItem(int control, int index) override {
    SetComboSelection(control, index);
    ++setterCalls;
  }
  // Counts calls through the two overridden setters only. Tests prepare controls with SetChecked
  // and SetComboSelection, which leave it alone, so zero means that the settings code set neither
  // kind of control.
  int setterCalls = 0;
};

class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir();
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // folder name.
    ASSERT_FALSE(dir_.empty());
    test::ResetProgramState(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
  SettingsHost host_;
};

struct ShownSettings {
  std::string from, to;
  // The reverse of the file's overwrite byte: a zero byte shows item 1 (append), a non-zero or
  // absent one shows item 0 (overwrite).
  int combo;
  bool trace;
  std::string nsf, log;
};

struct LoadCase {
  const char* name;
  std::string bytes;
  ShownSettings shown;
};

TEST_F(SettingsFileTest, LoadShowsWhatTheFileHoldsAndDefaultsForWhatItLacks) {
  const std::string full = SettingsBytes(1, 0, 5, 4000000000u, "", "/logs/trace.txt");
  // Strings with zeros inside are given a length, or they would end at the first zero. In "cut
  // number" the bytes 34 12 read as 0x1234, which is 4660. In "cut path" the log path starts at 2
  // + 8 + 260 = 270, so 274 bytes leave four characters of it, "/log".
  const LoadCase cases[] = {
      {"empty file", "", {"0", "0", 0, false, "", ""}},
      {"trace byte only", "\x01", {"0", "0", 0, true, "", ""}},
      {"append", std::string("\x00\x00", 2), {"0", "0", 1, false, "", ""}},
      // A number cut short keeps the bytes that were read.
      {"cut number", std::string("\x00\x01\x34\x12", 4), {"4660", "0", 0, false, "", ""}},
      {"non-zero flags", SettingsBytes(0x80, 0xFF, 0, 0, "", ""), {"0", "0", 0, true, "", ""}},
      {"full", full, {"5", "4000000000", 1, true, "", "/logs/trace.txt"}},
      {"bytes past 530 ignored",
       full + "tail",
       {"5", "4000000000", 1, true, "", "/logs/trace.txt"}},
      {"cut path", full.substr(0, 274), {"5", "4000000000", 1, true, "", "/log"}},
      {"junk after the zero",
       SettingsBytes(0, 1, 0, 0, "", std::string("a.txt\0junk", 10)),
       {"0", "0", 0, false, "", "a.txt"}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(settingsPath, c.bytes);
    // Drops the texts and messages of the case before, so that each check sees this load only.
    host_.Clear();
    LoadSettings();
    EXPECT_EQ(host_.text(control::kTraceFrom), c.shown.from);
    EXPECT_EQ(host_.text(control::kTraceTo), c.shown.to);
    EXPECT_EQ(host_.GetComboSelection(control::kLogMode), c.shown.combo);
    EXPECT_EQ(host_.IsChecked(control::kTrace), c.shown.trace);
    EXPECT_EQ(host_.text(control::kCurrentFile), c.shown.nsf);
    EXPECT_EQ(host_.text(control::kLogPath), c.shown.log);
    // The path goes to the trace settings as well as to the control.
    EXPECT_EQ(traceSettings.logPath, c.shown.log);
    EXPECT_TRUE(host_.messages().empty());
  }
}

TEST_F(SettingsFileTest, LoadWithoutAFileChangesNothing) {
  // The folder is new and holds no settings file. That is no error: no message appears and the
  // controls are not even set to defaults.
  LoadSettings();
  EXPECT_TRUE(host_.textHistory(control::kTraceFrom).empty());
  EXPECT_TRUE(host_.textHistory(control::kCurrentFile).empty());
  EXPECT_EQ(host_.setterCalls, 0);
  EXPECT_TRUE(host_.messages().empty());
}

TEST_F(SettingsFileTest, PathFieldsWithoutAZeroAreTakenWholeAndSavedWhole) {
  // 260 bytes fill the field with no room for a zero; the buffers still hold them.
  const std::size_t nameBytes = 260 - dir_.size() - 1;
  // The name needs ".nsf" and at least one letter before it, and may not pass the 255 bytes that
  // common file systems allow. With a folder of 20 characters it has 260 - 20 - 1 = 239, of which
  // 235 are the letter n.
  ASSERT_GE(nameBytes, 5u);
  ASSERT_LE(nameBytes, 255u);
  const std::string nsf = test::WriteNsf(dir_, std::string(nameBytes - 4, 'n') + ".nsf", {});
  const std::string log = "/" + std::string(259, 'l');
  ASSERT_EQ(nsf.size(), 260u);
  const std::string bytes = SettingsBytes(0, 1, 0, 0, nsf, log);
  WriteBytes(settingsPath, bytes);
  LoadSettings();
  EXPECT_TRUE(host_.messages().empty());
  EXPECT_TRUE(machine.loaded);
  EXPECT_EQ(host_.text(control::kCurrentFile), nsf);
  EXPECT_EQ(host_.text(control::kLogPath), log);
  // Read as C strings, so the length comes out as 260 only if a zero follows the path in the
  // buffer.
  EXPECT_EQ(std::string(nsfPath), nsf);
  EXPECT_EQ(std::string(traceSettings.logPath), log);

  SaveSettings();
  EXPECT_EQ(ReadBytes(settingsPath), bytes);
}

TEST_F(SettingsFileTest, SaveWritesAPathTheFieldCannotHoldAsNoPath) {
  struct Case {
    std::size_t bytes;
    bool saved;
  };
  // 260 bytes just fill the field and 261 are one too many. A cut path would name another file, so
  // the whole field must be zeros.
  for (const Case c : {Case{260, true}, Case{261, false}, Case{4096, false}}) {
    SCOPED_TRACE(c.bytes);
    const std::string log = "/" + std::string(c.bytes - 1, 'l');
    host_.SetControlText(control::kLogPath, log);
    SaveSettings();
    // The empty path is passed explicitly, since SettingsBytes would itself cut a long path to 260
    // bytes.
    EXPECT_EQ(ReadBytes(settingsPath), SettingsBytes(0, 1, 0, 0, "", c.saved ? log : ""));
  }
}

TEST_F(SettingsFileTest, LoadNamingADeletedFileReportsItAndSavesNoFile) {
  const std::string missing = dir_ + "/gone.nsf";
  WriteBytes(settingsPath, SettingsBytes(0, 1, 0, 0, missing, ""));
  LoadSettings();
  EXPECT_EQ(host_.messageTexts(), std::vector<std::string>{"Error:\nUnable to open file: \n" +
                                                           missing + "\nfor reading"});
  EXPECT_EQ(host_.text(control::kCurrentFile), "");
  EXPECT_EQ(host_.text(control::kTrackDisplay), "-- / --");
  EXPECT_FALSE(machine.loaded);

  // After the failed load the missing path must not come back through a save: the field is written
  // empty.
  SaveSettings();
  EXPECT_EQ(ReadBytes(settingsPath), SettingsBytes(0, 1, 0, 0, "", ""));
}

TEST_F(SettingsFileTest, LoadLoadsTheRememberedFile) {
  const std::string nsf = test::WriteNsf(dir_, "tune.nsf", {});
  WriteBytes(settingsPath, SettingsBytes(0, 1, 0, 0, nsf, ""));
  LoadSettings();
  EXPECT_TRUE(machine.loaded);
  EXPECT_EQ(host_.text(control::kCurrentFile), nsf);
  EXPECT_EQ(host_.text(control::kTrackDisplay), "1 / 3");
}

TEST_F(SettingsFileTest, SaveWritesTheFieldsInTheirLayout) {
  host_.SetControlText(control::kTraceFrom, "5");
  host_.SetControlText(control::kTraceTo, "4000000000");
  host_.SetComboSelection(control::kLogMode, 1);
  host_.SetChecked(control::kTrace, true);
  // The loaded file's path is saved, whatever its field shows.
  std::strcpy(nsfPath, "/music/tune.nsf");
  // Set by hand along with nsfPath, so the save sees a loaded file without any file having to
  // exist.
  machine.loaded = true;
  host_.SetControlText(control::kCurrentFile, "/music/shown.nsf");
  host_.SetControlText(control::kLogPath, "/logs/trace.txt");
  SaveSettings();
  const std::string bytes = ReadBytes(settingsPath);
  ASSERT_EQ(bytes.size(), 530u);
  EXPECT_EQ(bytes, SettingsBytes(1, 0, 5, 4000000000u, "/music/tune.nsf", "/logs/trace.txt"));

  // Defaults: Overwrite, unchecked, nothing typed. A path kept from a failed
  // load is no loaded file.
  machine.loaded = false;
  host_.Clear();
  host_.SetComboSelection(control::kLogMode, 0);
  host_.SetChecked(control::kTrace, false);
  SaveSettings();
  // The numbers are still 5 and 4000000000 although the fields are now empty: text without a
  // number keeps the values parsed by the first save.
  EXPECT_EQ(ReadBytes(settingsPath), SettingsBytes(0, 1, 5, 4000000000u, "", ""));
}

TEST_F(SettingsFileTest, SaveParsesEighteenCharactersAndKeepsTheLastValueForText) {
  struct Case {
    const char* typed;
    uint32_t lastRead;
    uint32_t saved;
  };
  // Leading blanks are skipped and parsing stops at the first character that is no digit. The
  // 19-digit text is cut to 18 digits, which is still too large for 32 bits, so the last value 6
  // stays; 4294967295 is the largest that fits.
  const Case cases[] = {
      {"123456789", 3, 123456789u},
      {" 42", 3, 42u},
      {"12 apples", 3, 12u},
      {"abc", 77, 77u},
      {"", 77, 77u},
      // The eighteenth character is read, the nineteenth is not.
      {"                 9", 5, 9u},
      {"                  9", 5, 5u},
      {"1234567890123456789", 6, 6u},
      {"4294967295", 6, 4294967295u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Seeds the values to fall back on, each different from what its text could give.
    traceSettings.traceFrom.store(c.lastRead);
    traceSettings.traceTo.store(c.lastRead);
    host_.SetControlText(control::kTraceFrom, c.typed);
    host_.SetControlText(control::kTraceTo, c.typed);
    SaveSettings();
    EXPECT_EQ(ReadBytes(settingsPath), SettingsBytes(0, 1, c.saved, c.saved, "", ""));
    EXPECT_EQ(traceSettings.traceFrom.load(), c.saved);
  }
}

TEST_F(SettingsFileTest, ValuesSurviveASaveAndALoad) {
  WriteBytes(settingsPath, SettingsBytes(1, 0, 12, 33, "", "/logs/t.txt"));
  LoadSettings();
  // A range the user made unreadable keeps the value read from the file.
  host_.SetControlText(control::kTraceTo, "x");
  SaveSettings();
  EXPECT_EQ(ReadBytes(settingsPath), SettingsBytes(1, 0, 12, 33, "", "/logs/t.txt"));
}

// Sorted, because a directory is listed in no fixed order. Comparing the whole list also shows any
// temporary file a save left behind.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(SettingsFileTest, AFailedSaveLeavesTheOldFileAsItWas) {
  // The tail makes the old file 534 bytes long, a length no save writes, so even a partial rewrite
  // would show.
  const std::string old = SettingsBytes(1, 0, 7, 9, "", "/logs/old.txt") + "tail";
  host_.SetControlText(control::kLogPath, "/logs/new.txt");
  host_.SetControlText(control::kTraceFrom, "1");

  struct Case {
    const char* name;
    std::function<void()> save;
  };
  const Case cases[] = {
      {"write cut short",
       [] {
         // 100 bytes are fewer than the 530 of a save, so the write fails partway. The limit is
         // local to this lambda because the test writes the old file of 534 bytes again for the
         // next case.
         const test::FileSizeLimit limit(100);
         ASSERT_TRUE(limit.active());
         SaveSettings();
       }},
      {"folder gone",
       [this] {
         const std::string saved = settingsPath;
         settingsPath = dir_ + "/no/such/folder/Brimtone.dat";
         SaveSettings();
         EXPECT_FALSE(std::filesystem::exists(settingsPath));
         // Put back before the checks after the call, which read the old file through
         // settingsPath.
         settingsPath = saved;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(settingsPath, old);
    c.save();
    EXPECT_EQ(ReadBytes(settingsPath), old);
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"Brimtone.dat"});
    EXPECT_TRUE(host_.messages().empty());
  }

  // A folder under the file's name is not replaced, and nothing is left beside it.
  std::filesystem::remove(settingsPath);
  std::filesystem::create_directory(settingsPath);
  // A folder with something in it cannot be cleared by a plain remove, so the test also covers a
  // save that tries to delete what is in its way.
  WriteBytes(settingsPath + "/inside", "x");
  SaveSettings();
  EXPECT_TRUE(std::filesystem::is_directory(settingsPath));
  EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"Brimtone.dat"});
}

TEST_F(SettingsFileTest, SaveReplacesTheFileWholeKeepingItsModeAndLink) {
  host_.SetControlText(control::kLogPath, "/logs/new.txt");
  const std::string saved = SettingsBytes(0, 1, 0, 0, "", "/logs/new.txt");

  // A longer old file is not overwritten in place: none of its tail remains.
  WriteBytes(settingsPath, std::string(600, 'x'));
  // Read and write for the owner alone differs from the usual mode of a new file, so a replacement
  // that did not copy the mode would show.
  std::filesystem::permissions(
      settingsPath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  SaveSettings();
  EXPECT_EQ(ReadBytes(settingsPath), saved);
  EXPECT_EQ(std::filesystem::status(settingsPath).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"Brimtone.dat"});

  // A settings file that is a link to another file: that file is replaced.
  const std::string target = dir_ + "/elsewhere.dat";
  std::filesystem::rename(settingsPath, target);
  std::filesystem::create_symlink(target, settingsPath);
  host_.SetControlText(control::kLogPath, "/logs/linked.txt");
  SaveSettings();
  // Replacing the link itself would leave an ordinary file here and the old bytes in the target.
  EXPECT_TRUE(std::filesystem::is_symlink(settingsPath));
  EXPECT_EQ(ReadBytes(target), SettingsBytes(0, 1, 0, 0, "", "/logs/linked.txt"));
  EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"Brimtone.dat", "elsewhere.dat"}));
}

}  // namespace
}  // namespace brimtone
