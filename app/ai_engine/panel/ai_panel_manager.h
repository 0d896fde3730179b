#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QString>
#include <QTimer>

#include "app/ai_engine/panel/ai_params_entity.h"
#include "app/ai_engine/panel/enum_ai_state.h"
#include "app/ai_engine/server/ai_task_detail.h"
#include "app/ai_engine/server/ai_task_info.h"
#include "app/entity/image_list_item.h"
#include "app/utils/scheduler_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace ps_link {
class JsxClient;
}

// One window's generation: what is generated, how far it is, the server task behind it and the
// pictures made so far. The screens drive the flow; this keeps the state, runs the slow-task
// timer along with it and answers whether Photoshop's plug-in is reachable.
class AIPanelManager {
 public:
  static constexpr int kSlowTaskMs = 60 * 1000;
  static inline const QString kSpeedTip = QStringLiteral("想要更快生成速度");
  static inline const QString kSlowTaskTip = QStringLiteral("生成时间过长，可取消后重新生成");

  explicit AIPanelManager(int slowTaskMs = kSlowTaskMs);
  ~AIPanelManager();
  AIPanelManager(const AIPanelManager&) = delete;
  AIPanelManager& operator=(const AIPanelManager&) = delete;

  // The current window's manager, made at first use.
  static AIPanelManager& instance();

  // The simulated progress of the local engine or the polling of a server task.
  SchedulerX schedulerX;
  // Written only through setGenState.
  EnumAIState genState = EnumAIState::Normal;
  // 0..1 while generating; while Sorting, -1 means the queue wait stands in sortingTime.
  double genProgress = 0;
  // The last progress answer of the task being followed; its "total" and "time" go back in the
  // next poll.
  std::optional<ai_engine::AiTaskDetail> aiTaskDetail;
  QString sortingTime;
  bool hasPSRect = false;
  bool showGenAgain = false;
  // Newest first.
  std::vector<ImageListItem> imgList;
  AIParamsEntity aiParams;
  bool checkPsState = false;
  QString startTargetPs;
  QString speedTip = kSpeedTip;
  // Set on entering Sorting, kept after it fired, cleared on Normal: one slow-task tip per generation.
  std::unique_ptr<QTimer> serverTimer;

  // The server task being followed.
  const std::optional<ai_engine::AiTaskInfo>& aiTaskInfo() const { return aiTaskInfo_; }
  // Follows another task (or none): the progress of the one before is dropped with it, or its
  // "total" and "time" would go out in the new task's first poll.
  void setAiTaskInfo(std::optional<ai_engine::AiTaskInfo> info);

  void setGenState(EnumAIState state);
  // Generating, Uploading or Sorting: the states in which a new generation is refused.
  bool isStateGenerating() const;

  // Whether the plug-in's JSX service takes a call; what the script does in Photoshop is not looked
  // at. The client is found in the window's registry; a missing client or any failure answers false.
  // A template so the panel compiles without the link library: callers that check have it.
  template <class Client = ps_link::JsxClient>
  QCoro::Task<bool> checkPSIsStarted();

 private:
  void startServerTimer();
  void stopServerTimer();
  void onServerTimerFired();

  static bool psStartedAnswer(bool started);
  static bool psCheckFailed(const QString& error);

  int slowTaskMs_;
  std::optional<ai_engine::AiTaskInfo> aiTaskInfo_;
};

template <class Client>
QCoro::Task<bool> AIPanelManager::checkPSIsStarted() {
  QString failure;
  try {
    std::shared_ptr<Client> client = services_factory::ofShared<Client>();
    auto call = client->docommand(QStringLiteral("jsCode"));
    const bool started = co_await std::move(call);
    co_return psStartedAnswer(started);
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  co_return psCheckFailed(failure);
}
