#pragma once

#include <mutex>

#include "foundation/secret_protector/key_file.h"
#include "foundation/secret_protector/secret_protector.h"

namespace secret_protector {

// AES-256-GCM under the user's key file. The key is loaded at first use, so a window that never
// touches a secret never creates the file; a key that cannot be loaded is tried again next time.
class FileKeyProtector : public SecretProtector {
 public:
  explicit FileKeyProtector(KeyFile keyFile);
  ~FileKeyProtector() override;

  QString scheme() const override { return QStringLiteral("aes-256-gcm"); }
  // Loads or creates the key, waiting on the event loop while another window creates it.
  QCoro::Task<void> prepare() const override;
  QByteArray protect(const QByteArray& plain, const QByteArray& context) const override;
  std::optional<QByteArray> unprotect(const QByteArray& sealed, const QByteArray& context) const override;

 private:
  // Null when there is no usable key; the cause is logged. Never waits for another window's lock:
  // the wait belongs in prepare().
  const QByteArray* key() const;
  // Keeps `loaded` as the key unless one is kept already (both come from the one key file).
  void keep(KeyLoad loaded) const;

  KeyFile keyFile_;
  mutable std::mutex mutex_;
  mutable std::optional<QByteArray> key_;  // never changes once set
};

}  // namespace secret_protector
