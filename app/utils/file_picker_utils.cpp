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

#include "app/utils/dialog_placement.h"
#include "app/utils/toast_notice.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace {
struct FilePickerState {
  // Shared with a running pick, which may outlive the window's scope.
  std::shared_ptr<bool> isPicking = std::make_shared<bool>(false);
  FilePickerUtils::PsExistCheck psExistCheck;
  // Where this window last saved a picture, and where it last picked a file; each shared with a dialog
  // that is open. Apart, so that picking a program does not send the next picture elsewhere.
  std::shared_ptr<QString> lastSaveFolder = std::make_shared<QString>();
  std::shared_ptr<QString> lastOpenFolder = std::make_shared<QString>();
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

// The remembered folder while it still exists, else the user's pictures folder, else the home folder.
QString startFolder(const QString& remembered) {
  if (isFolder(remembered)) return remembered;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (isFolder(pictures)) return pictures;
  return QDir::homePath();
}

// No parent: a parent that closes would delete the dialog under the awaiting coroutine. Where the system
// has a picker of its own it stays in use (a macOS bundle is picked as a program only there).
std::unique_ptr<QFileDialog> newFileDialog(const QString& folder) {
  auto dialog = std::make_unique<QFileDialog>();
  dialog->setDirectory(folder);
  dialog->setWindowModality(Qt::ApplicationModal);
  return dialog;
}

// The window a dialog belongs over: the active one, else the first one on show.
QWidget* askingWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && !qobject_cast<QFileDialog*>(top) && top->windowType() != Qt::Popup &&
        top->windowType() != Qt::ToolTip)
      return top;
  }
  return nullptr;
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

  auto dialog = newFileDialog(startFolder(*s.lastOpenFolder));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog_placement::placeOver(*dialog, askingWindow());
  dialog->show();
  const std::shared_ptr<QString> lastFolder = s.lastOpenFolder;
  const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
  const QStringList files = dialog->selectedFiles();
  dialog.release()->deleteLater();

  if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) co_return std::nullopt;
  const QString path = files.first();
  *lastFolder = QFileInfo(path).absolutePath();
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

QString FilePickerUtils::saveFolder() { return startFolder(*state().lastSaveFolder); }

QCoro::Task<std::optional<QString>> FilePickerUtils::saveAs(QString proposedName) {
  auto dialog = newFileDialog(saveFolder());
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(proposedName);
  dialog_placement::placeOver(*dialog, askingWindow());
  dialog->show();
  const std::shared_ptr<QString> lastFolder = state().lastSaveFolder;
  const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
  const QStringList files = dialog->selectedFiles();
  dialog.release()->deleteLater();
  if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) co_return std::nullopt;
  *lastFolder = QFileInfo(files.first()).absolutePath();
  co_return files.first();
}
