#pragma once

#include <functional>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QString>

namespace netx_wrapper {

// The window's one QNetworkAccessManager. QCoro resumes a request's coroutine inside the reply's
// signal, so a manager made per call would be destroyed under its own reply; one per window lives
// as long as every request of that window.
class NetworkAccess {
 public:
  static NetworkAccess& current();

  QNetworkAccessManager& manager() { return manager_; }

  // Where the debug proxy address comes from (the application reads its key-value entry here).
  void setProxyAddressSource(std::function<QString()> source) { proxyAddressSource_ = std::move(source); }
  QString proxyAddress() const;

  // The proxy a new call uses: the debug proxy when the debug switch is on and an address is set,
  // otherwise a direct connection.
  QNetworkProxy proxyForCall(bool debugSwitch) const;

 private:
  QNetworkAccessManager manager_;
  std::function<QString()> proxyAddressSource_;
};

}  // namespace netx_wrapper
