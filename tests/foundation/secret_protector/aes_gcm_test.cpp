/*
 * Checks the AES-GCM seal and open pair used to protect stored secrets. seal lays out nonce,
 * ciphertext and tag, and open returns the plaintext only when the key, the bytes and the
 * associated data all match, and std::nullopt otherwise. A key of the wrong size makes seal throw
 * SecretError but makes open return nullopt.
 */
#include "foundation/secret_protector/aes_gcm.h"

#include <gtest/gtest.h>

#include "foundation/secret_protector/secret_protector.h"

namespace secret_protector {
namespace {

const QByteArray kKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
// Associated data that binds a sealed value to one stored entry; opening under any other context
// fails.
const QByteArray kAad = "login_entity";

TEST(AesGcmTest, SealedBytesOpenWithTheSameKeyAndContext) {
  for (const QByteArray& plain :
       {QByteArray(), QByteArray("{\"token\":\"t\"}"), QString::fromUtf8("令牌 ✓").toUtf8(), QByteArray(5000, 'x')}) {
    const QByteArray sealed = aes_gcm::seal(kKey, plain, kAad);
    // Sealed size is nonce plus plaintext plus tag, so an empty plaintext seals to the nonce and
    // tag alone.
    EXPECT_EQ(sealed.size(), aes_gcm::kNonceSize + plain.size() + aes_gcm::kTagSize);
    EXPECT_EQ(aes_gcm::open(kKey, sealed, kAad), plain);
  }
  // A fresh nonce each time: equal secrets never give equal stored values.
  EXPECT_NE(aes_gcm::seal(kKey, "same", kAad), aes_gcm::seal(kKey, "same", kAad));
}

TEST(AesGcmTest, AlteredOrMismatchedBytesDoNotOpen) {
  const QByteArray plain = "{\"token\":\"tok-5ecret\"}";
  const QByteArray sealed = aes_gcm::seal(kKey, plain, kAad);
  // Returns a copy of the sealed bytes with the lowest bit of one byte flipped.
  const auto flipped = [&](qsizetype at) {
    QByteArray copy = sealed;
    copy[at] = static_cast<char>(copy[at] ^ 0x01);
    return copy;
  };
  QByteArray otherKey = kKey;
  otherKey[0] = 'k';
  struct Case {
    const char* name;
    QByteArray key;
    QByteArray bytes;
    QByteArray aad;
  };
  // Each row changes one of the key, the bytes or the associated data. The flipped positions land
  // in the nonce, the ciphertext and the tag, following the layout seal produces.
  const Case cases[] = {
      {"nonce changed", kKey, flipped(0), kAad},
      {"ciphertext changed", kKey, flipped(aes_gcm::kNonceSize + 3), kAad},
      {"tag changed", kKey, flipped(sealed.size() - 1), kAad},
      {"one byte short", kKey, sealed.chopped(1), kAad},
      {"one byte more", kKey, sealed + 'x', kAad},
      {"shorter than nonce and tag", kKey, sealed.left(aes_gcm::kNonceSize + aes_gcm::kTagSize - 1), kAad},
      {"empty", kKey, QByteArray(), kAad},
      {"sealed for another entry", kKey, sealed, "key_user_info"},
      {"sealed for no entry", kKey, sealed, QByteArray()},
      {"another key", otherKey, sealed, kAad},
      {"key of the wrong size", kKey.left(16), sealed, kAad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(aes_gcm::open(c.key, c.bytes, c.aad), std::nullopt);
  }
}

TEST(AesGcmTest, SealingWithAKeyOfTheWrongSizeFails) {
  // A short key and an empty key are both refused with SecretError rather than sealed.
  EXPECT_THROW(aes_gcm::seal(kKey.left(31), "x", kAad), SecretError);
  EXPECT_THROW(aes_gcm::seal(QByteArray(), "x", kAad), SecretError);
}

}  // namespace
}  // namespace secret_protector
