#include "app/net/net_x_manager.h"

#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "foundation/base/window_scope.h"

NetXManager& NetXManager::current() { return base::WindowScope::current().slot<NetXManager>(); }

QCoro::Task<void> NetXManager::initParams() {
  const BuildConfig& config = BuildConfig::get();
  const std::string platform = os_ == OsKind::windows ? "windows" : "mac";
  const QString token = tokenSource_ ? tokenSource_() : QString();
  Json params = Json::object();
  params["appversion"] = config.appVersion;
  params["version_name"] = config.appVersionName.toStdString();
  params["platform"] = platform;
  params["os"] = platform;
  params["lang"] = l10n::LangExtension::code(I18N::currentLang()).toStdString();
  params["token"] = token.toStdString();
  commonParams = std::move(params);
  co_return;
}

void NetXManager::updateToken(const std::optional<QString>& token) {
  if (!token) return;
  commonParams["token"] = token->toStdString();
}

QCoro::Task<std::optional<Json>> NetXManager::mainWindowParams() const {
  if (!mainParamsSource_) co_return std::nullopt;
  const MainParamsSource source = mainParamsSource_;
  co_return co_await source();
}
