#include "ui/startup.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "machine/rom_image.h"
#include "ui/main_dialog.h"
#include "ui/prompter.h"
#include "ui/settings_file.h"

namespace brimtone {
namespace {

QtMessageHandler previousHandler = nullptr;

// Qt gives up with a fatal message when it finds no window system. There is
// no window to show a box in, so the reason goes to the terminal and the
// program ends as on every other path.
void ToolkitStartHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (previousHandler) {
      previousHandler(type, context, text);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    return;
  }
  std::fprintf(stderr, "%s\nError:\nCould not register Window class\n", qPrintable(text));
  std::fflush(stderr);
  std::_Exit(0);
}

std::string CurrentDirectory() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  return error ? std::string(".") : directory.string();
}

}  // namespace

int RunBrimtone(int argc, char** argv) {
  previousHandler = qInstallMessageHandler(ToolkitStartHandler);
  QApplication application(argc, argv);
  qInstallMessageHandler(previousHandler);
  QApplication::setApplicationName(QStringLiteral("Brimtone"));
  QApplication::setDesktopFileName(QStringLiteral("brimtone"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brimtone")));

  settingsPath = CurrentDirectory() + "/Brimtone.dat";
  {
    QtPrompter prompter;
    MainDialog dialog(prompter);
    dialog.exec();
  }
  ReleaseRomImage();
  return 0;
}

}  // namespace brimtone
