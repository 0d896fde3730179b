/*
 * Turns store entries into stored text and back. encode seals a listed entry's UTF-8 text with the
 * protector, using the entry's key as context, and writes prefix, version, scheme and base64
 * payload. decode checks each of those parts in turn and then opens the payload. prepare must be
 * awaited before encode so that the protector has its key without waiting. Entries that are not
 * listed, and listed ones still in plain text, pass through unchanged.
 */
#include "foundation/secret_protector/protected_entry_codec.h"

#include <QByteArray>

#include "foundation/log_wrapper/log_x.h"

namespace secret_protector {
namespace {
// Logs why a sealed entry cannot be read, naming its key but never its value, and answers nullopt
// so that the entry reads as missing.
std::optional<QString> unreadable(const QString& key, const QString& why) {
  LogX::w(QStringLiteral("Protected entry \"%1\" %2").arg(key, why));
  return std::nullopt;
}
}  // namespace

ProtectedEntryCodec::ProtectedEntryCodec(std::shared_ptr<const SecretProtector> protector,
                                         const QStringList& protectedKeys)
    : protector_(std::move(protector)), protectedKeys_(protectedKeys.begin(), protectedKeys.end()) {}

QStringList ProtectedEntryCodec::defaultProtectedKeys() {
  return {QStringLiteral("login_entity"), QStringLiteral("key_user_info")};
}

std::shared_ptr<const ProtectedEntryCodec> ProtectedEntryCodec::forCurrentUser() {
  return std::make_shared<const ProtectedEntryCodec>(SecretProtector::forCurrentUser(), defaultProtectedKeys());
}

bool ProtectedEntryCodec::isSealed(const QString& stored) { return stored.startsWith(kPrefix); }

QCoro::Task<void> ProtectedEntryCodec::prepare(QString key) const {
  if (isProtected(key)) co_await protector_->prepare();
}

QString ProtectedEntryCodec::encode(const QString& key, const QString& text) const {
  if (!isProtected(key)) return text;
  const QByteArray sealed = protector_->protect(text.toUtf8(), key.toUtf8());
  return kPrefix + kVersion + QLatin1Char(':') + protector_->scheme() + QLatin1Char(':') +
         QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> ProtectedEntryCodec::decode(const QString& key, const QString& stored) const {
  if (!isProtected(key) || !isSealed(stored)) return stored;

  // Example: "lumetra-secret:v1:<scheme>:QUJD" splits into ["v1", "<scheme>", "QUJD"]. Base64
  // holds no ':', so any count other than three means an unknown format.
  const QStringList parts = stored.mid(kPrefix.size()).split(QLatin1Char(':'));
  if (parts.size() != 3 || parts[0] != kVersion) return unreadable(key, QStringLiteral("has an unknown sealed format"));
  if (parts[1] != protector_->scheme())
    return unreadable(key,
                      QStringLiteral("was sealed by \"%1\", which this system does not use").arg(parts[1].left(32)));
  const QByteArray::FromBase64Result payload =
      QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!payload) return unreadable(key, QStringLiteral("is not valid base64"));
  const std::optional<QByteArray> plain = protector_->unprotect(*payload, key.toUtf8());
  if (!plain) return unreadable(key, QStringLiteral("does not open: it was altered or sealed for another user"));
  return QString::fromUtf8(*plain);
}

}  // namespace secret_protector
