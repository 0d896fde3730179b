#include "app/utils/file_picker_utils.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QWindow>

#include "app/utils/toast_notice.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace {
struct FilePickerState {
  // Shared with a running pick, which may outlive the window's scope.
  std::shared_ptr<bool> isPicking = std::make_shared<bool>(false);
  FilePickerUtils::PsExistCheck psExistCheck;
  // Where this window last saved a picture; shared with a save dialog that is open.
  std::shared_ptr<QString> lastSaveFolder = std::make_shared<QString>();
};

FilePickerState& state() { return base::WindowScope::current().slot<FilePickerState>(); }

struct PickingFlag {
  std::shared_ptr<bool> flag;
  explicit PickingFlag(std::shared_ptr<bool> f) : flag(std::move(f)) { *flag = true; }
  ~PickingFlag() { *flag = false; }
};

QString lastComponent(QString path, OsKind os) {
  // A bundle picked on macOS may come with a trailing separator.
  while (path.size() > 1 && (path.endsWith(u'/') || (os == OsKind::windows && path.endsWith(u'\\')))) path.chop(1);
  qsizetype cut = path.lastIndexOf(u'/');
  if (os == OsKind::windows) cut = std::max(cut, path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// The window a dialog belongs over: the active one, else the first one on show.
QWidget* askingWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && !qobject_cast<QFileDialog*>(top) && top->windowType() != Qt::Popup) return top;
  }
  return nullptr;
}

// Puts `dialog` over `host` for the window manager and centres it there, without making it the host's
// child: the host may close while the dialog is open, and the dialog must outlive the await.
void placeOver(QFileDialog& dialog, QWidget* host) {
  if (!host) return;
  dialog.winId();
  if (QWindow* window = dialog.windowHandle(); window && host->window()->windowHandle())
    window->setTransientParent(host->window()->windowHandle());
  const QRect frame = host->window()->frameGeometry();
  QRect place(QPoint(), dialog.sizeHint().expandedTo(dialog.minimumSizeHint()));
  place.moveCenter(frame.center());
  dialog.move(place.topLeft());
}

bool isPhotoshopProgramName(const QString& path, OsKind os) {
  const QString name = lastComponent(path, os);
  const bool mentionsPhotoshop = name.contains(QStringLiteral("photoshop"), Qt::CaseInsensitive);
  switch (os) {
    case OsKind::windows:
      return mentionsPhotoshop && name.endsWith(QStringLiteral(".exe"), Qt::CaseSensitive);
    case OsKind::mac:
      return mentionsPhotoshop && name.endsWith(QStringLiteral(".app"), Qt::CaseSensitive);
    default:
      return true;
  }
}
}  // namespace

QCoro::Task<std::optional<QString>> FilePickerUtils::open() {
  auto& s = state();
  if (*s.isPicking) co_return std::nullopt;
  PickingFlag picking(s.isPicking);

  // No parent: a parent that closes would delete the dialog under the awaiting coroutine.
  auto dialog = std::make_unique<QFileDialog>();
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
  const QStringList files = dialog->selectedFiles();
  dialog.release()->deleteLater();

  if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) co_return std::nullopt;
  const QString path = files.first();
  LogX::d(QStringLiteral("FilePicker 选择文件路径：") + path);
  co_return path;
}

bool FilePickerUtils::checkPSExecutable(const std::optional<QString>& path, bool inMultiWindow) {
  return checkPSExecutable(path, inMultiWindow, currentOs(), state().psExistCheck);
}

bool FilePickerUtils::checkPSExecutable(const std::optional<QString>& path, bool, OsKind os,
                                        const PsExistCheck& checkPsExist) {
  if (path && !path->isEmpty() && isPhotoshopProgramName(*path, os)) {
    if (checkPsExist && checkPsExist(*path)) {
      ToastNotice::of().showToast(QStringLiteral("该版本 Photoshop 已添加过了"));
      return false;
    }
    return true;
  }
  if (os == OsKind::windows) ToastNotice::of().showToast(QStringLiteral("请选择 Photoshop.exe 应用程序"));
  if (os == OsKind::mac) ToastNotice::of().showToast(QStringLiteral("请选择 Photoshop 应用程序"));
  return false;
}

void FilePickerUtils::setPsExistCheck(PsExistCheck check) { state().psExistCheck = std::move(check); }

QString FilePickerUtils::proposedPictureName(const QString& picturePath) {
  const QString suffix = QFileInfo(picturePath).suffix();
  return QStringLiteral("lumetra_") + QString::number(QRandomGenerator::global()->generate()) +
         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QString FilePickerUtils::saveFolder() {
  const QString& last = *state().lastSaveFolder;
  if (isFolder(last)) return last;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (isFolder(pictures)) return pictures;
  return QDir::homePath();
}

QCoro::Task<std::optional<QString>> FilePickerUtils::saveAs(QString proposedName) {
  // No parent (see placeOver): the window or tile that asked may go away while the dialog is open.
  auto dialog = std::make_unique<QFileDialog>();
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDirectory(saveFolder());
  dialog->selectFile(proposedName);
  dialog->setWindowModality(Qt::ApplicationModal);
  placeOver(*dialog, askingWindow());
  dialog->show();
  const std::shared_ptr<QString> lastFolder = state().lastSaveFolder;
  const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
  const QStringList files = dialog->selectedFiles();
  dialog.release()->deleteLater();
  if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) co_return std::nullopt;
  *lastFolder = QFileInfo(files.first()).absolutePath();
  co_return files.first();
}
