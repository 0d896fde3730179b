/*
 * Drives the engine list window: on init it loads the engine config and marks the state INITED; on
 * refresh it reloads the grid, tells the main window and closes the window when no engine is
 * current; it also opens the connection dialog and switches the current engine. A switch first
 * asks whether a generation is running, then asks the manager to use the entry. When the entry is
 * switched, it shows a loading overlay with a single-shot time-out and broadcasts a
 * RefreshEngineListEvent whose callback is a SwitchCompletion carrying that switch. lastSwitch_
 * and the state's switchTimer hold the latest switch, so that a new switch can take the overlay
 * over from an older one.
 */
#include "app/tool_windows/engine_list/ai_engine_list_bloc.h"

#include <exception>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/event/global_events.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/window_methods.h"
#include "app/platform/platform_manager.h"
#include "app/widgets/ai_conn/ai_conn_settings_page.h"
#include "app/widgets/ai_conn/engine_usage_log.h"
#include "app/widgets/ui_services/loading_manager.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/log_x.h"

namespace engine_list {
namespace {

using ai_engine::AIEngineItemEntity;
using ai_engine::AIEngineManager;
using multi_window::EnumWindow;

// Stops a switch's time-out; it goes with the next turn of the loop.
void endSwitchTimer(const QPointer<QTimer>& timer) {
  // A null pointer means the timer is already gone, so a second call for the same timer does
  // nothing.
  if (!timer) return;
  timer->stop();
  timer->deleteLater();
}

}  // namespace

// Runs when the new current engine's card has tested it, even after the window's bloc closed.
void SwitchCompletion::operator()() const {
  // The advanced-settings window is told first, whether or not this switch was superseded or the
  // bloc has closed; a send that throws is only logged.
  try {
    multi_window::multiWindowService().invokeMethod(EnumWindow::AI_SD_ADVANCE.id(),
                                                    QString::fromLatin1(multi_window::kAdvancedChanged),
                                                    Json{{"windowId", EnumWindow::AI_SD_ADVANCE.id()}});
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("advanced_changed not sent: ") + QString::fromUtf8(error.what()));
  }
  // The shared EngineSwitch stays alive through the callback even after the bloc is gone. A
  // superseded switch returns here, leaving the newer switch's overlay and timer alone.
  if (!engineSwitch || engineSwitch->isSuperseded) return;
  LoadingManager& loading = LoadingManager::instance();
  // The time-out may already have hidden the overlay, so it is hidden only while it is showing.
  if (loading.showing) loading.hideLoading();
  endSwitchTimer(engineSwitch->timer);
}

const EngineSwitch* switchOf(const std::function<void()>& callback) {
  // target returns the stored object only when the callable's exact type is SwitchCompletion; any
  // other callable, and an empty function, give null.
  const SwitchCompletion* completion = callback.target<SwitchCompletion>();
  return completion ? completion->engineSwitch.get() : nullptr;
}

AiEngineListBloc::AiEngineListBloc(const router_wrapper::RouteSettings& settings, int switchTimeoutMs)
    : ToolWindowBloc(bramble::makeState<AiEngineListState>(settings)), switchTimeoutMs_(switchTimeoutMs) {
  on<AiEngineListInitEvent>(&AiEngineListBloc::onInit);
  on<AiEngineListRefreshEvent>(&AiEngineListBloc::onRefresh);
  on<AddOrModifyEngineEvent>(&AiEngineListBloc::onAddOrModify);
  on<ChangeEngineEvent>(&AiEngineListBloc::onChange);
  // Every global refresh news becomes a local refresh, including the one startSwitch sends, so
  // each one reloads the grid and tells the main window.
  registerEvent<RefreshEngineListEvent>([this](const RefreshEngineListEvent&) { add(AiEngineListRefreshEvent{}); });
}

void AiEngineListBloc::refresh() { add(AiEngineListRefreshEvent{}); }

void AiEngineListBloc::close() {
  // The pending switch's time-out is stopped before the frame closes; a completion that arrives
  // later finds its timer null and only hides the overlay.
  endSwitchTimer(state()->switchTimer);
  ToolWindowBloc::close();
}

QCoro::Task<void> AiEngineListBloc::onInit(const AiEngineListInitEvent&, bramble::Emitter<AiEngineListState> emitter) {
  try {
    co_await AIEngineManager::instance().loadRepairing();
  } catch (const std::exception& error) {
    // The grid shows what the manager holds; a refresh that finds no current engine closes the window.
    LogX::e(QStringLiteral("engine list: ai_cfg.json does not read: ") + QString::fromUtf8(error.what()));
  }
  // After each await, a finished emitter means the bloc closed meanwhile, and nothing more is
  // written or emitted.
  if (emitter.isDone()) co_return;
  const bool dragResize = co_await tool_frame::dragResizeEnabled();
  if (emitter.isDone()) co_return;
  const std::shared_ptr<AiEngineListState> s = state();
  s->isDragResizeEnabled = dragResize;
  // INITED is what lets the view show the grid, so the grid's first fetch reads the manager only
  // after the load above.
  s->viewStat = bramble::ViewStat::INITED;
  emitter(s->clone());
}

QCoro::Task<void> AiEngineListBloc::onRefresh(const AiEngineListRefreshEvent&,
                                              bramble::Emitter<AiEngineListState> emitter) {
  const std::shared_ptr<AiEngineListState> s = state();
  // The reload is launched without being awaited; the main window is told and the state emitted at
  // once.
  if (s->listController) base::launch(s->listController->resetData(), QStringLiteral("engine list: reload"));
  tellMainWindow(multi_window::kRefreshEngineConnect);
  emitter(s->clone());
  const std::optional<AIEngineItemEntity> current = co_await AIEngineManager::instance().getCurrent();
  // Example: when the last entry was deleted, getCurrent gives no value and the window closes.
  if (emitter.isDone() || current) co_return;
  LogX::i(QStringLiteral("engine list: no current engine, the window closes"));
  if (const auto& controller = state()->windowController) controller->close();
}

void AiEngineListBloc::onAddOrModify(const AddOrModifyEngineEvent& event, bramble::Emitter<AiEngineListState>) {
  const AIEngineItemEntity entry = event.entity.value_or(AIEngineItemEntity::newDefEntity());
  Json arguments = Json::object();
  arguments["entity"] = entry.toJson();
  arguments["isNew"] = !event.entity.has_value();
  UIX::of().showDialog(new AiConnSettingsPage(router_wrapper::RouteSettings{QStringLiteral("dlg"), arguments}), false);
}

QCoro::Task<void> AiEngineListBloc::onChange(const ChangeEngineEvent& event,
                                             bramble::Emitter<AiEngineListState> emitter) {
  bool generating = false;
  try {
    generating = co_await ps_link::GrpcWindowChannel::checkAIIsGenerating();
  } catch (const std::exception& error) {
    // An answer that does not read counts as no answer: the switch goes ahead.
    LogX::w(QStringLiteral("engine list: the generating check failed: ") + QString::fromUtf8(error.what()));
  }
  if (emitter.isDone()) co_return;
  if (generating) {
    UIX::of().showCenterToast(kGeneratingToast);
    co_return;
  }
  const AIEngineManager::UseResult used = co_await AIEngineManager::instance().use(event.entity);
  if (emitter.isDone()) co_return;
  // Only notSaved shows a toast. Any result other than switched ends here, with no overlay and no
  // news.
  if (used == AIEngineManager::UseResult::notSaved) UIX::of().showCenterToastLang(l10n::LangKey::modify_fail);
  if (used != AIEngineManager::UseResult::switched) co_return;
  startSwitch(event.entity.id);
}

void AiEngineListBloc::startSwitch(const QString& engineId) {
  const std::shared_ptr<AiEngineListState> s = state();
  // The earlier switch's time-out is stopped before the new timer replaces it in the state.
  endSwitchTimer(s->switchTimer);
  // The overlay is this switch's now: the earlier one's completion must not hide it.
  if (lastSwitch_) lastSwitch_->isSuperseded = true;
  // Parented to the bloc, the timer goes with it, and the state's QPointer then reads null.
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setInterval(switchTimeoutMs_);
  // If no card answers within switchTimeoutMs_ (5000 ms by default), the overlay is hidden here.
  connect(timer, &QTimer::timeout, this, [] { LoadingManager::instance().hideLoading(); });
  s->switchTimer = timer;
  timer->start();
  LoadingManager::instance().showLoading();
  RefreshEngineListEvent news;
  news.fromUser = true;
  // The same EngineSwitch is held here and in the callback, so the next switch can mark it
  // superseded while a card still holds the callback.
  lastSwitch_ = std::make_shared<EngineSwitch>(EngineSwitch{engineId, timer});
  news.callback = SwitchCompletion{lastSwitch_};
  event_wrapper::sendEvent(news);
}

}  // namespace engine_list
