#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class QLockFile;

namespace secret_protector {

struct KeyLoad {
  std::optional<QByteArray> key;  // kKeySize random bytes
  QString error;                  // why there is no key; never holds key bytes
};

// The user's secret key: random bytes in a file only the user may read. Window processes that start
// together agree on one key: creation runs under a cross-process lock, and the finished file is
// linked into place only where no key exists yet.
class KeyFile {
 public:
  static constexpr int kKeySize = 32;
  static constexpr int kLockTimeoutMs = 5000;

  explicit KeyFile(QString path, int lockTimeoutMs = kLockTimeoutMs);

  // ".secret_key" in the user's app data folder.
  static QString defaultPath();
  const QString& path() const { return path_; }

  // The existing key, or a new one when there is no key file yet. A key file of any other size is
  // reported and left as it is: replacing it would make every value sealed with it unreadable. While
  // another window creates the key, this waits for it on the event loop, never sleeping the thread.
  QCoro::Task<KeyLoad> loadOrCreate() const;
  // The same without waiting: a key another window is creating right now is reported as unavailable.
  KeyLoad loadOrCreateNow() const;

 private:
  KeyLoad load() const;
  KeyLoad create() const;
  // The key file as it is, or why its folder cannot be had; nothing when it is to be made under the lock.
  std::optional<KeyLoad> loadWithoutLock() const;
  // With the creation lock held, or refused with `lockError`.
  KeyLoad loadOrCreateLocked(QLockFile& lock, bool locked) const;

  QString path_;
  int lockTimeoutMs_;
};

}  // namespace secret_protector
