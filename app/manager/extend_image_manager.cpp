#include "app/manager/extend_image_manager.h"

#include <exception>

#include "app/manager/store_usage_log.h"
#include "app/manager/usr_path.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

ExtendImageManager::ExtendImageManager() {
  setPath(usrPath() + QStringLiteral("/extends_history.json"));
  // Fifty records with their configurations: a result arriving must not wait for them to be written.
  writeInWorker();
  const FileRead read = readFile();
  if (read.status != ReadStatus::ok) return;
  try {
    parseJson(read.json);
  } catch (const std::exception& e) {
    // Shown as an empty history; the next write moves the file aside, so the user keeps its bytes.
    LogX::w(QStringLiteral("extends_history.json 无法读取：") + QString::fromUtf8(e.what()));
  }
}

ExtendImageManager& ExtendImageManager::instance() { return base::WindowScope::current().slot<ExtendImageManager>(); }

QCoro::Task<bool> ExtendImageManager::insertHistory(ImageListItem item) {
  std::function<void()> change = [this, item] {
    data.list.prepend(item);
    if (data.list.size() > kMaxHistory) data.list.resize(kMaxHistory);
  };
  co_return co_await commitChange(change);
}

QCoro::Task<bool> ExtendImageManager::deleteHistoryItem(ImageListItem item) {
  if (data.indexOfPid(item.pid) < 0) co_return false;
  data.removePid(item.pid);
  StoreUsageLog::send(QStringLiteral("del_pic"), QStringLiteral("success"));
  const QString pid = item.pid;
  std::function<void()> change = [this, pid] { data.removePid(pid); };
  co_return co_await commitChange(change);
}
