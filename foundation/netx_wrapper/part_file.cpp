#include "foundation/netx_wrapper/part_file.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "foundation/netx_wrapper/netx_exception.h"

namespace netx_wrapper {
namespace {
std::filesystem::path nativePath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

QString uniquePartPath(const QString& finalPath) {
  static std::atomic<quint64> downloads{0};
  return PartFile::partPrefix(finalPath) + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
         QString::number(++downloads);
}
}  // namespace

PartFile::PartFile(const QString& finalPath) : finalPath_(finalPath), file_(uniquePartPath(finalPath)) {}

PartFile::~PartFile() {
  if (committed_) return;
  file_.close();
  file_.remove();
}

void PartFile::open() {
  const QDir folder = QFileInfo(finalPath_).absoluteDir();
  if (!folder.exists() && !folder.mkpath(QStringLiteral("."))) {
    throw NetXUnknownError(std::nullopt, QStringLiteral("cannot create the folder ") + folder.absolutePath());
  }
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw NetXUnknownError(
        std::nullopt, QStringLiteral("cannot write ") + file_.fileName() + QStringLiteral(": ") + file_.errorString());
  }
}

bool PartFile::write(const QByteArray& chunk) { return file_.write(chunk) == chunk.size(); }

QString PartFile::errorText() const {
  return QStringLiteral("cannot write ") + file_.fileName() + QStringLiteral(": ") + file_.errorString();
}

void PartFile::commit() {
  if (!file_.flush() || file_.error() != QFileDevice::NoError) throw NetXUnknownError(std::nullopt, errorText());
  file_.close();
  // One rename, replacing what is there: readers see the old file or the new one, never a mix.
  std::error_code error;
  std::filesystem::rename(nativePath(file_.fileName()), nativePath(finalPath_), error);
  if (error) {
    throw NetXUnknownError(std::nullopt, QStringLiteral("cannot move the download to ") + finalPath_ +
                                             QStringLiteral(": ") + QString::fromStdString(error.message()));
  }
  committed_ = true;
}

}  // namespace netx_wrapper
