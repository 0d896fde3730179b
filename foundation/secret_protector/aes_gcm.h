#pragma once

#include <optional>

#include <QByteArray>

namespace secret_protector::aes_gcm {

inline constexpr int kKeySize = 32;
inline constexpr int kNonceSize = 12;
inline constexpr int kTagSize = 16;

// nonce | ciphertext | tag, with a fresh random nonce for every call. Throws SecretError for a key
// of the wrong size or a failing cipher.
QByteArray seal(const QByteArray& key, const QByteArray& plain, const QByteArray& aad);

// nullopt unless `sealed` was made by seal with the same key and aad and is unchanged.
std::optional<QByteArray> open(const QByteArray& key, const QByteArray& sealed, const QByteArray& aad);

}  // namespace secret_protector::aes_gcm
