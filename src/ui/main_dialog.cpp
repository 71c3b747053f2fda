#include "ui/main_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QValidator>
#include <cstring>
#include <utility>

#include "machine/file_info.h"
#include "machine/file_kind.h"
#include "machine/host.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "player/play_thread.h"
#include "player/track_timer.h"
#include "ui/header_tooltip.h"
#include "ui/path_limit.h"
#include "ui/prompter.h"
#include "ui/settings_file.h"
#include "ui/track_navigation.h"

namespace brimtone {
namespace {

constexpr int kTimedTrackPollMs = 50;

constexpr int kExitResult = 2;

// Keeps a typed path within what the path buffers hold, counted in bytes.
class PathLengthValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    return PathFits(input.toUtf8().toStdString()) ? Acceptable : Invalid;
  }
};

QWidget* CreateControl(const ControlTemplate& item, QWidget* parent) {
  const QString text = QString::fromUtf8(item.text);
  switch (item.kind) {
    case ControlKind::PushButton: {
      // No default button: Return elsewhere than on a button must not press one.
      auto* button = new QPushButton(text, parent);
      button->setAutoDefault(false);
      return button;
    }
    case ControlKind::Edit:
    case ControlKind::ReadOnlyEdit: {
      auto* edit = new QLineEdit(text, parent);
      edit->setReadOnly(item.kind == ControlKind::ReadOnlyEdit);
      return edit;
    }
    case ControlKind::DropDownList:
      return new QComboBox(parent);
    case ControlKind::CheckBox:
      return new QCheckBox(text, parent);
    case ControlKind::Label:
    case ControlKind::RightLabel: {
      auto* label = new QLabel(text, parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment((item.kind == ControlKind::RightLabel ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignTop);
      return label;
    }
  }
  return nullptr;
}

// The first local file among the dropped items; other items are ignored.
std::optional<std::string> DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile().toUtf8().toStdString();
  }
  return std::nullopt;
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics) {
  // The average over the alphabet, rounded, as dialog units have always been measured.
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(width / 26 + 1) / 2, metrics.height()};
}

MainDialog::MainDialog(Prompter& prompter, DialogStart start)
    : prompter_(prompter),
      start_(std::move(start)),
      host_(prompter, [this](int id) { return control(id); }) {
  setWindowTitle(QStringLiteral("Brimtone"));
  // A top-level window of its own: listed in the task bar, minimisable, fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  CreateControls();
  ConnectCommands();
  control(control::kLoad)->setFocus();
  // The play thread marks a timed track's end; the dialog moves on.
  auto* timedTrackWatch = new QTimer(this);
  connect(timedTrackWatch, &QTimer::timeout, this, &MainDialog::FollowTimedTrack);
  timedTrackWatch->start(kTimedTrackPollMs);
  setAcceptDrops(true);

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = rect();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }

  FrameInitSound();
  SetHost(&host_);
  InitialiseFields();
  LoadSettings(start_.file ? RememberedFile::Skip : RememberedFile::Load);
  if (start_.file) {
    LoadFile(*start_.file);
  } else {
    ShowHeaderTexts();
  }
}

MainDialog::~MainDialog() {
  // The play thread reaches the controls through the host until it has gone.
  brimtone::StopPlayback();
  SetHost(nullptr);
}

QWidget* MainDialog::control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void MainDialog::CreateControls() {
  const DialogBaseUnits units = BaseUnitsOf(fontMetrics());
  const PixelRect size = ToPixels({0, 0, kDialogWidthUnits, kDialogHeightUnits}, units);
  setFixedSize(size.width, size.height);

  // Created in template order, which makes it the tab order.
  for (const ControlTemplate& item : MainDialogTemplate()) {
    QWidget* widget = CreateControl(item, this);
    PixelRect r = ToPixels(item.rect, units);
    // A drop-down list's rectangle includes its open list; the closed box is
    // as tall as the style makes it.
    if (item.kind == ControlKind::DropDownList) r.height = widget->sizeHint().height();
    // A font wider than the template's would clip a label's last letters; the
    // label grows away from its aligned edge instead.
    if (item.kind == ControlKind::Label || item.kind == ControlKind::RightLabel ||
        item.kind == ControlKind::CheckBox) {
      const int extra = widget->sizeHint().width() - r.width;
      if (extra > 0) {
        r.width += extra;
        if (item.kind == ControlKind::RightLabel) r.x -= extra;
      }
    }
    widget->setGeometry(r.x, r.y, r.width, r.height);
    // A file dropped on any control loads it; text drops still reach the edits.
    widget->installEventFilter(this);
    if (item.id != kNoControlId) controls_[item.id] = widget;
  }
  auto* combo = static_cast<QComboBox*>(control(control::kLogMode));
  combo->addItem(QStringLiteral("Overwrite"));
  combo->addItem(QStringLiteral("Append"));
  static_cast<QLineEdit*>(control(control::kLogPath))
      ->setValidator(new PathLengthValidator(control(control::kLogPath)));
}

void MainDialog::ConnectCommands() {
  const std::pair<int, void (*)()> commands[] = {
      {control::kPrevious, &PreviousTrack},
      {control::kNext, &NextTrack},
      {control::kStop, &brimtone::StopPlayback},
      {control::kPlay, &StartPlayback},
  };
  for (const auto& [id, command] : commands) {
    connect(static_cast<QPushButton*>(control(id)), &QPushButton::clicked, this, command);
  }
  // The track's tooltip follows the track.
  for (const int id : {control::kPrevious, control::kNext}) {
    connect(static_cast<QPushButton*>(control(id)), &QPushButton::clicked, this,
            &MainDialog::ShowHeaderTexts);
  }
  connect(static_cast<QPushButton*>(control(control::kLoad)), &QPushButton::clicked, this,
          &MainDialog::ChooseNsfFile);
  connect(static_cast<QPushButton*>(control(control::kReload)), &QPushButton::clicked, this,
          &MainDialog::Reload);
  connect(static_cast<QPushButton*>(control(control::kBrowse)), &QPushButton::clicked, this,
          &MainDialog::ChooseLogFile);
  connect(static_cast<QPushButton*>(control(control::kExit)), &QPushButton::clicked, this,
          &MainDialog::reject);
}

void MainDialog::InitialiseFields() {
  host_.SelectComboItem(control::kLogMode, 0);
  host_.SetControlText(control::kTraceFrom, "0");
  host_.SetControlText(control::kTraceTo, "0");
  host_.SetControlText(control::kStatus, "Stopped");
  host_.SetControlText(control::kTrackDisplay, "-- / --");
}

void MainDialog::reject() {
  brimtone::StopPlayback();
  SaveSettings();
  done(kExitResult);
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Return and Enter press the focused push button, as Space does; on any
  // other control they do nothing.
  auto* button = qobject_cast<QPushButton*>(focusWidget());
  if (button && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) button->click();
}

void MainDialog::ChooseNsfFile() {
  // Before any file was named the chooser starts among the demos; later in
  // the folder of the path it offers.
  const std::string current = nsfPath;
  const auto path =
      prompter_.ChooseNsfFile(this, current, current.empty() ? start_.demoFolder : std::string());
  if (path) LoadFile(*path);
}

void MainDialog::LoadFile(const std::string& path) {
  if (!PathFits(path)) {
    host_.ShowMessage(PathTooLongMessage(path), MessageButtons::Ok);
    return;
  }
  // The play thread reads nsfPath for its trace headers until it has gone.
  brimtone::StopPlayback();
  std::memset(nsfPath, 0, sizeof nsfPath);
  std::memcpy(nsfPath, path.data(), path.size());
  LoadNsf();
  ShowHeaderTexts();
}

void MainDialog::LoadDroppedFile(const std::string& path) {
  // Dropping a file by mistake must not end the song that plays; one that
  // cannot be read still goes to the loader, which says why.
  if (KindOfFile(path) == FileKind::Unknown) {
    host_.ShowMessage(UnknownKindMessage(path), MessageButtons::Ok);
    return;
  }
  LoadFile(path);
}

void MainDialog::Reload() {
  LoadNsf();
  ShowHeaderTexts();
}

void MainDialog::ShowHeaderTexts() {
  const bool loaded = machine.loaded;
  control(control::kCurrentFile)
      ->setToolTip(loaded ? PlainToolTip(FileTooltip(fileInfo)) : QString());
  control(control::kTrackDisplay)
      ->setToolTip(loaded ? PlainToolTip(TrackTooltip(fileInfo)) : QString());
}

void MainDialog::FollowTimedTrack() {
  if (!TimedTrackEnded() || !machine.loaded) return;
  const int next = NextTimedPosition();
  if (next < 0) {
    brimtone::StopPlayback();
    return;
  }
  SelectPosition(next);
  StartPlayback();
  ShowHeaderTexts();
}

bool MainDialog::TakeDrop(QDropEvent* event) {
  const auto path = DroppedFile(event->mimeData());
  if (!path) return false;
  event->acceptProposedAction();
  if (event->type() == QEvent::Drop) {
    // Loaded once the drop has ended, so that the loader's messages do not
    // hold up the program the file came from.
    QMetaObject::invokeMethod(
        this, [this, file = *path] { LoadDroppedFile(file); }, Qt::QueuedConnection);
  }
  return true;
}

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (!TakeDrop(event)) event->ignore();
}

void MainDialog::dragMoveEvent(QDragMoveEvent* event) {
  if (!TakeDrop(event)) event->ignore();
}

void MainDialog::dropEvent(QDropEvent* event) {
  if (!TakeDrop(event)) event->ignore();
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      if (TakeDrop(static_cast<QDropEvent*>(event))) return true;
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

void MainDialog::ChooseLogFile() {
  const auto path = prompter_.ChooseLogFile(this, host_.GetControlText(control::kLogPath));
  if (!path) return;
  if (!PathFits(*path)) {
    host_.ShowMessage(PathTooLongMessage(*path), MessageButtons::Ok);
    return;
  }
  host_.SetControlText(control::kLogPath, *path);
}

}  // namespace brimtone
