#include "app/entry_page/platform_initial.h"

#include <cstdio>

#include "app/event/global_events.h"
#include "app/widgets/ui_services/loading_manager.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/platform_wrapper/ad_config_manager.h"
#include "foundation/platform_wrapper/ad_log_reporter.h"
#include "foundation/router_wrapper/router_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace platform {
namespace {
std::function<void(PlatformCaller&)>& quitPresenter() {
  static std::function<void(PlatformCaller&)> presenter;
  return presenter;
}
}  // namespace

void PlatformCaller::setQuitDialogPresenter(std::function<void(PlatformCaller&)> presenter) {
  quitPresenter() = std::move(presenter);
}

bool PlatformCaller::hasCaller(const QString& method, const QString& data) {
  static const QStringList kMethods = {"onBackPressed", "onWindowFocusChanged", "onNetworkChangeListener",
                                       "showADSplashViewLogCallback", "showADSplashViewCallback"};
  if (!kMethods.contains(method)) return false;
  handleResp(method, data);
  return true;
}

void PlatformCaller::handleResp(const QString& method, const QString& data) {
  if (method == QLatin1String("onBackPressed")) {
    onBackPressed();
  } else if (method == QLatin1String("onWindowFocusChanged")) {
    LogX::d(QStringLiteral("窗口焦点变化监听，是否有焦点：") + data);
    event_wrapper::sendEvent(OnFocusEvent(data == QLatin1String("1")));
  } else if (method == QLatin1String("onNetworkChangeListener")) {
    LogX::d(QStringLiteral("网络状态变化监听，是否有网络：") +
            (data == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false")));
    event_wrapper::sendEvent(GlobalNetworkStateEvent{});
  } else if (method == QLatin1String("showADSplashViewLogCallback")) {
    platform_wrapper::AdLogReporter::instance().showADSplashViewLogCallback(data);
  } else if (method == QLatin1String("showADSplashViewCallback")) {
    platform_wrapper::AdLogReporter::instance().showADSplashViewCallback(data);
  }
}

void PlatformCaller::onBackPressed() {
  if (!RouterX::lastRouteSettings() || LoadingManager::instance().showing) return;
  if (router_x::checkCanPop()) {
    router_x::pop();
    return;
  }
  if (!isQuitDialogShowing) {
    isQuitDialogShowing = true;
    if (quitPresenter()) quitPresenter()(*this);
  }
  std::fputs("not pop\n", stdout);
  std::fflush(stdout);
}

PlatformInitial::PlatformInitial(std::shared_ptr<native_plugin::BinaryMessenger> transport,
                                 platform_wrapper::HostOs hostOs)
    : AbsPlatform(std::move(transport), hostOs), hostOs_(hostOs) {
  // currentPlatform() only ever names the HX platforms, so the HX calculator is always the one set up.
  platform = platform_wrapper::Platforms::web;
  currentPlatform();
  platform_wrapper::AdConfigManager::instance().init(platform_wrapper::AdValueCalculatorImpl::HX);
}

platform_wrapper::Platforms PlatformInitial::currentPlatform() {
  return hostOs_ == platform_wrapper::HostOs::ios ? platform_wrapper::Platforms::hxIos
                                                  : platform_wrapper::Platforms::hxAndroid;
}

std::shared_ptr<platform_wrapper::AbsBridgeCaller> PlatformInitial::createBridgeCaller() {
  return std::make_shared<PlatformCaller>();
}

std::optional<QString> SpAdKeyValueStore::getText(const QString& key) {
  return services_factory::of<storage_wrapper::SP>().get<QString>(key);
}

void SpAdKeyValueStore::setText(const QString& key, const QString& value) {
  base::launch(services_factory::of<storage_wrapper::SP>().set(key, value), QStringLiteral("ad entry write"));
}

void registerPlatform() {
  services_factory::registerInstance<platform_wrapper::AdKeyValueStore>(std::make_shared<SpAdKeyValueStore>());
  std::shared_ptr<platform_wrapper::AbsPlatform> platformObject = std::make_shared<PlatformInitial>();
  platformObject->init();
  services_factory::registerInstance<platform_wrapper::AbsPlatform>(platformObject);
}

}  // namespace platform
