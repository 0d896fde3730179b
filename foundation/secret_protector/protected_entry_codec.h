#pragma once

#include <memory>
#include <optional>

#include <QSet>
#include <QString>
#include <QStringList>

#include "foundation/secret_protector/secret_protector.h"
#include "foundation/storage_wrapper/entry_codec.h"

namespace secret_protector {

// Keeps the listed store entries sealed on disk as
//   "lumetra-secret:v1:<scheme>:" + base64(sealed bytes)
// and every other entry as it is. A listed entry still holding plain text from before protection is
// read as it is and sealed at its next write; a sealed value that does not open reads as missing.
class ProtectedEntryCodec : public storage_wrapper::EntryCodec {
 public:
  static constexpr QLatin1String kPrefix{"lumetra-secret:"};
  static constexpr QLatin1String kVersion{"v1"};

  ProtectedEntryCodec(std::shared_ptr<const SecretProtector> protector, const QStringList& protectedKeys);

  // The entries that carry the user's token: "login_entity" and "key_user_info".
  static QStringList defaultProtectedKeys();
  // The codec each window sets on its store before init.
  static std::shared_ptr<const ProtectedEntryCodec> forCurrentUser();
  // Whether a stored text is in the sealed form (of any version or scheme).
  static bool isSealed(const QString& stored);

  bool isProtected(const QString& key) const { return protectedKeys_.contains(key); }

  // The user's key, for a protected entry only: a window that never touches a secret never makes one.
  QCoro::Task<void> prepare(QString key) const override;
  // Throws SecretError when the entry cannot be sealed; it then never reaches the disk in clear.
  QString encode(const QString& key, const QString& text) const override;
  std::optional<QString> decode(const QString& key, const QString& stored) const override;

 private:
  std::shared_ptr<const SecretProtector> protector_;
  QSet<QString> protectedKeys_;
};

}  // namespace secret_protector
