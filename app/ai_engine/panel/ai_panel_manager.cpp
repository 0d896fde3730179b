#include "app/ai_engine/panel/ai_panel_manager.h"

#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/log_x.h"

AIPanelManager::AIPanelManager(int slowTaskMs) : slowTaskMs_(slowTaskMs) {}

AIPanelManager::~AIPanelManager() = default;

AIPanelManager& AIPanelManager::instance() { return base::WindowScope::current().slot<AIPanelManager>(); }

void AIPanelManager::setAiTaskInfo(std::optional<ai_engine::AiTaskInfo> info) {
  aiTaskInfo_ = std::move(info);
  aiTaskDetail.reset();
}

void AIPanelManager::setGenState(EnumAIState state) {
  LogX::d(QStringLiteral("setGenState new： ") + enumAIStateText(state) + QStringLiteral("   old: ") +
          enumAIStateText(genState));
  switch (state) {
    case EnumAIState::Sorting:
      startServerTimer();
      break;
    case EnumAIState::Normal:
      stopServerTimer();
      // Upscaling is slow on every engine, so its idle tip warns about that instead.
      speedTip =
          aiParams.operation == AIOperateKey::non_destructive ? I18N::text(LangKey::generate_long_time) : kSpeedTip;
      break;
    case EnumAIState::Generating:
      speedTip = kSpeedTip;
      break;
    case EnumAIState::GetImage:
    case EnumAIState::PushImage:
    case EnumAIState::Uploading:
      break;
  }
  genState = state;
}

bool AIPanelManager::isStateGenerating() const {
  return genState == EnumAIState::Generating || genState == EnumAIState::Sorting || genState == EnumAIState::Uploading;
}

void AIPanelManager::startServerTimer() {
  // Every poll with a known queue wait re-enters Sorting; the count runs from the submission.
  if (serverTimer) return;
  serverTimer = std::make_unique<QTimer>();
  serverTimer->setSingleShot(true);
  QObject::connect(serverTimer.get(), &QTimer::timeout, [this] { onServerTimerFired(); });
  serverTimer->start(slowTaskMs_);
}

void AIPanelManager::stopServerTimer() {
  if (!serverTimer) return;
  serverTimer->stop();
  serverTimer.reset();
}

void AIPanelManager::onServerTimerFired() {
  speedTip = kSlowTaskTip;
  event_wrapper::sendEvent(TimerRefresh{});
}

bool AIPanelManager::psStartedAnswer(bool started) {
  LogX::d(QStringLiteral("检查PS启动状态：") + (started ? QStringLiteral("true") : QStringLiteral("false")));
  return started;
}

bool AIPanelManager::psCheckFailed(const QString& error) {
  LogX::e(QStringLiteral("检查PS启动状态异常：") + error);
  return false;
}
