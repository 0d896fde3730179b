#include "app/ps/script_signature.h"

#include <memory>
#include <optional>

#include <openssl/evp.h>

namespace {
constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

std::optional<QByteArray> strictBase64(const QByteArray& text, qsizetype expectedSize) {
  const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != expectedSize) return std::nullopt;
  return decoded.decoded;
}
}  // namespace

QByteArray ScriptSignature::signedMessage(const QString& name, std::int64_t version, const QByteArray& script) {
  return kDomain + '\n' + name.toUtf8() + '\n' + QByteArray::number(qint64(version)) + '\n' + script;
}

bool ScriptSignature::verify(const QString& name, std::int64_t version, const QByteArray& script,
                             const QByteArray& signatureText, const QString& publicKeyBase64) {
  const auto key = strictBase64(publicKeyBase64.toLatin1(), kKeyBytes);
  const auto signature = strictBase64(signatureText, kSignatureBytes);
  if (!key || !signature) return false;

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->constData()),
                                  static_cast<size_t>(key->size())),
      &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!pkey || !context) return false;
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  const QByteArray message = signedMessage(name, version, script);
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->constData()),
                          static_cast<size_t>(signature->size()),
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<size_t>(message.size())) == 1;
}
