#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/entity/image_list_item.h"
#include "app/entity/ps/ps_cmd_entity.h"
#include "app/entity/ps/ps_cmd_response_entity.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/ui/index/generation_run.h"
#include "app/ui/index/index_event.h"
#include "app/ui/index/index_state.h"
#include "app/widgets/base_bloc/base_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

class AIPanelManager;
enum class EnumAIState;
struct MacPsFocusEvent;

// The waits of the index screen's generation; tests shorten them, the defaults are the product's.
struct IndexTimings {
  // The simulated progress of a local engine.
  int progressTickMs = 1000;
  // The polls of a server task: every period, and once after the first delay.
  int pollPeriodMs = 5000;
  int pollFirstDelayMs = 1000;
  // Between the poll that reported the result and its download.
  int downloadDelayMs = 1000;
};

// The index screen's logic: the generation from the Photoshop selection through the current AI
// engine to the result placed into the document, and the screen's settings and window messages.
// The generation's own state (stage, progress, results, parameters) lives in the window's
// AIPanelManager, which the view reads.
class IndexBloc : public widgets::BaseBloc<IndexEvent, IndexState> {
 public:
  static inline const QString kLastWidthHeightKey = QStringLiteral("last_width_height");
  // The trailing blank is part of the stored key.
  static inline const QString kClickPromptEditKey = QStringLiteral("is_click_prompt_edit ");
  static inline const QString kDefaultWidthHeight = QStringLiteral("512_512");

  explicit IndexBloc(router_wrapper::RouteSettings settings, IndexTimings timings = {});
  ~IndexBloc() override;

  void refresh() override;
  // The panel outlives the screen: the screen's generation ends with it, as a cancel ends it, and a
  // Photoshop check the screen had started no longer holds the panel.
  void close() override;

  // The generation that ran last (or runs now); none before the first.
  std::shared_ptr<const GenerationRun> lastGeneration() const { return running_; }

  // Runs from the init handler and whenever the main window gains the focus.
  QCoro::Task<void> checkConnectionOnFocus();

 private:
  using ItemTask = QCoro::Task<std::optional<ImageListItem>>;
  using Gen = std::shared_ptr<GenerationRun>;

  // Settings and messages.
  QCoro::Task<void> _init(const IndexInitEvent& event, bramble::Emitter<IndexState> emitter);
  void _onRefresh(const IndexRefreshEvent& event, bramble::Emitter<IndexState> emitter);
  QCoro::Task<void> _refreshSize(const RefreshSizeEvent& event, bramble::Emitter<IndexState> emitter);
  void _changeAmplify(const ChangeAmplifyEvent& event, bramble::Emitter<IndexState> emitter);
  void _changeAIOperation(const ChangeAIOperationEvent& event, bramble::Emitter<IndexState> emitter);
  void _advanced(const IndexAdvancedEvent& event, bramble::Emitter<IndexState> emitter);
  QCoro::Task<void> _onPromptDialog(const PromptDialogEvent& event, bramble::Emitter<IndexState> emitter);
  void _handleWindowEvent(const multi_window::OnMultiWindowEvent& event);
  void _handleMacPSFocusEvent(const MacPsFocusEvent& event);
  void _setPsNotRect();
  void releasePhotoshopCheck();
  void readLastWidthHeight();

  // The generation.
  QCoro::Task<void> _onCreate(const AICreateEvent& event, bramble::Emitter<IndexState> emitter);
  QCoro::Task<void> _onCreateAgain(const AICreateAgainEvent& event, bramble::Emitter<IndexState> emitter);
  void _cancelAITask(const CancelAITaskEvent& event, bramble::Emitter<IndexState> emitter);
  // Stops `gen` where it is: no more progress ticks or polls, the engine call aborted, its server
  // task deleted. The caller reports it.
  void stopGeneration(const Gen& gen);
  // Leaves the panel idle for the next screen; touches nothing but the panel and the generation.
  void endWithTheScreen();
  ItemTask _startGenerate(std::optional<QString> pid);
  ItemTask prepareAndRun(Gen gen, bool needImage);
  ItemTask _reqMyAI(Gen gen, Json map);
  QCoro::Task<void> _reqServerAI(Gen gen, Json map);
  void pollTick(Gen gen);
  QCoro::Task<void> pollOnce(Gen gen);
  QCoro::Task<void> fetchServerResult(Gen gen);
  void progressTick(Gen gen);
  // Runs one Photoshop command of `gen`; none when it failed (already reported) or `gen` stopped.
  QCoro::Task<bool> runCommand(Gen gen, EnumPSCmd cmd);
  bool _checkResponse(EnumPSCmd cmd, const std::optional<PSCmdResponseEntity>& response);
  void _refreshStateProgress(EnumAIState state, double progress);
  void _onGenResult(bool ok, const std::optional<QString>& message = std::nullopt);
  QCoro::Task<void> _insertIntoPS(Params params);
  void _insertToPreviewList(std::optional<ImageListItem> item);
  void _reqDelAITask(const GenerationRun& gen);
  // Ends `gen` with a success: reported, listed by the caller, placed into the document.
  ImageListItem succeed(const Gen& gen);
  void endGeneration(const Gen& gen, GenerationRun::Stage stage);

  // Whether `gen` is still the generation of this screen and has not stopped.
  bool isCurrent(const Gen& gen) const { return gen && gen == running_ && gen->isActive(); }
  QString nextPid();
  static void sendUsage(const QString& event, const QString& value);

  // The window's generation panel; the bloc lives in its window.
  AIPanelManager& panel_;
  IndexTimings timings_;
  Gen running_;
  int generationCount_ = 0;
  std::int64_t lastPid_ = 0;
};
