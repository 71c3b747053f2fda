#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "support/test_paths.h"

namespace brimtone {
namespace {

TEST(Startup, WithoutAWindowSystemTheProgramSaysSoAndExitsWithZero) {
#ifndef BRIMTONE_APP
  GTEST_SKIP() << "the brimtone program is not built";
#else
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "no-such-platform");
  program.setProcessEnvironment(environment);
  const std::string dir = test::MakeTempDir();
  program.setWorkingDirectory(QString::fromStdString(dir));
  program.start(BRIMTONE_APP, {});
  const bool finished = program.waitForFinished(30000);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(finished);
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(program.readAllStandardError().contains("Error:\nCould not register Window class"));
#endif
}

}  // namespace
}  // namespace brimtone
