#include "foundation/netx_wrapper/part_file.h"

#include <atomic>
#include <filesystem>
#include <limits>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/netx_wrapper/netx_exception.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace netx_wrapper {
namespace {
std::filesystem::path nativePath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

QString uniquePartPath(const QString& finalPath) {
  static std::atomic<quint64> downloads{0};
  return PartFile::partPrefix(finalPath) + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
         QString::number(++downloads);
}
// Whether a process of this id runs now. When in doubt it counts as running: its part file is kept.
bool isProcessRunning(qint64 pid) {
  if (pid <= 0) return true;
#ifdef Q_OS_WIN
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
#else
  if (pid > std::numeric_limits<pid_t>::max()) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

}  // namespace

void PartFile::removeOrphans(const QString& finalPath) {
  const QFileInfo target(finalPath);
  const QDir folder = target.absoluteDir();
  const QString prefix = partPrefix(target.fileName());
  static const QRegularExpression suffix(QStringLiteral("^(\\d{1,10})-\\d+$"));
  const QString ownPid = QString::number(QCoreApplication::applicationPid());
  // Matched by hand: a name filter would read "[" or "*" in the file's own name as a pattern.
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!name.startsWith(prefix)) continue;
    const QRegularExpressionMatch match = suffix.match(name.mid(prefix.size()));
    if (!match.hasMatch() || match.captured(1) == ownPid) continue;
    if (isProcessRunning(match.captured(1).toLongLong())) continue;
    QFile::remove(folder.filePath(name));
  }
}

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
  // A window killed mid-download leaves its part file behind; nobody else would ever remove it.
  removeOrphans(finalPath_);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw NetXUnknownError(
        std::nullopt, QStringLiteral("cannot write ") + file_.fileName() + QStringLiteral(": ") + file_.errorString());
  }
}

bool PartFile::write(const QByteArray& chunk) {
  const qint64 count = file_.write(chunk);
  if (count > 0) written_ += count;
  return count == chunk.size();
}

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
