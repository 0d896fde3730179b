#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/extensions_wrapper/i_data_operation.h"

namespace store_detail {
// One write of a store, which the next write of that store waits for.
class WriteTurn : public QObject {
  Q_OBJECT
 public:
  bool isDone = false;
  void finish() {
    isDone = true;
    emit done();
  }
 signals:
  void done();
};
}  // namespace store_detail

// A JSON store that several windows write. Each window holds its own copy, so a change is
// written as a change: under the file's lock the file is read again, the change is applied to
// what it holds now and the result is written. Another window's entries are never put back to an
// older state. A file that cannot be read is never overwritten: under the lock it is moved aside to
// "<file>.damaged-<UTC time>", so the user's content survives, and the store starts from its
// defaults.
class SharedJsonStore : public extensions_wrapper::IDataOperation {
 public:
  enum class ReadStatus { missing, ok, damaged };
  struct FileRead {
    ReadStatus status = ReadStatus::missing;
    Json json;  // the file's object when ok
    QString error;
  };

  static constexpr int kLockTimeoutMs = 5000;

  // Reads the file now, without the lock. An empty file counts as missing.
  FileRead readFile() const;
  // Loads the file again; one that cannot be read, or that parseJson refuses, is first moved aside
  // (see above), so the store then holds the defaults. Answers loadFromFile's answer. Raises
  // extensions_wrapper::FileError only when a damaged file can be neither locked nor moved.
  QCoro::Task<bool> loadRepairing();

  void setLockTimeoutMs(int ms) { lockTimeoutMs_ = ms; }
  int lockTimeoutMs() const { return lockTimeoutMs_; }

 protected:
  // Applies `change` to this window's content, then commits it to the file as above. Answers
  // whether the file was written; a failure is logged and this window keeps its change.
  QCoro::Task<bool> commitChange(std::function<void()> change);
  // With the file's lock held and the file found unusable for `why`: moves it aside. False (and
  // logged) when it cannot be moved; the file then stays as it is.
  bool moveDamagedFileAside(const QString& why) const;
  // Under the lock: moves the file aside when it still cannot be read or parseJson refuses it
  // (another window may have repaired it meanwhile). Answers false when the file is still damaged.
  QCoro::Task<bool> repairDamagedFile();

  Json mergeBeforeSave(Json content) override;

  // A store whose file is large enough to hold up the window (a history of records) encodes and writes
  // it in a worker; the change and the merge under the lock stay on the window's thread. Writes of the
  // store still go out one at a time, in the order they were asked for.
  void writeInWorker() { isWrittenInWorker_ = true; }

 private:
  QCoro::Task<bool> commitInWorker();

  std::function<void()> pending_;
  int lockTimeoutMs_ = kLockTimeoutMs;
  bool isWrittenInWorker_ = false;
  std::shared_ptr<store_detail::WriteTurn> lastWrite_;
  // Ends with the store: a write that resumes after it touches nothing of it.
  base::Lifetime lifetime_;
};
