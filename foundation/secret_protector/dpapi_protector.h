#pragma once

#include "foundation/secret_protector/secret_protector.h"

namespace secret_protector {

// The Windows data-protection service, scoped to the current user; the context is its entropy.
class DpapiProtector : public SecretProtector {
 public:
  QString scheme() const override { return QStringLiteral("dpapi"); }
  QByteArray protect(const QByteArray& plain, const QByteArray& context) const override;
  std::optional<QByteArray> unprotect(const QByteArray& sealed, const QByteArray& context) const override;
};

}  // namespace secret_protector
