#include "app/manager/shared_json_store.h"

#include <exception>

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include "foundation/base/async.h"
#include "foundation/base/damaged_file.h"
#include "foundation/base/json_limits.h"
#include "foundation/base/worker_task.h"
#include "foundation/extensions_wrapper/file_errors.h"
#include "foundation/log_wrapper/log_x.h"

namespace {
SharedJsonStore::FileRead damaged(QString error) {
  return {SharedJsonStore::ReadStatus::damaged, Json(), std::move(error)};
}

// Writes the content atomically; the reason when it could not. Touches nothing but the file.
QString writeStoreFile(const QString& path, const Json& content) {
  const QByteArray bytes = QByteArray::fromStdString(content.dump());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString();
  return {};
}

// Ends a write's turn however its coroutine ends.
struct TurnEnd {
  std::shared_ptr<store_detail::WriteTurn> turn;
  ~TurnEnd() { turn->finish(); }
};
}  // namespace

SharedJsonStore::FileRead SharedJsonStore::readFile() const {
  QFile file(path());
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) {
    if (!file.exists()) return {};
    return damaged(file.errorString());
  }
  // Refused unread: a text this long would be refused by the parser anyway.
  if (file.size() > qint64(base::JsonLimits::kDefaultMaxBytes))
    return damaged(QStringLiteral("the file is larger than %1 bytes").arg(base::JsonLimits::kDefaultMaxBytes));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return damaged(file.errorString());
  if (bytes.trimmed().isEmpty()) return {};
  Json json = base::parseJsonOrDiscarded(bytes);
  if (json.is_discarded()) return damaged(QStringLiteral("the file is not valid JSON"));
  if (!json.is_object()) return damaged(QStringLiteral("the file does not hold a JSON object"));
  if (json.empty()) return {};
  return {ReadStatus::ok, std::move(json), {}};
}

bool SharedJsonStore::moveDamagedFileAside(const QString& why) const {
  const QString name = QFileInfo(path()).fileName();
  const std::optional<QString> aside = base::moveDamagedFileAside(path());
  if (!aside) {
    LogX::e(name + QStringLiteral(" 无法读取（") + why + QStringLiteral("），也无法移开，保持原样"));
    return false;
  }
  LogX::w(name + QStringLiteral(" 无法读取（") + why + QStringLiteral("），已移至 ") + *aside);
  return true;
}

QCoro::Task<bool> SharedJsonStore::repairDamagedFile() {
  QLockFile lock(path() + QStringLiteral(".lock"));
  const bool locked = co_await base::lockWithin(lock, lockTimeoutMs_);
  if (!locked) {
    LogX::e(path() + QStringLiteral(" stayed locked by another window; it is kept as it is"));
    co_return false;
  }
  FileRead current = readFile();
  if (current.status == ReadStatus::ok) {
    try {
      parseJson(current.json);
      co_return true;
    } catch (const std::exception& e) {
      current = damaged(QString::fromUtf8(e.what()));
    }
  }
  if (current.status == ReadStatus::missing) co_return true;
  co_return moveDamagedFileAside(current.error);
}

QCoro::Task<bool> SharedJsonStore::loadRepairing() {
  bool readable = true;
  try {
    co_return co_await loadFromFile(true);
  } catch (const std::exception& e) {
    LogX::w(path() + QStringLiteral(" 无法读取：") + QString::fromUtf8(e.what()));
    readable = false;
  }
  bool repaired = readable;
  if (!repaired) repaired = co_await repairDamagedFile();
  if (!repaired) {
    throw extensions_wrapper::FileReadError(path(), QStringLiteral("the file cannot be read, locked or moved aside"));
  }
  forgetFailedLoad();
  co_return co_await loadFromFile(true);
}

QCoro::Task<bool> SharedJsonStore::commitChange(std::function<void()> change) {
  change();
  const base::LifetimeGuard alive = lifetime_.guard();
  // The window's copy holds the change at once; the file follows, one write after another.
  const std::shared_ptr<store_detail::WriteTurn> previous = lastWrite_;
  const TurnEnd mine{std::make_shared<store_detail::WriteTurn>()};
  lastWrite_ = mine.turn;
  if (previous && !previous->isDone) {
    // Named before they are awaited: g++ 12 destroys temporaries inside a co_await expression twice.
    auto turn = qCoro(previous.get(), &store_detail::WriteTurn::done);
    co_await std::move(turn);
    if (!alive) co_return false;
  }
  const QString folder = QFileInfo(path()).absolutePath();
  if (!QDir().mkpath(folder)) {
    LogX::e(QStringLiteral("文件写入失败：") + path() + QStringLiteral(" | e = cannot create ") + folder);
    co_return false;
  }
  QLockFile lock(path() + QStringLiteral(".lock"));
  auto locking = base::lockWithin(lock, lockTimeoutMs_);
  const bool locked = co_await std::move(locking);
  if (!alive) co_return false;
  if (!locked) {
    LogX::e(QStringLiteral("文件写入失败：") + path() +
            QStringLiteral(" | e = the file stayed locked by another window"));
    co_return false;
  }
  pending_ = change;
  // Whatever an earlier load met, the file is read again below, under the lock, before anything is
  // written; a damaged one is moved aside there rather than overwritten.
  forgetFailedLoad();
  auto writing = isWrittenInWorker_ ? commitInWorker() : saveToFile();
  const bool written = co_await std::move(writing);
  if (!alive) co_return written;
  pending_ = nullptr;
  co_return written;
}

QCoro::Task<bool> SharedJsonStore::commitInWorker() {
  const QString file = path();
  // Reading and merging the file under the lock takes a few milliseconds for fifty records; encoding
  // it and waiting for the disk goes to a worker, which owns what it writes: the write is done even
  // when the window closes meanwhile.
  Json content;
  try {
    content = mergeBeforeSave(toJson());
    if (!content.is_object()) throw std::runtime_error("the content to save is not a JSON object");
  } catch (const std::exception& e) {
    const auto* fileError = dynamic_cast<const extensions_wrapper::FileError*>(&e);
    LogX::e(QStringLiteral("文件写入失败：") + file + QStringLiteral(" | e = ") +
            (fileError ? fileError->detail() : QString::fromUtf8(e.what())));
    co_return false;
  }
  const base::LifetimeGuard alive = lifetime_.guard();
  auto error = std::make_shared<QString>();
  auto writing =
      base::runInWorker([file, content = std::move(content), error] { *error = writeStoreFile(file, content); });
  co_await std::move(writing);
  if (!error->isEmpty() && alive) LogX::e(QStringLiteral("文件写入失败：") + file + QStringLiteral(" | e = ") + *error);
  co_return error->isEmpty();
}

Json SharedJsonStore::mergeBeforeSave(Json content) {
  if (!pending_) return content;
  FileRead current = readFile();
  if (current.status == ReadStatus::ok) {
    try {
      parseJson(current.json);
    } catch (const std::exception& e) {
      current = damaged(QString::fromUtf8(e.what()));
    }
  }
  if (current.status == ReadStatus::damaged && !moveDamagedFileAside(current.error)) {
    throw extensions_wrapper::FileWriteError(path(), current.error + QStringLiteral("; it is kept as it is"));
  }
  if (current.status != ReadStatus::ok) init();
  pending_();
  return toJson();
}
