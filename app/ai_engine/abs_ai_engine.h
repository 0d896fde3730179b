#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/ai/ai_operate_key.h"
#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_result.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/netx_wrapper/netx_cancel_token.h"

namespace ai_engine {

// Defined in app/ai_engine/sd/stable_diffusion_global_cfg.h; both engines keep their settings in it.
class StableDiffusionGlobalCfg;

// An engine made from one entry of the engine list. Engines are cheap and short-lived: a screen makes
// one from the current entry (AIFactory::obtainEngine), uses it and drops it.
//
// Settings are handed out as shared objects: a caller changes the object getConfig()/loadConfig()
// gave and then calls flushConfig(), so the engine must hold the very object it handed out.
class AbsAIEngine {
 public:
  using CancelToken = std::shared_ptr<netx_wrapper::NetXCancelToken>;
  using Config = std::shared_ptr<StableDiffusionGlobalCfg>;

  // Engines are made from the entry itself, not a copy: a host typed into the connection dialog
  // after the engine was made is still seen by it.
  explicit AbsAIEngine(std::shared_ptr<AIEngineItemEntity> entity);
  virtual ~AbsAIEngine();
  AbsAIEngine(const AbsAIEngine&) = delete;
  AbsAIEngine& operator=(const AbsAIEngine&) = delete;

  // Milliseconds allowed to a long generation request (the local engine applies it).
  int timeout = 0;
  // Replaced by every aiFunc call with the caller's token and attached to that call's requests.
  CancelToken cancelToken;
  std::shared_ptr<AIEngineItemEntity> entity;

  // suc means connected. Loads the settings first.
  virtual QCoro::Task<AIResult<>> tryConnect(CancelToken cancelToken = nullptr) = 0;
  // Without force, settings already held are answered as they are.
  virtual QCoro::Task<Config> loadConfig(bool force = false) = 0;
  // Writes this window's changes to the held settings into the settings file, keeping what other
  // windows saved meanwhile; the held settings then show the file as written.
  virtual QCoro::Task<void> flushConfig() = 0;
  // The held settings, or a fresh default set (not kept) when none is held.
  virtual Config getConfig() = 0;
  // Data: the name of the model in use.
  virtual QCoro::Task<AIResult<QString>> getCurModel() = 0;
  // Switches to the model of that operation's settings.
  virtual QCoro::Task<AIResult<>> setModelOption(AIOperateKey key) = 0;
  virtual void setHost(QString host) = 0;
  // Runs one operation with the request map (a JSON object). Data: engine-specific (the server
  // engine's task handle as JSON; nothing for the local engine, whose picture lands in the map's "ai").
  virtual QCoro::Task<AIJsonResult> aiFunc(AIOperateKey key, Json params, CancelToken cancelToken) = 0;
  // The progress of a server task; data is the progress record as JSON.
  virtual QCoro::Task<AIJsonResult> aiProgress(Json query) = 0;

  // "<engine>_<id>.json": every entry has its own settings file.
  QString _getCfgName() const;
  // The settings file in the user folder.
  QString _getCfgFile() const;
  // The settings file's text; nothing when it is missing or unreadable (the storage logs why).
  QCoro::Task<std::optional<QString>> readCfg() const;
  // Replaces the settings file; a failure is logged by the storage and otherwise ignored.
  QCoro::Task<void> writeCfg(QString content) const;
  // Deletes the settings file; a missing file is no error.
  QCoro::Task<void> delConfig() const;

  // Whether an entry of this window's engine list (as held in memory) already connects to host.
  // Exact text match; nothing or "" is never found, so the server entry's empty host cannot match.
  static bool checkExist(const std::optional<QString>& host);

 protected:
  // Notes the held settings as the file gave them (or the defaults taken for a missing file), so
  // that a flush can tell this window's changes from values another window saved since.
  void rememberCfg(const StableDiffusionGlobalCfg& cfg);
  // The shared flush of both engines: writes `held`'s changes since the last rememberCfg under the
  // file's lock (see EngineCfgFile). Failures are logged by the store and otherwise ignored.
  QCoro::Task<void> commitCfg(Config held);

 private:
  Json cfgBase_;
  base::Lifetime cfgLifetime_;
};

}  // namespace ai_engine
