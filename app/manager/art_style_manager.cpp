#include "app/manager/art_style_manager.h"

#include <exception>

#include "app/manager/store_usage_log.h"
#include "app/manager/usr_path.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

QString artFusionModuleName(ArtFusionModel model) {
  switch (model) {
    case ArtFusionModel::Canny:
      return QStringLiteral("canny");
    case ArtFusionModel::SoftEdge:
      return QStringLiteral("softedge_pidinet");
    case ArtFusionModel::Depth:
      return QStringLiteral("depth");
  }
  return QString();
}

ArtStyleManager::ArtStyleManager() { setPath(usrPath() + QStringLiteral("/mix_history.json")); }

ArtStyleManager& ArtStyleManager::instance() { return base::WindowScope::current().slot<ArtStyleManager>(); }

QList<ImageListItem> ArtStyleManager::getHistoryList() {
  const FileRead read = readFile();
  if (read.status != ReadStatus::ok) return {};
  try {
    history = GenerateHistory::fromJson(read.json);
  } catch (const std::exception& e) {
    LogX::w(QStringLiteral("mix_history.json 无法读取：") + QString::fromUtf8(e.what()));
    return {};
  }
  return history.list;
}

QCoro::Task<bool> ArtStyleManager::insertHistory(ImageListItem item) {
  std::function<void()> change = [this, item] {
    if (history.list.size() >= kMaxHistory) history.list.removeLast();
    history.list.prepend(item);
  };
  co_return co_await commitChange(change);
}

QCoro::Task<bool> ArtStyleManager::deleteHistoryItem(ImageListItem item) {
  if (history.indexOfPid(item.pid) < 0) co_return false;
  history.removePid(item.pid);
  StoreUsageLog::send(QStringLiteral("del_pic"), QStringLiteral("success"));
  const QString pid = item.pid;
  std::function<void()> change = [this, pid] { history.removePid(pid); };
  co_return co_await commitChange(change);
}
