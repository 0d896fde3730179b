#include "app/ai_engine/ai_engine_manager.h"

#include <exception>
#include <functional>

#include "app/ai_engine/ai_engine_paths.h"
#include "foundation/base/window_scope.h"

namespace ai_engine {

AIEngineManager& AIEngineManager::instance() {
  AIEngineManager& manager = base::WindowScope::current().slot<AIEngineManager>();
  if (manager.path().isEmpty()) manager.setPath(aiEngineUsrPath() + QStringLiteral("/") + QLatin1String(kFileName));
  return manager;
}

qsizetype AIEngineManager::indexOf(const QString& id) const {
  for (qsizetype i = 0; i < data.list.size(); ++i)
    if (data.list.at(i).id == id) return i;
  return -1;
}

void AIEngineManager::resetState() {
  for (AIEngineItemEntity& entry : data.list) entry.curUse = false;
}

void AIEngineManager::_selectFirstUse() {
  if (!data.list.isEmpty()) data.list.first().curUse = true;
}

QCoro::Task<std::optional<AIEngineItemEntity>> AIEngineManager::getCurrent() {
  try {
    co_await loadRepairing();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  for (const AIEngineItemEntity& entry : data.list)
    if (entry.curUse) co_return entry;
  co_return std::nullopt;
}

QCoro::Task<bool> AIEngineManager::add(AIEngineItemEntity item) {
  // The change runs again on the file's current content under the lock, so it is written in terms of
  // ids, never positions seen earlier.
  std::function<void()> change = [this, item] {
    const qsizetype at = indexOf(item.id);
    if (at >= 0) {
      data.list[at] = item;
    } else {
      data.list.prepend(item);
    }
    resetState();
    data.list[indexOf(item.id)].curUse = true;
  };
  co_return co_await commitChange(change);
}

QCoro::Task<bool> AIEngineManager::del(AIEngineItemEntity item, bool selectFirst) {
  if (data.list.isEmpty() || indexOf(item.id) < 0) co_return true;
  std::function<void()> change = [this, id = item.id, selectFirst] {
    const qsizetype at = indexOf(id);
    if (at >= 0) data.list.removeAt(at);
    if (!selectFirst) return;
    // Another window may have switched engines since this one read the list; keep a single current one.
    for (const AIEngineItemEntity& entry : data.list)
      if (entry.curUse) return;
    _selectFirstUse();
  };
  co_return co_await commitChange(change);
}

QCoro::Task<AIEngineManager::UseResult> AIEngineManager::use(AIEngineItemEntity item) {
  if (data.list.isEmpty()) co_return UseResult::unchanged;
  for (const AIEngineItemEntity& entry : data.list) {
    if (!entry.curUse) continue;
    if (entry.id == item.id) co_return UseResult::unchanged;
    break;
  }
  // Switching to an entry that is not in the list would only clear the current engine.
  if (indexOf(item.id) < 0) co_return UseResult::unchanged;
  item.curUse = true;
  std::function<void()> change = [this, item] {
    const qsizetype at = indexOf(item.id);
    if (at < 0) return;
    resetState();
    data.list[at] = item;
  };
  const bool written = co_await commitChange(change);
  co_return written ? UseResult::switched : UseResult::notSaved;
}

QCoro::Task<bool> AIEngineManager::modify(AIEngineItemEntity item) {
  if (data.list.isEmpty() || indexOf(item.id) < 0) co_return true;
  std::function<void()> change = [this, item] {
    const qsizetype at = indexOf(item.id);
    if (at >= 0) data.list[at] = item;
  };
  co_return co_await commitChange(change);
}

QCoro::Task<void> AIEngineManager::createTrialEngine() {
  const QString trialId = QString::fromLatin1(AIEngineItemEntity::kTrialEngineId);
  co_await loadRepairing();
  if (indexOf(trialId) >= 0) co_return;
  const AIEngineItemEntity trial =
      AIEngineItemEntity::newDefEntity(true, QString::fromLatin1(AIEngineItemEntity::kEngineServer), trialId);
  // Two windows starting together both find it missing; the one that writes second must not add a
  // second copy, so the check is repeated on the file's content under the lock.
  std::function<void()> change = [this, trial] {
    if (indexOf(trial.id) >= 0) return;
    data.list.prepend(trial);
    resetState();
    data.list.first().curUse = true;
  };
  co_await commitChange(change);
}

}  // namespace ai_engine
