#include "ui/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/rom_image.h"
#include "ui/command_line.h"
#include "ui/installed_data.h"
#include "ui/main_dialog.h"
#include "ui/prompter.h"
#include "ui/settings_file.h"
#include "ui/settings_location.h"

namespace brimtone {
namespace {

QtMessageHandler previousHandler = nullptr;

constexpr int kNoDisplayExit = 1;

// Qt gives up with a fatal message when it finds no window system. There is
// no window to show a box in, so the reason goes to the terminal, and the
// program ends with a failure status so that a launcher or a script sees
// that nothing started.
void ToolkitStartHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (previousHandler) {
      previousHandler(type, context, text);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    return;
  }
  std::fprintf(stderr, "%s\nbrimtone: no display could be opened\n", qPrintable(text));
  std::fputs("Error:\nCould not register Window class\n", stderr);
  std::fflush(stderr);
  std::_Exit(kNoDisplayExit);
}

// The theme's icon where the desktop's icon folders hold it, else the one
// installed beside the program.
QIcon WindowIcon() {
  QIcon installed;
  const QString data = QString::fromStdString(InstalledDataFolder());
  if (!data.isEmpty()) {
    const QDir hicolor(data + QStringLiteral("/icons/hicolor"));
    for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QString png = hicolor.filePath(size + QStringLiteral("/apps/brimtone.png"));
      if (QFile::exists(png)) installed.addFile(png);
    }
  }
  return QIcon::fromTheme(QStringLiteral("brimtone"), installed);
}

}  // namespace

int RunBrimtone(int argc, char** argv) {
  const std::string demoFolder = DemoFolder();
  const PlayerCommandLine command = ParsePlayerCommandLine(argc, argv, demoFolder);
  switch (command.kind) {
    case PlayerCommandLine::Help:
    case PlayerCommandLine::Version:
      std::fputs(command.text.c_str(), stdout);
      return 0;
    case PlayerCommandLine::Error:
      std::fputs(command.text.c_str(), stderr);
      return 1;
    case PlayerCommandLine::Run:
      break;
  }

  // The toolkit sees the program's name alone: every argument is the player's.
  int toolkitArgc = 1;
  previousHandler = qInstallMessageHandler(ToolkitStartHandler);
  QApplication application(toolkitArgc, argv);
  qInstallMessageHandler(previousHandler);
  QApplication::setApplicationName(QStringLiteral("Brimtone"));
  QApplication::setDesktopFileName(QStringLiteral("brimtone"));
  QApplication::setWindowIcon(WindowIcon());

  settingsPath = SettingsFolder(command.options.userSettings) + "/Brimtone.dat";
  DialogStart start;
  start.file = command.options.file;
  start.demoFolder = demoFolder;
  {
    QtPrompter prompter;
    MainDialog dialog(prompter, start);
    dialog.exec();
  }
  ReleaseRomImage();
  return 0;
}

}  // namespace brimtone
