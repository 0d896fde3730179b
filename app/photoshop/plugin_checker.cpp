#include "app/photoshop/plugin_checker.h"

#include <optional>

#include "app/photoshop/photoshop_setting_manager.h"
#include "app/photoshop/plugin_file.h"
#include "foundation/log_wrapper/log_x.h"

namespace photoshop {

QCoro::Task<bool> PluginChecker::checkPlugFileExist() {
  auto& manager = PhotoshopSettingManager::instance();
  const std::optional<PhotoshopItem> current = co_await manager.getCurrent();
  if (!current) co_return false;
  if (manager.os() != OsKind::windows) co_return true;
  const PluginFile plugin(manager.envAssetsPath(), current->dir, manager.os());
  if (!plugin.pluginsDirExists() && !plugin.createPluginsDirWithParents()) {
    LogX::e(QStringLiteral("检测PS插件：该 PS 路径下无 Plug-ins 目录，拷贝插件失败！"));
    co_return false;
  }
  co_return plugin.targetExists();
}

}  // namespace photoshop
