/*
 * Holds the AES-256-GCM key from a KeyFile behind a mutex and loads it lazily. prepare may await
 * the key file's lock on the event loop, while key() only tries the lock without waiting. The
 * first loaded key is kept and later loads are wiped. protect and unprotect then seal and open
 * with aes_gcm, using the context as aad.
 */
#include "foundation/secret_protector/file_key_protector.h"

#include <openssl/crypto.h>

#include "foundation/log_wrapper/log_x.h"
#include "foundation/secret_protector/aes_gcm.h"

namespace secret_protector {

FileKeyProtector::FileKeyProtector(KeyFile keyFile) : keyFile_(std::move(keyFile)) {}

FileKeyProtector::~FileKeyProtector() {
  // Wipes the key bytes before the optional frees them.
  if (key_) OPENSSL_cleanse(key_->data(), static_cast<size_t>(key_->size()));
}

QCoro::Task<void> FileKeyProtector::prepare() const {
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    // The mutex is released before the await, so key() calls are not blocked while the file loads.
    if (key_) co_return;
  }
  KeyLoad loaded = co_await keyFile_.loadOrCreate();
  if (!loaded.key) {
    LogX::e(QStringLiteral("Secret key unavailable: %1").arg(loaded.error));
    co_return;
  }
  const std::lock_guard<std::mutex> guard(mutex_);
  // Another caller may have kept a key during the await, so keep decides instead of a plain
  // assignment.
  keep(std::move(loaded));
}

void FileKeyProtector::keep(KeyLoad loaded) const {
  if (!key_) {
    key_ = std::move(loaded.key);
  } else {
    // The duplicate load is wiped and dropped.
    OPENSSL_cleanse(loaded.key->data(), static_cast<size_t>(loaded.key->size()));
  }
}

const QByteArray* FileKeyProtector::key() const {
  const std::lock_guard<std::mutex> guard(mutex_);
  if (!key_) {
    KeyLoad loaded = keyFile_.loadOrCreateNow();
    if (!loaded.key) {
      LogX::e(QStringLiteral("Secret key unavailable: %1").arg(loaded.error));
      return nullptr;
    }
    keep(std::move(loaded));
  }
  // The pointer stays valid for the protector's lifetime because key_ is never reset once set.
  return &*key_;
}

QByteArray FileKeyProtector::protect(const QByteArray& plain, const QByteArray& context) const {
  const QByteArray* usable = key();
  // Without a key protect throws, while unprotect below reports nothing openable.
  if (!usable) throw SecretError(QStringLiteral("there is no usable secret key"));
  return aes_gcm::seal(*usable, plain, context);
}

std::optional<QByteArray> FileKeyProtector::unprotect(const QByteArray& sealed, const QByteArray& context) const {
  const QByteArray* usable = key();
  if (!usable) return std::nullopt;
  return aes_gcm::open(*usable, sealed, context);
}

}  // namespace secret_protector
