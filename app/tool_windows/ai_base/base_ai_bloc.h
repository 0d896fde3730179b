#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoroTask>
#include <QString>

#include "app/ai/ai_operate_key.h"
#include "app/ai_engine/ai_result.h"
#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/ai_engine/panel/enum_ai_state.h"
#include "app/tool_windows/ai_base/base_ai_state.h"
#include "foundation/base/json.h"
#include "foundation/bramble/i_bloc.h"
#include "foundation/event_wrapper/event_wrapper.h"

namespace ai_base {

// The waits of a generation; tests shorten them, the defaults are the product's.
struct BaseAITimings {
  int fakeProgressMs = 1000;
  int pollPeriodMs = 5000;
  int pollDelayMs = 1000;
  // Between the final progress answer and the download of the picture.
  int downloadWaitMs = 1000;
};

// Raised by a window's hook when its inputs cannot make a request: the generation ends before any
// engine call, with this toast instead of the failure dialog.
class GenerateRefused : public std::runtime_error {
 public:
  explicit GenerateRefused(const QString& toast) : std::runtime_error(toast.toStdString()), toast(toast) {}
  QString toast;
};

// The generation flow of a creative tool window: start checks, a fresh export folder once the
// folder's pid holds a result, the engine request (simulated progress of a local engine, or the
// server task with its polling), the outcome, cancellation, insertion into Photoshop and the engine
// check on regaining focus. It drives the window's own generation panel.
//
// Every generation carries a serial. A cancel or a new start moves the serial on, and every answer
// that arrives (engine call, submit, poll, download) acts only while its serial is still the current
// one; the first final poll answer of a generation settles it and later ones are dropped.
class BaseAIBloc : public bramble::IBloc<BaseAIEvent, BaseAIState> {
 public:
  explicit BaseAIBloc(std::shared_ptr<BaseAIState> initial, BaseAITimings timings = {});
  ~BaseAIBloc() override;

  // The entry of every start: refused with a toast while a generation runs.
  void onDoTaskAgain(bool again);
  void onCancelTask();
  void startLoading();
  QCoro::Task<void> checkConnectionOnFocus();
  // Whether the coming generation gets a new pid and folder: always once the current pid holds a
  // result, so records made from that result keep their files.
  virtual bool needCopyFolder(EnumAIState previous) const;
  void close() override;

  AIPanelManager& panel() const { return panel_; }
  bool currentPidHasResult() const { return pidHasResult_; }

 protected:
  // The operation this window runs; each window has its own.
  virtual AIOperateKey windowOperation() const = 0;
  // The window's input files and psConfig are ready in params' output folder when this completes.
  virtual QCoro::Task<void> preparedGenerate(bool again) = 0;
  // Adds or replaces the window's own keys of the engine request.
  virtual void initGenerateConfig(Json& request) = 0;
  // The window's success work (usage event, history entry), before the state changes.
  virtual void onGenerateSuc() = 0;
  // Emits a clone of the window's state.
  virtual void refresh() = 0;

  // The one place a failed generation is shown to the user.
  virtual void showGenerateFailDialog();
  // Shown when the local engine lacks its ControlNet extension or model.
  virtual void showControlNetHelpDialog();
  virtual void showToast(const QString& text);
  virtual void showCenterToast(const QString& text);
  virtual void closeTopDialog();
  // The window's own usage log (not the main window's).
  virtual void sendOwnUsageLog(const QString& e, const QString& ev);

  BaseAIState& baseState() const { return *state(); }

 private:
  QCoro::Task<void> baseAICreateEvent(const BaseAICreateEvent& event, bramble::Emitter<BaseAIState> emit);
  QCoro::Task<void> moveToNewFolder();
  QCoro::Task<std::optional<ImageListItem>> _startGenerate(std::uint64_t serial);
  QCoro::Task<std::optional<ImageListItem>> _reqMyAI(std::uint64_t serial, Json request);
  QCoro::Task<std::optional<ImageListItem>> _reqServerAI(std::uint64_t serial, Json request);
  QCoro::Task<void> pollTick(std::uint64_t serial);
  QCoro::Task<void> finishServerTask(std::uint64_t serial);
  void _fakeProgress(std::uint64_t serial);
  void _onGenResult(bool ok, const std::optional<QString>& message);
  void _refreshStateProgress(EnumAIState state, double progress);
  void _baseCancelAITask(const BaseCancelAITaskEvent& event, bramble::Emitter<BaseAIState> emit);
  void _reqDelAITask();
  QCoro::Task<void> _insertIntoPS(const BaseInsertPSEvent& event, bramble::Emitter<BaseAIState> emit);
  QCoro::Task<void> onFocus(bool isResume);
  void onSlowTask();

  bool isCurrent(std::uint64_t serial) const { return serial == serial_; }
  bool isServerEngine() const;
  ImageListItem currentRecord() const;
  QString operationWord() const;

  BaseAITimings timings_;
  AIPanelManager& panel_;
  event_wrapper::Subscription focusSubscription_;
  event_wrapper::Subscription timerSubscription_;
  std::uint64_t serial_ = 0;
  // The current generation has had its outcome (or its server task its final answer).
  bool settled_ = true;
  bool pidHasResult_ = false;
};

}  // namespace ai_base
