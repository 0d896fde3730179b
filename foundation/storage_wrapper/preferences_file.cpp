/*
 * Reads and rewrites the shared preferences JSON file. read checks the file step by step and
 * reports damage as a status. load takes the cross-process lock only when that read finds damage,
 * then moves the file aside. update always locks, re-reads, applies the change and commits through
 * QSaveFile. Both use one lock file: the path plus ".lock".
 */
#include "foundation/storage_wrapper/preferences_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "foundation/base/async.h"
#include "foundation/base/damaged_file.h"
#include "foundation/base/json_limits.h"

namespace storage_wrapper {
namespace {
PreferencesRead damaged(const QString& error) {
  PreferencesRead result;
  result.status = PreferencesRead::Status::damaged;
  result.error = error;
  return result;
}

PreferencesWrite notWritten(const QString& error) {
  PreferencesWrite outcome;
  outcome.error = error;
  return outcome;
}

QString lockErrorText(QLockFile::LockError error) {
  switch (error) {
    case QLockFile::LockFailedError:
      return QStringLiteral("another window kept the store locked too long");
    case QLockFile::PermissionError:
      return QStringLiteral("the lock file cannot be created");
    default:
      return QStringLiteral("the lock file cannot be used");
  }
}
}  // namespace

PreferencesFile::PreferencesFile(QString path, int lockTimeoutMs, int staleLockMs)
    : path_(std::move(path)), lockTimeoutMs_(lockTimeoutMs), staleLockMs_(staleLockMs) {}

QString PreferencesFile::defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/shared_preferences.json");
}

PreferencesRead PreferencesFile::read() const {
  QFile file(path_);
  // A missing file is a normal first start: status missing, an empty object and no error.
  if (!file.exists()) return {};
  if (!QFileInfo(path_).isFile()) return damaged(QStringLiteral("is not a regular file"));
  if (!file.open(QIODevice::ReadOnly)) {
    // The file may vanish between exists() and open(), for example when another window moves it
    // aside; that still counts as missing.
    if (!file.exists()) return {};
    return damaged(QStringLiteral("cannot be read: %1").arg(file.errorString()));
  }
  // Refused unread: a text this long would be refused by the parser anyway.
  if (file.size() > qint64(base::JsonLimits::kDefaultMaxBytes))
    return damaged(QStringLiteral("is larger than %1 bytes").arg(base::JsonLimits::kDefaultMaxBytes));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return damaged(QStringLiteral("cannot be read: %1").arg(file.errorString()));
  // An empty file holds nothing to lose: it reads as a missing one and the next write fills it.
  if (bytes.isEmpty()) return {};

  Json parsed = base::parseJsonOrDiscarded(bytes);
  if (parsed.is_discarded()) return damaged(QStringLiteral("is not valid JSON"));
  if (!parsed.is_object()) return damaged(QStringLiteral("does not hold a JSON object"));
  // Each value must be text, because loadEntries reads every value with get<std::string>. A single
  // number or object under any key marks the whole file damaged.
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    if (!it.value().is_string())
      return damaged(
          QStringLiteral("holds a value that is not a text under \"%1\"").arg(QString::fromStdString(it.key())));
  }
  PreferencesRead result;
  result.status = PreferencesRead::Status::loaded;
  result.entries = std::move(parsed);
  return result;
}

PreferencesRead PreferencesFile::readMovingDamageAside() const {
  PreferencesRead current = read();
  if (!current.isDamaged()) return current;
  // A returned path is where the file now is. fresh keeps the damage reason and that path but has
  // status missing, so the store starts empty.
  const std::optional<QString> aside = base::moveDamagedFileAside(path_);
  if (!aside) {
    current.error += QStringLiteral(" and cannot be moved aside; it is left as it is for the user to repair or remove");
    return current;
  }
  PreferencesRead fresh;
  fresh.error = current.error;
  fresh.movedAsideTo = *aside;
  return fresh;
}

QCoro::Task<PreferencesRead> PreferencesFile::load() const {
  PreferencesRead first = read();
  if (!first.isDamaged()) co_return first;
  QLockFile lock(path_ + QStringLiteral(".lock"));
  lock.setStaleLockTime(staleLockMs_);
  // On a lock failure the damaged read is returned untouched, with the lock's cause added to its
  // error.
  if (!co_await base::lockWithin(lock, lockTimeoutMs_)) {
    first.error += QStringLiteral("; it is left as it is: %1").arg(lockErrorText(lock.error()));
    co_return first;
  }
  // Another window may have replaced it while this one waited for the lock.
  co_return readMovingDamageAside();
}

QCoro::Task<PreferencesWrite> PreferencesFile::update(std::function<void(Json& entries)> change) const {
  const QString folder = QFileInfo(path_).absolutePath();
  // The lock file sits beside the preferences file, so the folder must exist before locking.
  // mkpath also succeeds when the folder is already there.
  if (!QDir().mkpath(folder)) co_return notWritten(QStringLiteral("the folder %1 cannot be created").arg(folder));

  QLockFile lock(path_ + QStringLiteral(".lock"));
  lock.setStaleLockTime(staleLockMs_);
  if (!co_await base::lockWithin(lock, lockTimeoutMs_)) co_return notWritten(lockErrorText(lock.error()));
  co_return replaceLocked(change);
}

PreferencesWrite PreferencesFile::replaceLocked(const std::function<void(Json& entries)>& change) const {
  // Re-read under the lock so that the change applies on top of entries other windows wrote after
  // this window loaded its copy.
  PreferencesRead current = readMovingDamageAside();
  // Here current is still damaged only when moving it aside failed. The error puts the path before
  // the reason.
  if (current.isDamaged()) return notWritten(QStringLiteral("%1 %2").arg(path_, current.error));
  change(current.entries);

  // Indented by two spaces and ended with a newline. error_handler_t::replace turns invalid UTF-8
  // in a text into replacement characters instead of throwing.
  const std::string text = current.entries.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  PreferencesWrite outcome{false, {}, current.error, current.movedAsideTo};
  // QSaveFile writes to a temporary file, and only commit() puts it in place of the path, so a
  // short or failed write leaves the old file whole.
  QSaveFile out(path_);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !out.commit()) {
    outcome.error = QStringLiteral("%1: %2").arg(path_, out.errorString());
    return outcome;
  }
  outcome.isWritten = true;
  return outcome;
}

}  // namespace storage_wrapper
