#include "app/utils/file_picker_utils.h"

#include <algorithm>
#include <memory>

#include <QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QRandomGenerator>

#include "app/utils/toast_notice.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace {
struct FilePickerState {
  // Shared with a running pick, which may outlive the window's scope.
  std::shared_ptr<bool> isPicking = std::make_shared<bool>(false);
  FilePickerUtils::PsExistCheck psExistCheck;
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

QCoro::Task<std::optional<QString>> FilePickerUtils::saveAs(QString proposedName) {
  // No parent: the window or tile that asked may go away while the dialog is open, and the dialog must
  // outlive the await.
  auto dialog = std::make_unique<QFileDialog>();
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(proposedName);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
  const QStringList files = dialog->selectedFiles();
  dialog.release()->deleteLater();
  if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) co_return std::nullopt;
  co_return files.first();
}
