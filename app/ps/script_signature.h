#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

// Authenticity of a downloaded JSX script. Beside each script the file host publishes
// "<name>.sig": the base64 text of a raw 64-byte Ed25519 signature over
//
//   "lumetra-jsx-v1\n" + <name> + "\n" + <version> + "\n" + <the script's exact bytes>
//
// where <name> is the UTF-8 file name the script is served under (its MD5 name in release builds)
// and <version> the announced JSX version in decimal (the "v" of the download). Signing the name
// and version with the bytes keeps a host from serving an older signed script as a newer one or
// one script under another's name.
class ScriptSignature {
 public:
  static inline const QByteArray kDomain = QByteArrayLiteral("lumetra-jsx-v1");

  // The exact bytes that are signed.
  static QByteArray signedMessage(const QString& name, std::int64_t version, const QByteArray& script);

  // False for anything but a valid signature of this name, version and script: a key or signature
  // that is not strict base64 of the right length (32 and 64 bytes), an empty key, or a signature
  // that does not verify.
  static bool verify(const QString& name, std::int64_t version, const QByteArray& script,
                     const QByteArray& signatureText, const QString& publicKeyBase64);
};
