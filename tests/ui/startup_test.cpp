/*
 * Runs the built program as a separate process and checks its exit code and what it writes to its
 * output streams. One test takes the display away and expects an error and no settings file; the
 * other passes command lines that must be answered before a window is tried. Both choose the Qt
 * platform through the child's environment, so the test process keeps its own. Without
 * BRIMTONE_APP both are skipped.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "support/test_paths.h"

namespace brimtone {
namespace {

TEST(Startup, WithoutADisplayTheProgramSaysSoAndExitsWithOne) {
#ifndef BRIMTONE_APP
  GTEST_SKIP() << "the brimtone program is not built";
#else
  struct Case {
    const char* name;
    const char* platform;
  };
  // A platform Qt does not have, and the X11 one with no display to reach.
  for (const Case c : {Case{"unknown platform", "no-such-platform"}, Case{"no DISPLAY", "xcb"}}) {
    SCOPED_TRACE(c.name);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", c.platform);
    // Both variables are removed, so a desktop session running the tests cannot lend the child its
    // display.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    program.setProcessEnvironment(environment);
    // The child runs in an empty folder of its own, so a Brimtone.dat found there can only come
    // from this run.
    const std::string dir = test::MakeTempDir();
    program.setWorkingDirectory(QString::fromStdString(dir));
    program.start(BRIMTONE_APP, {});
    const bool finished = program.waitForFinished(30000);
    // Looked up before the folder is removed; the assertions come after the removal, so a failing
    // one leaves no folder behind.
    const bool saved = std::filesystem::exists(dir + "/Brimtone.dat");
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(finished);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QByteArray err = program.readAllStandardError();
    // Only the end is compared, because Qt may write messages of its own first.
    EXPECT_TRUE(err.endsWith(
        "\nbrimtone: no display could be opened\nError:\nCould not register Window class\n"))
        << err.toStdString();
    EXPECT_FALSE(saved);
  }
#endif
}

TEST(Startup, HelpVersionAndUnknownOptionsAnswerWithoutAWindow) {
#ifndef BRIMTONE_APP
  GTEST_SKIP() << "the brimtone program is not built";
#else
  struct Case {
    QStringList args;
    int exitCode;
    const char* out;
    const char* err;
  };
  // The third case shows that --help is still answered after another option, and the last that a
  // second file is refused.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: brimtone [OPTIONS] [FILE]", ""},
      {{"--version"}, 0, "brimtone " BRIMTONE_VERSION "\n", ""},
      {{"--user-settings", "--help"}, 0, "--user-settings", ""},
      {{"--no-such-option"}, 1, "", "Usage: brimtone [OPTIONS] [FILE]"},
      {{"one.nsf", "two.nsf"}, 1, "", "Usage: brimtone [OPTIONS] [FILE]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    // Any attempt at a window would end on this platform with its own message.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "no-such-platform");
    program.setProcessEnvironment(environment);
    program.start(BRIMTONE_APP, c.args);
    ASSERT_TRUE(program.waitForFinished(30000));
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitCode);
    EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
    EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
    EXPECT_FALSE(err.contains("Could not register Window class")) << err.toStdString();
    // Only a successful answer must leave the error stream empty; the failing cases write their
    // usage text there.
    if (c.exitCode == 0) {
      EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
  }
#endif
}

}  // namespace
}  // namespace brimtone
