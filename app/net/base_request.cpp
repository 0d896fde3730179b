#include "app/net/base_request.h"

#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/net/net_x_manager.h"
#include "foundation/netx_wrapper/netx_body.h"

QString BaseRequest::authority() const {
  return BuildConfig::get().testService ? Constants::domainDebug() : Constants::domainRelease();
}

bool BaseRequest::https() const {
  const Json& extra = BuildConfig::get().extra;
  const auto it = extra.find("accountServiceScheme");
  if (it != extra.end() && it->is_string() && it->get<std::string>() == "http") return false;
  return https_;
}

QString BaseRequest::url() {
  if (isCommonParams && !isAbsoluteUrl) {
    const Json& common = NetXManager::current().commonParams;
    for (auto it = common.begin(); it != common.end(); ++it) {
      addParam(QString::fromStdString(it.key()), netx_wrapper::netx_body::paramValueText(it.value()));
    }
  }
  return NetXAbsRequest::url();
}

QString PostRequest::path() const {
  if (isAbsoluteUrl) return _url;
  const QString folder = BuildConfig::get().testService ? QStringLiteral("lumetra_test") : QStringLiteral("lumetra");
  return folder + QLatin1Char('/') + _url;
}

DownloadRequest::DownloadRequest(QString url, QString downloadPath)
    : _url(std::move(url)), _downloadPath(std::move(downloadPath)) {
  // Downloads fetch public files: cloud pictures and the installer, from a CDN that may move them.
  isPublicFile = true;
}
