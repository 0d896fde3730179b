#include "app/manager/hotkey_setting_manager.h"

#include <exception>

#include <QLockFile>

#include "app/manager/usr_path.h"
#include "foundation/base/damaged_file.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

HotkeySettingManager::HotkeySettingManager() { setPath(usrPath() + QStringLiteral("/hotkey_cfg.json")); }

HotkeySettingManager& HotkeySettingManager::instance() {
  return base::WindowScope::current().slot<HotkeySettingManager>();
}

QCoro::Task<bool> HotkeySettingManager::initConfig() {
  bool readable = true;
  try {
    co_await loadFromFile(true);
  } catch (const std::exception& e) {
    LogX::w(QStringLiteral("hotkey_cfg.json 无法读取：") + QString::fromUtf8(e.what()));
    readable = false;
  }
  if (!readable) {
    if (!moveDamagedFileAside()) co_return false;
    forgetFailedLoad();
    init();
  }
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

bool HotkeySettingManager::moveDamagedFileAside() {
  QLockFile lock(path() + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockTimeoutMs)) {
    LogX::e(QStringLiteral("hotkey_cfg.json is locked by another window; it is kept as it is"));
    return false;
  }
  // Another window may have repaired it while this one waited.
  const FileRead current = readFile();
  if (current.status == ReadStatus::missing) return true;
  if (current.status == ReadStatus::ok) {
    try {
      HotkeyListEntity::fromJson(current.json);
      return true;
    } catch (const std::exception&) {
    }
  }
  const std::optional<QString> aside = base::moveDamagedFileAside(path());
  if (!aside) {
    LogX::e(QStringLiteral("hotkey_cfg.json cannot be moved aside; it is kept as it is"));
    return false;
  }
  LogX::w(QStringLiteral("hotkey_cfg.json could not be read and was moved to ") + *aside);
  return true;
}
