/*
 * Finds the window's network access object through the current window scope and decides, for each
 * call, whether it goes through the debug HTTP proxy or connects directly.
 */
#include "foundation/netx_wrapper/network_access.h"

#include <QUrl>

#include "foundation/base/window_scope.h"
#include "foundation/netx_wrapper/netx_log.h"

namespace netx_wrapper {

NetworkAccess& NetworkAccess::current() { return base::WindowScope::current().slot<NetworkAccess>(); }

QString NetworkAccess::proxyAddress() const {
  return proxyAddressSource_ ? proxyAddressSource_().trimmed() : QString();
}

QNetworkProxy NetworkAccess::proxyForCall(bool debugSwitch) const {
  if (!debugSwitch) return QNetworkProxy(QNetworkProxy::NoProxy);
  const QString address = proxyAddress();
  if (address.isEmpty()) return QNetworkProxy(QNetworkProxy::NoProxy);
  // "host:port", or "[v6]:port"; parsing it as an authority handles both.
  const QUrl parsed(QStringLiteral("http://") + address, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty() || parsed.port() <= 0) {
    netx_log::line(QStringLiteral("proxy address is not host:port, going direct: ") + address);
    return QNetworkProxy(QNetworkProxy::NoProxy);
  }
  return QNetworkProxy(QNetworkProxy::HttpProxy, parsed.host(), static_cast<quint16>(parsed.port()));
}

}  // namespace netx_wrapper
