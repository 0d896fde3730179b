#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QString>
#include <QTimer>

#include "app/tool_windows/engine_list/ai_engine_list_event.h"
#include "app/tool_windows/engine_list/ai_engine_list_state.h"
#include "app/tool_windows/frame/tool_window_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

namespace engine_list {

// One switch of the current engine, from its tap until the new engine's card has tested it.
struct EngineSwitch {
  // The entry the switch made current.
  QString engineId;
  // Its overlay's time-out; null once it has fired or been cancelled.
  QPointer<QTimer> timer;
  // A later switch has taken over the overlay.
  bool isSuperseded = false;
};

// The completion callback of a switch's news. It carries its switch, so that only the card of the
// engine that switch made current answers the news (the test's toast, usage event and this callback),
// and so that a switch ending after a later one has started leaves that one's overlay alone.
struct SwitchCompletion {
  std::shared_ptr<EngineSwitch> engineSwitch;
  void operator()() const;
};

// The switch whose completion `callback` is; null for any other callback.
const EngineSwitch* switchOf(const std::function<void()>& callback);

// The engine list window (id 10): loads the engine list, switches the current engine, opens the
// connection dialog, and tells the main window after every refresh of its list.
class AiEngineListBloc : public tool_frame::ToolWindowBloc<AiEngineListEvent, AiEngineListState> {
 public:
  // How long the loading overlay of a switch waits for the new engine's test.
  static constexpr int kSwitchTimeoutMs = 5000;
  static inline const QString kGeneratingToast = QStringLiteral("当前AI正在生成中，请稍后再切换引擎");

  explicit AiEngineListBloc(const router_wrapper::RouteSettings& settings, int switchTimeoutMs = kSwitchTimeoutMs);

  void refresh() override;
  void close() override;
  // How long the overlay of the switches started from now on waits.
  void setSwitchTimeoutMs(int ms) { switchTimeoutMs_ = ms; }

 private:
  QCoro::Task<void> onInit(const AiEngineListInitEvent& event, bramble::Emitter<AiEngineListState> emitter);
  QCoro::Task<void> onRefresh(const AiEngineListRefreshEvent& event, bramble::Emitter<AiEngineListState> emitter);
  void onAddOrModify(const AddOrModifyEngineEvent& event, bramble::Emitter<AiEngineListState> emitter);
  QCoro::Task<void> onChange(const ChangeEngineEvent& event, bramble::Emitter<AiEngineListState> emitter);
  // The switch is stored: the overlay shows until the new current engine's card has tested it.
  void startSwitch(const QString& engineId);

  int switchTimeoutMs_;
  std::shared_ptr<EngineSwitch> lastSwitch_;
};

}  // namespace engine_list
