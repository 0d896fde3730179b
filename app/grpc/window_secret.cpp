/*
 * Creates the main window's random secret, holds the secret a tool window was handed, and checks
 * presented secrets against the main one.
 */
#include "app/grpc/window_secret.h"

#include <array>

#include <QByteArray>
#include <QRandomGenerator>

namespace ps_link {

QString createWindowSecret() {
  QString& secret = mainWindowSecret();
  if (!secret.isEmpty()) return secret;
  std::array<quint32, 8> words{};
  QRandomGenerator::system()->generate(words.begin(), words.end());
  const QByteArray bytes(reinterpret_cast<const char*>(words.data()), static_cast<qsizetype>(sizeof(words)));
  // The 32 random bytes become a 64-character lowercase hex string.
  secret = QString::fromLatin1(bytes.toHex());
  return secret;
}

namespace {
// The process's own, like the environment it came from.
QString& heldToolWindowSecret() {
  static QString secret;
  return secret;
}
}  // namespace

void adoptToolWindowSecret(const QString& handed) { heldToolWindowSecret() = handed; }

QString adoptToolWindowSecret() {
  heldToolWindowSecret() = qEnvironmentVariable(kWindowSecretEnvironmentVariable);
  // Unset right after reading, so processes started later from this one do not inherit it.
  qunsetenv(kWindowSecretEnvironmentVariable);
  return heldToolWindowSecret();
}

QString toolWindowSecret() { return heldToolWindowSecret(); }

bool isWindowSecret(const QString& presented) {
  const QByteArray expected = mainWindowSecret().toUtf8();
  const QByteArray given = presented.toUtf8();
  // An empty expected secret refuses everything, so no call made before createWindowSecret passes.
  if (expected.isEmpty() || expected.size() != given.size()) return false;
  unsigned char difference = 0;
  // Every byte difference is ORed in rather than stopping at the first, so the time taken does not
  // depend on where the strings differ.
  for (qsizetype i = 0; i < expected.size(); ++i) difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return difference == 0;
}

}  // namespace ps_link
