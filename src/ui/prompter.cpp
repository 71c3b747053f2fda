/*
 * Puts the player's questions to the user as modal Qt dialogs and turns the outcome into plain
 * values. Both choosers set up their own dialog and hand it to RunChooser, which runs it and reads
 * the result. Text and paths cross into Qt and back as UTF-8, and no state is kept between calls.
 */
#include "ui/prompter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace brimtone {
namespace {

// Expects mode and name filters to be set already: first() needs a non-empty filter list.
// Cancelling and an empty selection both give nullopt, so a returned path always comes from an
// accepted dialog.
std::optional<std::string> RunChooser(QFileDialog& chooser, const std::string& current) {
  chooser.selectNameFilter(chooser.nameFilters().first());
  if (!current.empty()) chooser.selectFile(QString::fromUtf8(current));
  if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = chooser.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first().toUtf8().toStdString();
}

}  // namespace

MessageAnswer QtPrompter::ShowMessage(const std::string& text, MessageButtons buttons) {
  const bool question = buttons == MessageButtons::YesNoCancel;
  QMessageBox box(
      QMessageBox::NoIcon, QStringLiteral("Brimtone"), QString::fromUtf8(text),
      question ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Ok);
  if (question) box.setDefaultButton(QMessageBox::Yes);
  box.exec();
  // With OK alone, every way of closing the box counts as Ok.
  if (!question) return MessageAnswer::Ok;
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    // Esc and the close box land here too, so dismissing a question never counts as Yes or No.
    default:
      return MessageAnswer::Cancel;
  }
}

std::optional<std::string> QtPrompter::ChooseNsfFile(QWidget* owner, const std::string& current,
                                                     const std::string& folder) {
  QFileDialog chooser(owner);
  // Set before RunChooser selects `current`, whose absolute path then moves the dialog to its own
  // folder.
  if (!folder.empty()) chooser.setDirectory(QString::fromUtf8(folder));
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setNameFilters({QStringLiteral("NSF Files (*.nsf *.nsfe *.m3u)"),
                          QStringLiteral("NSF (*.nsf)"), QStringLiteral("NSFe (*.nsfe)"),
                          QStringLiteral("M3U Playlists (*.m3u)"),
                          QStringLiteral("All Files (*)")});
  return RunChooser(chooser, current);
}

std::optional<std::string> QtPrompter::ChooseLogFile(QWidget* owner, const std::string& current) {
  // Qt asks before overwriting unless told otherwise; no default suffix is set.
  QFileDialog chooser(owner);
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile lets the user name a log that does not exist yet.
  chooser.setFileMode(QFileDialog::AnyFile);
  chooser.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")});
  return RunChooser(chooser, current);
}

}  // namespace brimtone
