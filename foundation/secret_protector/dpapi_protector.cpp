/*
 * Implements SecretProtector on Windows with CryptProtectData and CryptUnprotectData, passing the
 * context as optional entropy so a blob only opens again with the same context. On other platforms
 * this file compiles to nothing.
 */
#include "foundation/secret_protector/dpapi_protector.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first: dpapi.h relies on its types.
#include <dpapi.h>

namespace secret_protector {
namespace {
DATA_BLOB blobOf(const QByteArray& data) {
  // The blob borrows the array's bytes without copying, so it must not outlive the array.
  return DATA_BLOB{static_cast<DWORD>(data.size()), reinterpret_cast<BYTE*>(const_cast<char*>(data.constData()))};
}

// DATA_BLOB sizes are DWORDs, so anything larger is rejected before blobOf casts the size.
bool fitsBlob(const QByteArray& data) { return static_cast<quint64>(data.size()) <= MAXDWORD; }
}  // namespace

QByteArray DpapiProtector::protect(const QByteArray& plain, const QByteArray& context) const {
  if (!fitsBlob(plain) || !fitsBlob(context)) throw SecretError(QStringLiteral("the secret is too large"));
  DATA_BLOB in = blobOf(plain);
  DATA_BLOB entropy = blobOf(context);
  DATA_BLOB out{};
  // An empty context passes no entropy at all; CRYPTPROTECT_UI_FORBIDDEN makes the call fail
  // rather than show a prompt.
  if (!CryptProtectData(&in, nullptr, context.isEmpty() ? nullptr : &entropy, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    throw SecretError(QStringLiteral("the data-protection service refused the secret (error %1)").arg(GetLastError()));
  }
  const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
  // The service allocates the output, which is released with LocalFree once copied.
  LocalFree(out.pbData);
  return sealed;
}

std::optional<QByteArray> DpapiProtector::unprotect(const QByteArray& sealed, const QByteArray& context) const {
  // Oversized input cannot be a blob this code produced, so it reads as unopenable rather than as
  // an error.
  if (!fitsBlob(sealed) || !fitsBlob(context)) return std::nullopt;
  DATA_BLOB in = blobOf(sealed);
  DATA_BLOB entropy = blobOf(context);
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, context.isEmpty() ? nullptr : &entropy, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  QByteArray plain(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
  // The service's plaintext buffer is wiped before it goes back to the system.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return plain;
}

}  // namespace secret_protector
#endif
