/*
 * Records the reason of the first cancellation and emits the signal once; later cancel calls
 * change nothing.
 */
#include "foundation/netx_wrapper/netx_cancel_token.h"

namespace netx_wrapper {

NetXCancelToken::NetXCancelToken(QObject* parent) : QObject(parent) {}

void NetXCancelToken::cancel(const QString& reason) {
  if (cancelled_) return;
  cancelled_ = true;
  reason_ = reason;
  emit cancelled();
}

}  // namespace netx_wrapper
