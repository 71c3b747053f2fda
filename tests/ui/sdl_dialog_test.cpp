// The whole program path: a settings file names the demo, Play and Stop are
// clicked on a real X server, and SDL's disk driver records what the device
// played. It must be the demo as brimtone-render renders it, at any play
// speed and on either region, and so must a file driven by interrupts.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "dialog_fixture.h"
#include "machine/host.h"
#include "machine/machine_state.h"
#include "nsf_image.h"
#include "player/play_thread.h"
#include "player/sdl/sdl_wave_output.h"
#include "settings_bytes.h"
#include "sound/sound_state.h"
#include "support/test_paths.h"
#include "ui/main_dialog.h"
#include "ui/settings_file.h"

namespace brimtone {
namespace {

constexpr int kBytesPerSecond = 88200;

// The first seconds of the file's first track from the headless renderer, as
// raw 16-bit PCM.
std::string RenderHeadless(const std::string& nsf, int seconds) {
  QProcess render;
  render.start(BRIMTONE_RENDER_APP, {QString::fromStdString(nsf), "-t", "1", "-s",
                                     QString::number(seconds), "-q", "--yes", "-o", "-"});
  if (!render.waitForFinished(60000) || render.exitCode() != 0) return {};
  return render.readAllStandardOutput().toStdString();
}

// Drops the silence before the first sound, in whole 16-bit samples.
std::string FromFirstSound(const std::string& pcm) {
  std::size_t i = 0;
  while (i + 1 < pcm.size() && pcm[i] == 0 && pcm[i + 1] == 0) i += 2;
  return pcm.substr(i);
}

// The demo as it is, at another play speed (14362 µs, 69.6 calls a second)
// and as a PAL-only file; and, when the shared folder is there, the NSF2 saw
// song, whose IRQs, second INIT and PLAY by NMI all run in the play thread.
TEST(SdlDialog, PlayAndStopWriteTheDemoThroughTheDiskDriver) {
  const std::string demo = test::DemoPath("demo.nsf");
  ASSERT_TRUE(std::filesystem::exists(demo)) << demo;
  struct Case {
    const char* name;
    int ntscSpeed;  // -1: as it is
    int region;
    std::string file;
  };
  const Case cases[] = {{"as it is", -1, -1, demo},
                        {"at 14362 us", 14362, -1, demo},
                        {"PAL only", -1, 1, demo},
                        {"NSF2 interrupts", -1, -1, test::SharedNsfPath("nsf2_saw_song.nsf")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file.empty()) continue;  // the shared folder is absent
    const std::string dir = test::MakeTempDir();
    test::ResetProgramState(dir);
    std::string bytes = test::ReadBytes(c.file);
    ASSERT_GT(bytes.size(), 128u);
    if (c.ntscSpeed >= 0) {
      bytes[0x6E] = static_cast<char>(c.ntscSpeed & 0xFF);
      bytes[0x6F] = static_cast<char>(c.ntscSpeed >> 8);
    }
    if (c.region >= 0) bytes[0x7A] = static_cast<char>(c.region);
    const std::string nsf = test::WriteBytes(dir + "/demo.nsf", bytes);
    const std::string recording = dir + "/device.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    test::WriteBytes(settingsPath, test::SettingsBytes(0, 1, 0, 0, nsf, ""));
    SetWaveOutputFactory(&MakeSdlWaveOutput);
    // The voices' settings last from one play to the next, as on the
    // console; each case starts from the power-on state, as the renderer.
    sound = SoundEngine{};
    {
      test::ScriptedPrompter prompter;
      // A version-2 file may be met with the version question.
      prompter.AnswerQuestions({MessageAnswer::Yes});
      MainDialog dialog(prompter);
      dialog.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      ASSERT_TRUE(machine.loaded);
      QTest::mouseClick(dialog.control(control::kPlay), Qt::LeftButton);
      QTest::qWait(3000);
      QTest::mouseClick(dialog.control(control::kStop), Qt::LeftButton);
      EXPECT_FALSE(playerControl.playThread.load());
      for (const std::string& text : prompter.messageTexts()) {
        EXPECT_NE(text.find("invalid version"), std::string::npos) << text;
      }
    }
    SetWaveOutputFactory(nullptr);

    const std::string played = FromFirstSound(test::ReadBytes(recording));
    const std::string rendered = FromFirstSound(RenderHeadless(nsf, 4));
    std::filesystem::remove_all(dir);
    ASSERT_GE(played.size(), static_cast<std::size_t>(2 * kBytesPerSecond))
        << "the device recorded less than two seconds of sound";
    const std::size_t compared = 2 * kBytesPerSecond;
    EXPECT_TRUE(played.compare(0, compared, rendered, 0, compared) == 0)
        << "the device's first two seconds differ from the headless render";
  }
}

}  // namespace
}  // namespace brimtone
