/*
 * Loads a fixed-size key from a file, or creates it exactly once across processes. An existing
 * file is read without locking, because it only appears through a hard link to a fully written
 * temp file. Otherwise a QLockFile next to it serialises creation: it is either awaited for up to
 * lockTimeoutMs or tried once without waiting. Under the lock the file is checked again and then
 * created by writing a private temp file, syncing it and linking it into place. Every failure
 * comes back as a KeyLoad carrying an error message, never as an exception.
 */
#include "foundation/secret_protector/key_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "foundation/base/async.h"

namespace secret_protector {
namespace {
KeyLoad failed(const QString& error) { return KeyLoad{std::nullopt, error}; }

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Closes the descriptor on every path out of a function.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // close() reports a failed delayed write, which a key file must not hide.
  bool close() {
    const int fd = fd_;
    // The descriptor is forgotten before closing, so the destructor never closes it a second time,
    // even when close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// read may return fewer bytes than asked, so this loops; EINTR retries, and an early end of file
// (0) or an error fails.
bool readAll(int fd, char* out, qsizetype size) {
  qsizetype done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// The same loop for writing: short writes continue, while a zero or failing write gives up.
bool writeAll(int fd, const char* data, qsizetype size) {
  qsizetype done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

QString lockError(QLockFile::LockError error) {
  switch (error) {
    case QLockFile::LockFailedError:
      return QStringLiteral("another window kept the secret key locked too long");
    case QLockFile::PermissionError:
      return QStringLiteral("the secret key lock file cannot be created");
    default:
      return QStringLiteral("the secret key lock file cannot be used");
  }
}
}  // namespace

KeyFile::KeyFile(QString path, int lockTimeoutMs) : path_(std::move(path)), lockTimeoutMs_(lockTimeoutMs) {}

QString KeyFile::defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/.secret_key");
}

std::optional<KeyLoad> KeyFile::loadWithoutLock() const {
  // A key file only ever appears complete, so an existing one is read without the lock.
  if (QFileInfo::exists(path_)) return load();
  const QString folder = QFileInfo(path_).absolutePath();
  // The folder must exist for the lock and temp files; nullopt tells the caller to lock and
  // create.
  if (!QDir().mkpath(folder)) return failed(QStringLiteral("the folder %1 cannot be created").arg(folder));
  return std::nullopt;
}

QCoro::Task<KeyLoad> KeyFile::loadOrCreate() const {
  if (std::optional<KeyLoad> loaded = loadWithoutLock()) co_return std::move(*loaded);
  // The lock guards creation only and is released when it goes out of scope on return.
  QLockFile lock(path_ + QStringLiteral(".lock"));
  const bool locked = co_await base::lockWithin(lock, lockTimeoutMs_);
  co_return loadOrCreateLocked(lock, locked);
}

KeyLoad KeyFile::loadOrCreateNow() const {
  if (std::optional<KeyLoad> loaded = loadWithoutLock()) return std::move(*loaded);
  QLockFile lock(path_ + QStringLiteral(".lock"));
  // tryLock(0) fails at once if another window holds the lock, so this path never waits.
  const bool locked = lock.tryLock(0);
  return loadOrCreateLocked(lock, locked);
}

KeyLoad KeyFile::loadOrCreateLocked(QLockFile& lock, bool locked) const {
  // A lock not obtained is reported by its cause, for example LockFailedError when another holder
  // kept it past the timeout.
  if (!locked) return failed(lockError(lock.error()));
  // Checked again under the lock, since another window may have created the key between the first
  // check and taking the lock.
  if (QFileInfo::exists(path_)) return load();
  return create();
}

KeyLoad KeyFile::load() const {
  Descriptor fd(::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return failed(QStringLiteral("%1 cannot be read: %2").arg(path_, systemError(errno)));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return failed(QStringLiteral("%1 cannot be read: %2").arg(path_, systemError(errno)));
  // A directory or device at the path is refused before anything is read.
  if (!S_ISREG(info.st_mode)) return failed(QStringLiteral("%1 is not a regular file").arg(path_));
  // A key of the wrong size is reported, not replaced, so a damaged file is never silently swapped
  // for a new key.
  if (info.st_size != kKeySize) {
    return failed(QStringLiteral("%1 holds %2 bytes instead of %3; it is left as it is, and protected entries "
                                 "cannot be read or written until it is restored or removed")
                      .arg(path_)
                      .arg(static_cast<qint64>(info.st_size))
                      .arg(kKeySize));
  }
  QByteArray key(kKeySize, '\0');
  if (!readAll(fd.get(), key.data(), kKeySize)) {
    // Partly read key bytes are wiped before the buffer is dropped.
    OPENSSL_cleanse(key.data(), kKeySize);
    return failed(QStringLiteral("%1 cannot be read completely").arg(path_));
  }
  return KeyLoad{std::move(key), {}};
}

KeyLoad KeyFile::create() const {
  const QByteArray target = QFile::encodeName(path_);
  // The pid keeps the temp name apart from other processes creating at the same time.
  const QByteArray temp = target + ".tmp." + QByteArray::number(QCoreApplication::applicationPid());
  ::unlink(temp.constData());  // left behind by a crashed process that had our pid

  QByteArray key(kKeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1)
    return failed(QStringLiteral("no random bytes are available for the secret key"));

  QString error;
  {
    // O_EXCL refuses an existing temp file, and the owner-only mode keeps the key private from the
    // moment the file exists.
    Descriptor fd(::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    // The umask may only narrow the mode; fchmod makes it exactly owner read and write.
    if (fd.get() < 0 || ::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0 || !writeAll(fd.get(), key.constData(), kKeySize) ||
        ::fsync(fd.get()) != 0 || !fd.close()) {
      error = QStringLiteral("%1 cannot be written: %2").arg(path_, systemError(errno));
    }
  }
  // link() never replaces an existing file, so even a window that broke a stale lock cannot put a
  // second key over the first.
  const int linked = error.isEmpty() ? ::link(temp.constData(), target.constData()) : -1;
  // errno is saved at once because the unlink below may overwrite it; it is only read when the
  // link was tried.
  const int linkError = errno;
  ::unlink(temp.constData());
  if (!error.isEmpty()) {
    OPENSSL_cleanse(key.data(), kKeySize);
    return failed(error);
  }
  if (linked != 0) {
    OPENSSL_cleanse(key.data(), kKeySize);
    // EEXIST means another creator linked first; its key is loaded and this one is discarded.
    if (linkError == EEXIST) return load();
    return failed(QStringLiteral("%1 cannot be created: %2").arg(path_, systemError(linkError)));
  }
  // The temp name is already gone, so the key now exists only at the target path and in memory.
  return KeyLoad{std::move(key), {}};
}

}  // namespace secret_protector
