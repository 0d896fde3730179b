#include "app/manager/hotkey_setting_manager.h"

#include <exception>

#include "app/manager/usr_path.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

HotkeySettingManager::HotkeySettingManager() { setPath(usrPath() + QStringLiteral("/hotkey_cfg.json")); }

HotkeySettingManager& HotkeySettingManager::instance() {
  return base::WindowScope::current().slot<HotkeySettingManager>();
}

QCoro::Task<bool> HotkeySettingManager::initConfig() {
  bool readable = true;
  try {
    co_await loadRepairing();
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("hotkey_cfg.json 无法读取：") + QString::fromUtf8(e.what()));
    readable = false;
  }
  if (!readable) co_return false;
  if (!data.list.isEmpty()) co_return true;
  // Another window may have written its table meanwhile; only an empty one gets the defaults.
  std::function<void()> change = [this] {
    if (data.list.isEmpty()) data.list = HotkeyConfiguration::getDefault();
  };
  co_return co_await commitChange(change);
}

QCoro::Task<bool> HotkeySettingManager::add(HotkeyItemEntity item) {
  std::function<void()> change = [this, item] {
    for (HotkeyItemEntity& entry : data.list) {
      if (entry.action == item.action) {
        entry = item;
        return;
      }
    }
    data.list.prepend(item);
  };
  co_return co_await commitChange(change);
}
