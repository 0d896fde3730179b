#pragma once

#include <QByteArray>
#include <QString>

// Authenticity of a downloaded JSX script: an Ed25519 signature over the script's exact bytes,
// published beside it as base64 text.
class ScriptSignature {
 public:
  // False for anything but a valid signature: a key or signature that is not strict base64 of the
  // right length (32 and 64 bytes), an empty key, or a signature that does not verify.
  static bool verify(const QByteArray& script, const QByteArray& signatureText, const QString& publicKeyBase64);
};
