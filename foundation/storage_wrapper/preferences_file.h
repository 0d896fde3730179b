#pragma once

#include <functional>

#include <QString>

#include "foundation/base/json.h"

namespace storage_wrapper {

struct PreferencesRead {
  enum class Status { missing, loaded, damaged };
  Status status = Status::missing;
  Json entries = Json::object();  // key -> stored text, in file order
  QString error;                  // why a damaged file cannot be used
  bool isDamaged() const { return status == Status::damaged; }
};

struct PreferencesWrite {
  bool isWritten = false;
  QString error;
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

  PreferencesRead read() const;

  // Under the cross-process lock: re-reads the file, lets `change` edit its entries and replaces the
  // file atomically. A file that exists but cannot be read or parsed is never replaced.
  PreferencesWrite update(const std::function<void(Json& entries)>& change) const;

 private:
  QString path_;
  int lockTimeoutMs_;
  int staleLockMs_;
};

}  // namespace storage_wrapper
