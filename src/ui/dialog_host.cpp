#include "ui/dialog_host.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <type_traits>

#include "player/play_thread.h"
#include "ui/prompter.h"

namespace brimtone {
namespace {

// The bytes an edit was last given. A path need not be UTF-8: while the
// field still shows them, they are what it holds, not its text converted back.
constexpr const char* kSetBytes = "brimtoneSetBytes";

}  // namespace

DialogHost::DialogHost(Prompter& prompter, ControlLookup lookup)
    : prompter_(prompter), lookup_(std::move(lookup)) {}

template <typename Operation>
auto DialogHost::OnDialogThread(Operation operation) -> decltype(operation()) {
  using Result = decltype(operation());
  if (QThread::currentThread() == thread()) return operation();
  // The dialog thread serves this from its event loop, or from
  // ProcessPendingRequests while it waits for the play thread.
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(this, operation, Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(
        this, [&] { result = operation(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

MessageAnswer DialogHost::ShowMessage(const std::string& text, MessageButtons buttons) {
  return OnDialogThread([&] { return prompter_.ShowMessage(text, buttons); });
}

void DialogHost::SetControlText(int control, const std::string& text) {
  OnDialogThread([&] {
    const QString value = QString::fromUtf8(text);
    QWidget* widget = lookup_(control);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      edit->setText(value);
      edit->setProperty(kSetBytes, QByteArray::fromStdString(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(value);
    }
  });
}

std::string DialogHost::GetControlText(int control) {
  return OnDialogThread([&] {
    QWidget* widget = lookup_(control);
    QString value;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      const QByteArray bytes = edit->property(kSetBytes).toByteArray();
      if (edit->text() == QString::fromUtf8(bytes)) return bytes.toStdString();
      value = edit->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      value = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      value = button->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      value = combo->currentText();
    }
    return value.toUtf8().toStdString();
  });
}

bool DialogHost::IsChecked(int control) {
  return OnDialogThread([&] {
    auto* box = qobject_cast<QCheckBox*>(lookup_(control));
    return box && box->isChecked();
  });
}

int DialogHost::GetComboSelection(int control) {
  return OnDialogThread([&] {
    auto* combo = qobject_cast<QComboBox*>(lookup_(control));
    return combo ? combo->currentIndex() : -1;
  });
}

void DialogHost::CheckControl(int control, bool checked) {
  OnDialogThread([&] {
    if (auto* box = qobject_cast<QCheckBox*>(lookup_(control))) box->setChecked(checked);
  });
}

void DialogHost::SelectComboItem(int control, int index) {
  OnDialogThread([&] {
    if (auto* combo = qobject_cast<QComboBox*>(lookup_(control))) combo->setCurrentIndex(index);
  });
}

void DialogHost::StopPlayback() { brimtone::StopPlayback(); }

void DialogHost::ProcessPendingRequests() {
  if (QThread::currentThread() != thread()) return;
  // Only the requests sent to this host: running the whole event loop here
  // would let a button click start a command inside another one.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

}  // namespace brimtone
