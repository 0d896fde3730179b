/*
 * Seals and opens byte strings with AES-256-GCM through OpenSSL's EVP interface, in the layout
 * nonce, ciphertext, tag. seal writes the random nonce at the front of the output, encrypts
 * straight behind it and puts the tag last. open splits the same layout and sets the expected tag
 * before the final call, which is where GCM rejects a mismatch. The aad feeds the tag without
 * being stored, so open must get the same aad. Size checks keep every length within OpenSSL's int
 * parameters.
 */
#include "foundation/secret_protector/aes_gcm.h"

#include <climits>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "foundation/secret_protector/secret_protector.h"

namespace secret_protector::aes_gcm {
namespace {
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() { return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

const unsigned char* bytes(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }
unsigned char* bytes(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }

// Leaves room for nonce and tag so the sealed length still fits an int: the largest input is
// INT_MAX minus 28 bytes.
bool fitsInt(const QByteArray& data) { return data.size() <= INT_MAX - kNonceSize - kTagSize; }

// Only for the aad: OpenSSL takes the aad through the update call with no output buffer.
bool addAad(EVP_CIPHER_CTX* ctx, const QByteArray& aad, bool encrypting) {
  // An empty aad adds nothing to the tag, so the update call is skipped.
  if (aad.isEmpty()) return true;
  int unused = 0;
  const auto update = encrypting ? &EVP_EncryptUpdate : &EVP_DecryptUpdate;
  return update(ctx, nullptr, &unused, bytes(aad), static_cast<int>(aad.size())) == 1;
}
}  // namespace

QByteArray seal(const QByteArray& key, const QByteArray& plain, const QByteArray& aad) {
  if (key.size() != kKeySize) throw SecretError(QStringLiteral("the secret key has the wrong size"));
  if (!fitsInt(plain) || !fitsInt(aad)) throw SecretError(QStringLiteral("the secret is too large"));

  // Sized up front: a 5-byte secret seals to 12 + 5 + 16 = 33 bytes.
  QByteArray out(kNonceSize + plain.size() + kTagSize, '\0');
  unsigned char* nonce = bytes(out);
  unsigned char* cipherText = nonce + kNonceSize;
  if (RAND_bytes(nonce, kNonceSize) != 1) throw SecretError(QStringLiteral("no random nonce is available"));

  CipherContext ctx = newContext();
  int written = 0;
  int finalWritten = 0;
  // The IV length must be set after choosing the cipher and before the nonce is given. GCM emits
  // all ciphertext from the update call, and the length check guards the tag's position at the
  // end.
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), nonce) == 1 && addAad(ctx.get(), aad, true) &&
      EVP_EncryptUpdate(ctx.get(), cipherText, &written, bytes(plain), static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), cipherText + written, &finalWritten) == 1 &&
      written + finalWritten == plain.size() &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipherText + plain.size()) == 1;
  // Every failing step, including a failed context allocation, ends in this one error.
  if (!ok) throw SecretError(QStringLiteral("the secret cannot be encrypted"));
  return out;
}

std::optional<QByteArray> open(const QByteArray& key, const QByteArray& sealed, const QByteArray& aad) {
  // Malformed input reads as unopenable rather than throwing: a wrong key size, or fewer than 28
  // bytes, which cannot hold nonce and tag.
  if (key.size() != kKeySize || sealed.size() < kNonceSize + kTagSize || !fitsInt(sealed) || !fitsInt(aad))
    return std::nullopt;
  // For a 33-byte sealed value, 33 - 12 - 16 = 5 bytes of ciphertext.
  const auto cipherSize = static_cast<int>(sealed.size() - kNonceSize - kTagSize);
  const unsigned char* nonce = bytes(sealed);
  const unsigned char* cipherText = nonce + kNonceSize;
  // The ctrl call takes a writable tag buffer even when it only reads it.
  QByteArray tag = sealed.right(kTagSize);

  // An empty ciphertext gives an empty result, which still has to pass the tag check.
  QByteArray plain(cipherSize, '\0');
  CipherContext ctx = newContext();
  int written = 0;
  int finalWritten = 0;
  // The tag is set before DecryptFinal because that call does the verification; a wrong key, aad
  // or any changed byte makes it fail.
  const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                  EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), nonce) == 1 &&
                  addAad(ctx.get(), aad, false) &&
                  EVP_DecryptUpdate(ctx.get(), bytes(plain), &written, cipherText, cipherSize) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytes(tag)) == 1 &&
                  EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + written, &finalWritten) == 1 &&
                  written + finalWritten == cipherSize;
  if (!ok) {
    // Output that failed authentication is never handed out, nor left in memory.
    OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
    return std::nullopt;
  }
  return plain;
}

}  // namespace secret_protector::aes_gcm
