#pragma once

#include <QDialog>
#include <map>
#include <optional>
#include <string>

#include "ui/dialog_host.h"
#include "ui/dialog_template.h"

class QDropEvent;
class QFontMetrics;

namespace brimtone {

class Prompter;

// Measures dialog units in the given font.
DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics);

// What the dialog starts with besides the settings file.
struct DialogStart {
  // Loaded in place of the file the settings remember.
  std::optional<std::string> file{};
  // Where Load... starts when no file has been named yet; empty: the
  // chooser's own default.
  std::string demoFolder{};
};

// The program's one window. Construction initialises the sound engine,
// installs the dialog as the core's host and restores the settings; Exit, Esc
// and the close box stop playback, save the settings and end it with result 2.
class MainDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit MainDialog(Prompter& prompter, DialogStart start = {});
  ~MainDialog() override;

  QWidget* control(int id) const;
  void reject() override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void ConnectCommands();
  void InitialiseFields();
  void ChooseNsfFile();
  void ChooseLogFile();
  void LoadFile(const std::string& path);
  // As LoadFile, but a file of a kind the loader does not open is refused
  // with a message, leaving what is loaded and playing as it was.
  void LoadDroppedFile(const std::string& path);
  void Reload();
  void ShowHeaderTexts();
  // After a timed track: the next entry, or Stop after the last.
  void FollowTimedTrack();
  bool TakeDrop(QDropEvent* event);

  Prompter& prompter_;
  DialogStart start_;
  DialogHost host_;
  std::map<int, QWidget*> controls_;
};

}  // namespace brimtone
