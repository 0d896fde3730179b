#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace secret_protector {

// Why a secret cannot be sealed. The text names the cause only, never the secret.
class SecretError : public std::runtime_error {
 public:
  explicit SecretError(const QString& why) : std::runtime_error(why.toStdString()) {}
};

// Seals bytes so that only the same user on this machine can open them again. `context` binds a
// sealed value to where it is kept (the entry's key): a value moved under another key does not open.
class SecretProtector {
 public:
  virtual ~SecretProtector() = default;

  // Names the sealing scheme inside stored values, so a value from another scheme is refused.
  virtual QString scheme() const = 0;
  // Gets what sealing and opening need (the user's key) while the event loop keeps running; the calls
  // below then never wait. Safe to await again; nothing to do by default.
  virtual QCoro::Task<void> prepare() const;
  // Throws SecretError when nothing can be sealed (no usable key).
  virtual QByteArray protect(const QByteArray& plain, const QByteArray& context) const = 0;
  // nullopt for bytes that were not sealed with this user's key and context, or were altered.
  virtual std::optional<QByteArray> unprotect(const QByteArray& sealed, const QByteArray& context) const = 0;

  // The platform's protector for the user running this process: the data-protection service on
  // Windows, elsewhere AES-256-GCM with the key in the user's app data folder.
  static std::shared_ptr<const SecretProtector> forCurrentUser();
};

}  // namespace secret_protector
