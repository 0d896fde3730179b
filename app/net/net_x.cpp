#include "app/net/net_x.h"

#include "app/l10n/i18n.h"
#include "app/utils/toast_notice.h"
#include "foundation/log_wrapper/log_x.h"

namespace {
void showNetErrorTip(l10n::LangKey key) {
  // A window without toasts (a test, a start-up step before the shell) just skips the tip.
  if (!ToastNotice::isRegistered()) return;
  ToastNotice::of().showCenterToast(I18N::text(key));
}

QString netFailureText(const netx_wrapper::NetXException& error) {
  return QStringLiteral("code=%1 , msg=%2").arg(error.code()).arg(error.message());
}
}  // namespace

int NetX::codeForFailure(const netx_wrapper::NetXException& error, bool netErrorTip) {
  using netx_wrapper::NetXErrorType;
  switch (error.type()) {
    case NetXErrorType::timeout:
      if (netErrorTip) showNetErrorTip(l10n::LangKey::net_error_try2);
      return kTimeoutCode;
    case NetXErrorType::incorrect:
      if (netErrorTip) showNetErrorTip(l10n::LangKey::net_error_try4);
      return kServerErrorCode;
    case NetXErrorType::unknown:
      LogX::e(QStringLiteral("请求异常：") + netFailureText(error));
      return error.code();
    case NetXErrorType::interrupt:
      LogX::w(QStringLiteral("中断异常：") + netFailureText(error));
      return kInterruptCode;
  }
  return error.code();
}

QCoro::Task<std::optional<netx_wrapper::NetXResponse<Json>>> NetX::download(
    std::shared_ptr<DownloadRequest> request, netx_wrapper::NetXHttpClient::ProgressCallback onProgress) {
  bool failed = false;
  netx_wrapper::NetXResponse<Json> response;
  try {
    netx_wrapper::NetXHttpClient client;
    client.progressCallback = std::move(onProgress);
    auto downloading = client.download(std::shared_ptr<netx_wrapper::NetXAbsRequest>(request));
    response = co_await std::move(downloading);
  } catch (const netx_wrapper::NetXException&) {
    failed = true;
  }
  if (failed) co_return std::nullopt;
  co_return response;
}
