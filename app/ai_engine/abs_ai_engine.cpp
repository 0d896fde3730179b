#include "app/ai_engine/abs_ai_engine.h"

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_engine_paths.h"
#include "app/ai_engine/engine_cfg_file.h"
#include "app/cloud/assets_manager.h"
#include "foundation/services_wrapper/services_factory.h"

namespace ai_engine {

AbsAIEngine::AbsAIEngine(std::shared_ptr<AIEngineItemEntity> entity) : entity(std::move(entity)) {}

AbsAIEngine::~AbsAIEngine() = default;

QString AbsAIEngine::_getCfgName() const {
  return entity ? entity->engine + QStringLiteral("_") + entity->id + QStringLiteral(".json") : QString();
}

QString AbsAIEngine::_getCfgFile() const { return aiEngineUsrPath() + QStringLiteral("/") + _getCfgName(); }

QCoro::Task<std::optional<QString>> AbsAIEngine::readCfg() const {
  const QString file = _getCfgFile();
  co_return co_await services_factory::of<cloud::AssetsManager>().storage.readFromLocal(file);
}

QCoro::Task<void> AbsAIEngine::writeCfg(QString content) const {
  const QString folder = aiEngineUsrPath();
  const QString name = _getCfgName();
  co_await services_factory::of<cloud::AssetsManager>().storage.writeStringToLocal(folder, name, content);
}

QCoro::Task<void> AbsAIEngine::delConfig() const {
  const QString file = _getCfgFile();
  co_await services_factory::of<cloud::AssetsManager>().storage.deleteFile(file);
}

void AbsAIEngine::rememberCfg(const StableDiffusionGlobalCfg& cfg) { cfgBase_ = cfg.toJson(); }

QCoro::Task<void> AbsAIEngine::commitCfg(Config held) {
  if (!held) co_return;
  const base::LifetimeGuard alive = cfgLifetime_.guard();
  EngineCfgFile file(_getCfgFile(), held);
  const bool written = co_await file.commit(cfgBase_);
  if (written && alive) rememberCfg(*held);
}

bool AbsAIEngine::checkExist(const std::optional<QString>& host) {
  if (!host || host->isEmpty()) return false;
  for (const AIEngineItemEntity& entry : AIEngineManager::instance().data.list)
    if (entry.stableDiffusionCfg && entry.stableDiffusionCfg->host == *host) return true;
  return false;
}

}  // namespace ai_engine
