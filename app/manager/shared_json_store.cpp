#include "app/manager/shared_json_store.h"

#include <exception>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "foundation/base/json_limits.h"
#include "foundation/extensions_wrapper/file_errors.h"
#include "foundation/log_wrapper/log_x.h"

namespace {
SharedJsonStore::FileRead damaged(QString error) {
  return {SharedJsonStore::ReadStatus::damaged, Json(), std::move(error)};
}
}  // namespace

SharedJsonStore::FileRead SharedJsonStore::readFile() const {
  QFile file(path());
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) {
    if (!file.exists()) return {};
    return damaged(file.errorString());
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return damaged(file.errorString());
  if (bytes.trimmed().isEmpty()) return {};
  Json json = base::parseJsonOrDiscarded(bytes);
  if (json.is_discarded()) return damaged(QStringLiteral("the file is not valid JSON"));
  if (!json.is_object()) return damaged(QStringLiteral("the file does not hold a JSON object"));
  if (json.empty()) return {};
  return {ReadStatus::ok, std::move(json), {}};
}

QCoro::Task<bool> SharedJsonStore::commitChange(std::function<void()> change) {
  change();
  const QString folder = QFileInfo(path()).absolutePath();
  if (!QDir().mkpath(folder)) {
    LogX::e(QStringLiteral("文件写入失败：") + path() + QStringLiteral(" | e = cannot create ") + folder);
    co_return false;
  }
  QLockFile lock(path() + QStringLiteral(".lock"));
  if (!lock.tryLock(lockTimeoutMs_)) {
    LogX::e(QStringLiteral("文件写入失败：") + path() +
            QStringLiteral(" | e = the file stayed locked by another window"));
    co_return false;
  }
  pending_ = change;
  const bool written = co_await saveToFile();
  pending_ = nullptr;
  co_return written;
}

Json SharedJsonStore::mergeBeforeSave(Json content) {
  if (!pending_) return content;
  const FileRead current = readFile();
  if (current.status == ReadStatus::damaged) {
    throw extensions_wrapper::FileWriteError(path(), current.error + QStringLiteral("; it is kept as it is"));
  }
  if (current.status == ReadStatus::missing) {
    init();
  } else {
    try {
      parseJson(current.json);
    } catch (const std::exception& e) {
      throw extensions_wrapper::FileWriteError(
          path(), QString::fromUtf8(e.what()) + QStringLiteral("; the file is kept as it is"));
    }
  }
  pending_();
  return toJson();
}
