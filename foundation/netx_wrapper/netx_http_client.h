#pragma once

#include <functional>
#include <memory>

#include <QtGlobal>

#include "foundation/netx_wrapper/netx_requester.h"

namespace netx_wrapper {

// Sends requests through the window's QNetworkAccessManager and logs each step. A client may be
// dropped while its calls run: every call copies what it needs when it starts.
class NetXHttpClient : public NetXRequester {
 public:
  static constexpr int kDownloadSendTimeoutMs = 8000;
  using ProgressCallback = std::function<void(qint64 received, qint64 total)>;

  // Download progress: bytes received so far and the total (-1 when the peer did not say).
  ProgressCallback progressCallback;
  int downloadSendTimeoutMs = kDownloadSendTimeoutMs;

  // Downloads into a part file of its own ("<path>.part-<process id>-<n>") and renames it to the
  // path only once the whole answer is in, so the path never holds half a file, two windows
  // fetching one file never write into each other's copy, and an older file there survives a
  // failed download.
  QCoro::Task<NetXResponse<Json>> download(std::shared_ptr<NetXAbsRequest> request) override;

  // The build's network debug switch: with it on, calls go through the window's proxy address.
  static void setDebugSwitch(bool on);
  static bool debugSwitch();

 protected:
  QCoro::Task<NetXAnswer> exchange(std::shared_ptr<NetXAbsRequest> request, bool wantsRaw) override;
};

}  // namespace netx_wrapper
