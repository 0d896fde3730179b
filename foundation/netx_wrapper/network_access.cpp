#include "foundation/netx_wrapper/network_access.h"

#include <QNetworkReply>
#include <QUrl>

#include "foundation/base/window_scope.h"
#include "foundation/netx_wrapper/netx_log.h"

namespace netx_wrapper {

NetworkAccess& NetworkAccess::current() { return base::WindowScope::current().slot<NetworkAccess>(); }

NetworkAccess::NetworkAccess() {
  sweeper_.setSingleShot(true);
  QObject::connect(&sweeper_, &QTimer::timeout, &sweeper_, [this] { sweep(); });
}

void NetworkAccess::retire(QNetworkAccessManager* manager) {
  if (manager != manager_.get()) return;
  // Each of its replies that goes looks again, so the connections go as soon as the last reply does.
  for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) {
    QObject::connect(reply, &QObject::destroyed, &sweeper_, [this] { sweeper_.start(0); });
  }
  retired_.push_back(std::move(manager_));
  manager_ = std::make_unique<QNetworkAccessManager>();
  sweeper_.start(0);
}

void NetworkAccess::sweep() {
  // A retired manager's replies are let go through deleteLater by their calls; it goes after them.
  std::erase_if(retired_, [](const std::unique_ptr<QNetworkAccessManager>& manager) {
    return manager->findChildren<QNetworkReply*>().isEmpty();
  });
}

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
