#include "app/manager/global_data_manager.h"

#include <algorithm>

#include "app/manager/usr_path.h"
#include "foundation/base/window_scope.h"

GlobalDataManager::GlobalDataManager() {
  setPath(usrPath() + QStringLiteral("/global_data.json"));
  // A file that cannot be read counts as missing here; the next commitChange moves it aside.
  const FileRead read = readFile();
  if (read.status == ReadStatus::ok) parseJson(read.json);
}

GlobalDataManager& GlobalDataManager::instance() { return base::WindowScope::current().slot<GlobalDataManager>(); }

QCoro::Task<bool> GlobalDataManager::raiseCropUserGuide(int steps) {
  const int target = data.crop_user_guide + steps;
  std::function<void()> change = [this, target] { data.crop_user_guide = std::max(data.crop_user_guide, target); };
  co_return co_await commitChange(change);
}
