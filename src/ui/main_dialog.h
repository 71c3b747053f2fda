#pragma once

#include <QDialog>
#include <map>

#include "ui/dialog_host.h"
#include "ui/dialog_template.h"

class QFontMetrics;

namespace brimtone {

class Prompter;

// Measures dialog units in the given font.
DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics);

// The program's one window. Construction initialises the sound engine,
// installs the dialog as the core's host and restores the settings; Exit, Esc
// and the close box stop playback, save the settings and end it with result 2.
class MainDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit MainDialog(Prompter& prompter);
  ~MainDialog() override;

  QWidget* control(int id) const;
  void reject() override;

 private:
  void CreateControls();
  void ConnectCommands();
  void InitialiseFields();
  void ChooseNsfFile();
  void ChooseLogFile();

  Prompter& prompter_;
  DialogHost host_;
  std::map<int, QWidget*> controls_;
};

}  // namespace brimtone
