#pragma once

#include <functional>

#include <QCoroTask>
#include <QString>

#include "foundation/base/json.h"

namespace storage_wrapper {

struct PreferencesRead {
  enum class Status { missing, loaded, damaged };
  Status status = Status::missing;
  Json entries = Json::object();  // key -> stored text, in file order
  QString error;                  // why a damaged file cannot be used
  QString movedAsideTo;           // where a damaged file went; the store then starts empty
  bool isDamaged() const { return status == Status::damaged; }
};

struct PreferencesWrite {
  bool isWritten = false;
  QString error;
  QString damage;        // why the file found under the lock could not be used
  QString movedAsideTo;  // where that file went before this write started afresh
};

// The preferences file every window process shares: a JSON object of text to text. Each write
// changes only the entries it names, so no window puts back entries another window wrote after it
// loaded its own copy.
class PreferencesFile {
 public:
  static constexpr int kLockTimeoutMs = 5000;
  // Holders keep the lock for one small read and write; a lock this old belongs to a hung window.
  static constexpr int kStaleLockMs = 10000;

  explicit PreferencesFile(QString path, int lockTimeoutMs = kLockTimeoutMs, int staleLockMs = kStaleLockMs);

  static QString defaultPath();
  const QString& path() const { return path_; }

  // The file as it is now. An empty (0-byte) file holds no entries, like a missing one.
  PreferencesRead read() const;

  // What a window starts with: the entries of the file; a file that cannot be used is moved aside
  // under the cross-process lock (unless another window repaired it meanwhile) and the store starts
  // empty. Stays damaged only when the file can be neither locked nor moved.
  QCoro::Task<PreferencesRead> load() const;

  // Under the cross-process lock: re-reads the file, lets `change` edit its entries and replaces the
  // file atomically. A file found damaged there is moved aside first and the change applies to an
  // empty store; one that cannot be moved is never replaced.
  // Both wait for a lock another window holds on the event loop: the window keeps drawing meanwhile.
  QCoro::Task<PreferencesWrite> update(std::function<void(Json& entries)> change) const;

 private:
  // With the lock held: read(), with a damaged file moved aside.
  PreferencesRead readMovingDamageAside() const;
  // With the lock held: the rest of update().
  PreferencesWrite replaceLocked(const std::function<void(Json& entries)>& change) const;

  QString path_;
  int lockTimeoutMs_;
  int staleLockMs_;
};

}  // namespace storage_wrapper
