/*
 * Checks how the player's command line is parsed and where its settings folder lies. The parsing
 * tests run tables of arguments through Parse and compare the kind, the options or part of the
 * text. The folder rule is tested first as a plain function of two values, then through the real
 * environment, where folders are created on disk. ScopedEnv puts the environment back afterwards,
 * so the tests that follow see what was there before.
 */
#include "ui/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/test_paths.h"
#include "ui/settings_location.h"

namespace brimtone {
namespace {

// Puts a program name at index 0, as main receives it, so the cases list only the real arguments.
PlayerCommandLine Parse(std::vector<const char*> args, const std::string& demoFolder = {}) {
  args.insert(args.begin(), "brimtone");
  return ParsePlayerCommandLine(static_cast<int>(args.size()), args.data(), demoFolder);
}

TEST(PlayerCommandLine, TakesOneFileAndTheSettingsOption) {
  // Relative names are expected as absolute paths, built from the folder the test runs in.
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::vector<const char*> args;
    std::optional<std::string> file;
    bool userSettings;
  };
  // The option may stand before or after the file. After "--" a name that begins with a dash is a
  // file, so "-odd.nsf" is not taken for an option.
  const Case cases[] = {
      {{}, std::nullopt, false},
      {{"/music/song.nsf"}, "/music/song.nsf", false},
      {{"song.nsf"}, here + "/song.nsf", false},
      {{"--user-settings", "/music/song.nsf"}, "/music/song.nsf", true},
      {{"/music/song.nsf", "--user-settings"}, "/music/song.nsf", true},
      {{"--user-settings"}, std::nullopt, true},
      {{"--", "-odd.nsf"}, here + "/-odd.nsf", false},
  };
  for (const Case& c : cases) {
    // front() needs at least one element, and the first case has none.
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.front());
    const PlayerCommandLine parsed = Parse(c.args);
    // A wrong kind ends the test here, with the parser's text as the explanation.
    ASSERT_EQ(parsed.kind, PlayerCommandLine::Run) << parsed.text;
    EXPECT_EQ(parsed.options.file, c.file);
    EXPECT_EQ(parsed.options.userSettings, c.userSettings);
  }
}

TEST(PlayerCommandLine, HelpVersionAndMistakes) {
  struct Case {
    std::vector<const char*> args;
    PlayerCommandLine::Kind kind;
    const char* shown;
  };
  // Each shown text needs to appear only somewhere in the output. Help wins even with a file
  // beside it, and an empty file name is a mistake, not the same as no name.
  const Case cases[] = {
      {{"--help"}, PlayerCommandLine::Help, "Usage: brimtone [OPTIONS] [FILE]"},
      {{"-h", "song.nsf"}, PlayerCommandLine::Help, "--user-settings"},
      {{"--version"}, PlayerCommandLine::Version, "brimtone " BRIMTONE_VERSION "\n"},
      {{"--bogus"}, PlayerCommandLine::Error, "brimtone: The following argument was not expected"},
      {{"a.nsf", "b.nsf"}, PlayerCommandLine::Error, "not expected: b.nsf"},
      {{""}, PlayerCommandLine::Error, "brimtone: FILE is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const PlayerCommandLine parsed = Parse(c.args);
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_NE(parsed.text.find(c.shown), std::string::npos) << parsed.text;
    // The help lays out FILE once, as brimtone-render's does.
    EXPECT_EQ(parsed.text.find("FILE FILE"), std::string::npos) << parsed.text;
    // A mistake is followed by the usage.
    if (c.kind == PlayerCommandLine::Error) {
      EXPECT_NE(parsed.text.find("Usage: brimtone"), std::string::npos) << parsed.text;
    }
  }
  // The help says where the demos are, when they are installed.
  EXPECT_NE(Parse({"--help"}, "/opt/b/share/brimtone").text.find("/opt/b/share/brimtone/"),
            std::string::npos);
  // Without a demo folder the help does not mention demos at all.
  EXPECT_EQ(Parse({"--help"}).text.find("Demo"), std::string::npos);
}

TEST(SettingsLocation, TheUsersFolderComesFromXdgConfigHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string folder;
  };
  // A null pointer stands for an unset variable. An empty or relative XDG value counts as unset
  // and HOME is used with .config added; if HOME is no absolute path either, the result is empty.
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/brimtone"},
      {nullptr, "/home/u", "/home/u/.config/brimtone"},
      {"", "/home/u", "/home/u/.config/brimtone"},
      {"relative/cfg", "/home/u", "/home/u/.config/brimtone"},
      {nullptr, nullptr, ""},
      {"", "relative", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserSettingsFolder(c.xdg, c.home), c.folder)
        << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");
  }
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer from getenv. An empty old_
    // means the variable was unset, which differs from set but empty.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Restores the old value, or removes the variable if there was none.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsLocation, TheUsersFolderIsCreatedPrivateWhenMissingAndTheCurrentOneIsLeftAlone) {
  const test::ScratchDir scratch;
  // Declared after scratch, so the variable is restored before the scratch folder object goes.
  const ScopedEnv xdg("XDG_CONFIG_HOME", scratch.File("config"));
  const std::string folder = SettingsFolder(true);
  EXPECT_EQ(folder, scratch.File("config/brimtone"));
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  // Neither folder existed, so both levels are created, and each must have mode 0700. The mask
  // leaves only the nine permission bits to compare.
  for (const std::string& made : {scratch.File("config"), folder}) {
    EXPECT_EQ(std::filesystem::status(made).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << made;
  }
  // A second start finds it.
  EXPECT_EQ(SettingsFolder(true), folder);
  // With false the current folder is returned, although XDG_CONFIG_HOME is still set.
  EXPECT_EQ(SettingsFolder(false), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace brimtone
