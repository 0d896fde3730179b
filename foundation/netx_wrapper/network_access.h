#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QString>
#include <QTimer>

namespace netx_wrapper {

// The window's one QNetworkAccessManager. QCoro resumes a request's coroutine inside the reply's
// signal, so a manager made per call would be destroyed under its own reply; one per window lives
// as long as every request of that window.
class NetworkAccess {
 public:
  NetworkAccess();
  static NetworkAccess& current();

  QNetworkAccessManager& manager() { return *manager_; }

  // Qt's HTTP stack may go on reading an aborted answer on its connection, and a hostile peer's
  // answer without end then runs for ever. After such a refusal the window's later calls go through a
  // new manager, and `manager` (when it is still the current one) goes, with its connections, once
  // the replies it still has are gone.
  void retire(QNetworkAccessManager* manager);

  // Where the debug proxy address comes from (the application reads its key-value entry here).
  void setProxyAddressSource(std::function<QString()> source) { proxyAddressSource_ = std::move(source); }
  QString proxyAddress() const;

  // The proxy a new call uses: the debug proxy when the debug switch is on and an address is set,
  // otherwise a direct connection.
  QNetworkProxy proxyForCall(bool debugSwitch) const;

 private:
  void sweep();

  std::unique_ptr<QNetworkAccessManager> manager_ = std::make_unique<QNetworkAccessManager>();
  std::vector<std::unique_ptr<QNetworkAccessManager>> retired_;
  QTimer sweeper_;
  std::function<QString()> proxyAddressSource_;
};

}  // namespace netx_wrapper
