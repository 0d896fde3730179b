#pragma once

#include <memory>

#include <QCoroTask>
#include <QString>

#include "app/ai_engine/abs_ai_engine.h"
#include "foundation/base/async.h"

namespace ai_engine {

// The built-in engine: each operation becomes a task of the account service. Inputs go to cloud
// storage, the task is submitted, and the screens poll its progress and fetch the result themselves.
class ServerEngine : public AbsAIEngine {
 public:
  explicit ServerEngine(std::shared_ptr<AIEngineItemEntity> entity);
  ~ServerEngine() override;

  // Never contacts the service: the built-in engine is always there. Leaves the one model the
  // service offers in the held settings (in memory only).
  QCoro::Task<AIResult<>> tryConnect(CancelToken cancelToken = nullptr) override;
  // A settings file that is not JSON raises; one whose "advanceds" is empty gets the defaults.
  QCoro::Task<Config> loadConfig(bool force = false) override;
  // A failed write is logged and swallowed; nothing is written without held settings.
  QCoro::Task<void> flushConfig() override;
  Config getConfig() override;
  QCoro::Task<AIResult<QString>> getCurModel() override;
  QCoro::Task<AIResult<>> setModelOption(AIOperateKey key) override;
  void setHost(QString host) override;
  // Data: the task handle (AiTaskInfo as JSON). upload_fail when an input did not reach storage
  // (nothing is submitted then); "data is null" when the service did not accept the task.
  QCoro::Task<AIJsonResult> aiFunc(AIOperateKey key, Json params, CancelToken cancelToken) override;
  // `query`: {"task_id"} or {"task_id", "last_total", "last_time"}. Data: AiTaskDetail as JSON.
  QCoro::Task<AIJsonResult> aiProgress(Json query) override;

 private:
  QCoro::Task<AIJsonResult> buildAndSubmit(AIOperateKey key, Json map, CancelToken cancelToken);

  Config config_;
  base::Lifetime lifetime_;
};

}  // namespace ai_engine
