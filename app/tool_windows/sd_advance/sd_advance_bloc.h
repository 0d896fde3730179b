#pragma once

#include <cstdint>
#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/multi_window/on_multi_window_event.h"
#include "app/tool_windows/frame/tool_window_bloc.h"
#include "app/tool_windows/sd_advance/sd_advance_event.h"
#include "app/tool_windows/sd_advance/sd_advance_state.h"
#include "foundation/router_wrapper/route_settings.h"

namespace sd_advance {

// Completes a save's waiter once the save event is gone: handled to its end, or dropped by a closed
// bloc. Signalled on a later turn of the loop, never from inside the bloc's handler.
class SaveWaiter : public QObject {
  Q_OBJECT
 public:
  bool isDone() const { return done_; }
  void finish();

 signals:
  void finished();

 private:
  bool done_ = false;
};

// The Stable Diffusion advanced settings of one operation of the current engine: edits go into the
// engine's record in memory, the main window hears "advanced_changed" after most of them, a model
// switch reaches the WebUI at once, and the engine's settings file is written when the window closes
// or before the window loads another engine.
class SdAdvanceBloc : public tool_frame::ToolWindowBloc<SdAdvanceEvent, SdAdvanceState> {
 public:
  static inline const QString kGeneratingToast = QStringLiteral("当前AI正在生成中，请稍后再切换模型");

  explicit SdAdvanceBloc(router_wrapper::RouteSettings settings);

  void refresh() override;
  // The close icon's callback: adds the save event and completes once that save has ended.
  QCoro::Task<void> saveAndWait();

  // Tells the main window that the settings changed (not awaited; a window without the service
  // only logs it).
  static void sendAdvancedChanged();
  // The range message of a typed value: "请输入1~150范围的数", bounds as integers when `integer`.
  static QString rangeText(double min, double max, bool integer);
  // The field text of a numeric input's value.
  static QString numberText(AdvancedInputType type, double value);

 protected:
  // "advanced_changed": the engine list switched engines, so the window loads the current one again.
  void handleOwnWindowEvent(const multi_window::OnMultiWindowEvent& event) override;

 private:
  QCoro::Task<void> _init(const SdAdvanceInitEvent& event, bramble::Emitter<SdAdvanceState> emitter);
  void _onRefresh(const SdAdvanceRefreshEvent& event, bramble::Emitter<SdAdvanceState> emitter);
  QCoro::Task<void> _onSave(const SdAdvanceSaveEvent& event, bramble::Emitter<SdAdvanceState> emitter);
  QCoro::Task<void> _setModel(const ModelOptionEvent& event, bramble::Emitter<SdAdvanceState> emitter);
  void _setSampling(const SamplingEvent& event, bramble::Emitter<SdAdvanceState> emitter);
  void _sliderChange(const SliderEvent& event, bramble::Emitter<SdAdvanceState> emitter);
  void _upDownChange(const UpDownButtonEvent& event, bramble::Emitter<SdAdvanceState> emitter);
  void _inputChange(const InputChangedEvent& event, bramble::Emitter<SdAdvanceState> emitter);

  // Whether edits are taken: the engine is installed and no other is loading.
  bool isEditable() const;
  // Stores a numeric input's value into the record, whole numbers cut toward zero.
  void store(AdvancedInputType type, double value);

  // Only the latest initialisation installs its engine.
  std::uint64_t initSerial_ = 0;
};

}  // namespace sd_advance
