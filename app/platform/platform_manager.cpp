#include "app/platform/platform_manager.h"

#include "app/global/build_config.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace platform {

QCoro::Task<bool> PlatformManager::isDragResizeEnabled() const {
  switch (os_) {
    case OsKind::windows:
      co_return shell_->systemMajorVersion() > 7;
    case OsKind::mac:
      co_return true;
    default:
      co_return false;
  }
}

QString PlatformManager::os() const {
  switch (os_) {
    case OsKind::windows:
      return QStringLiteral("windows");
    case OsKind::mac:
      return QStringLiteral("mac");
    default:
      return QStringLiteral("unknown_sys");
  }
}

QString PlatformManager::envMarker() {
  return QStringLiteral("env_") + (BuildConfig::get().testService ? QStringLiteral("false") : QStringLiteral("true"));
}

QCoro::Task<void> PlatformManager::checkEnv() {
  auto& sp = services_factory::of<storage_wrapper::SP>();
  const QString stored = sp.get<QString>(QStringLiteral("key_env"), QString()).value_or(QString());
  const QString marker = envMarker();
  if (stored != marker) {
    co_await sp.removeAll();
    co_await sp.set(QStringLiteral("key_env"), marker);
  }
}

}  // namespace platform
