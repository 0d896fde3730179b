/*
 * Carries a creative tool window's generation from the create event to its shown outcome, and also
 * handles cancel, insertion into Photoshop and the engine check when focus returns.
 * baseAICreateEvent takes a new serial, may move the work to a fresh folder and lets the window
 * prepare its inputs. _startGenerate then builds the request for _reqMyAI (local engine, simulated
 * progress) or _reqServerAI (submit, then pollTick on the panel's scheduler until finishServerTask
 * downloads the picture). All these steps share panel_, serial_, settled_ and pidHasResult_, and
 * each one shows its outcome through _onGenResult.
 */
#include "app/tool_windows/ai_base/base_ai_bloc.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QDateTime>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/server/ai_task_detail.h"
#include "app/ai_engine/server/ai_task_info.h"
#include "app/cloud/assets_manager.h"
#include "app/cloud/url_utils.h"
#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/l10n/i18n.h"
#include "app/manager/ali_log.h"
#include "app/multi_window/window_controller.h"
#include "app/net/ai_apis.h"
#include "app/ps/ps_client.h"
#include "app/utils/utils.h"
#include "app/widgets/dialogs/help_dialogs.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/base/plain_text_error.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/netx_wrapper/netx_cancel_token.h"
#include "foundation/services_wrapper/services_factory.h"

namespace ai_base {
namespace {

using ai_engine::AIResultCode;
using l10n::I18N;

// Used both as the message passed to _onGenResult and as the marker it compares against to pick
// the failure dialog over a toast.
QString failText() { return I18N::text(l10n::LangKey::tip_ai_create_fail); }

// Turns a captured exception into log text: the what() of a std::exception, or a fixed phrase for
// anything else. Both branches catch, so the rethrow never leaves this function.
QString errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// The service is told to drop a task; its answer changes nothing here.
QCoro::Task<void> deleteServerTask(QString taskId) { co_await AIApis::delAITask(std::move(taskId)); }

// An empty id, as when no task info is held, sends nothing; otherwise the delete is launched and
// not awaited, so the caller never waits on the service.
void requestTaskDeletion(const QString& taskId) {
  if (taskId.isEmpty()) return;
  base::launch(deleteServerTask(taskId), QStringLiteral("delete AI task"));
}

}  // namespace

// The panel is AIPanelManager's single instance, so its state, progress, task info and scheduler
// are whatever that instance holds. A focus event that is a resume launches the engine check;
// every TimerRefresh raises the slow-task tip.
BaseAIBloc::BaseAIBloc(std::shared_ptr<BaseAIState> initial, BaseAITimings timings)
    : IBloc(std::move(initial)), timings_(timings), panel_(AIPanelManager::instance()) {
  on<BaseAICreateEvent>(&BaseAIBloc::baseAICreateEvent);
  on<BaseCancelAITaskEvent>(&BaseAIBloc::_baseCancelAITask);
  on<BaseInsertPSEvent>(&BaseAIBloc::_insertIntoPS);
  focusSubscription_ = event_wrapper::registerGlobalEvent<OnFocusEvent>([this](const OnFocusEvent& event) {
    if (event.isResume) base::launch(checkConnectionOnFocus(), QStringLiteral("engine check on focus"));
  });
  timerSubscription_ = event_wrapper::registerGlobalEvent<TimerRefresh>([this](const TimerRefresh&) { onSlowTask(); });
}

// Both lambdas capture this, so the subscriptions are dropped before the bloc goes away.
BaseAIBloc::~BaseAIBloc() {
  focusSubscription_.cancel();
  timerSubscription_.cancel();
}

// Stopping the scheduler and moving the serial on makes every engine answer, poll or download
// still in flight find its serial stale and do nothing.
void BaseAIBloc::close() {
  panel_.schedulerX.cancel();
  ++serial_;
  focusSubscription_.cancel();
  timerSubscription_.cancel();
  IBloc::close();
}

// Only flags the state and emits nothing, so the tip appears with the next refresh; each new start
// clears it again.
void BaseAIBloc::onSlowTask() {
  LogX::d(QStringLiteral("收到生成异常============》"));
  baseState().longTimeTip = true;
}

// previous is the panel state from before this start. PushImage is the state a successful
// generation leaves behind, and pidHasResult_ covers the same case once the panel state has moved
// on.
bool BaseAIBloc::needCopyFolder(EnumAIState previous) const {
  return previous == EnumAIState::PushImage || pidHasResult_;
}

// A missing engine or entity counts as local; only an entity whose engine is kEngineServer takes
// the submit-and-poll path.
bool BaseAIBloc::isServerEngine() const {
  const auto& engine = baseState().aiEngine;
  return engine && engine->entity &&
         engine->entity->engine == QLatin1String(ai_engine::AIEngineItemEntity::kEngineServer);
}

ImageListItem BaseAIBloc::currentRecord() const {
  const BaseAIState& s = baseState();
  return ImageListItem{s.params.pid, s.params, false, s.psConfig.value_or(PSConfig{})};
}

QString BaseAIBloc::operationWord() const { return AIOperateKeyExtension::name(baseState().params.type); }

// The panel is checked before the event is added, so a start while a generation is running only
// shows a toast. Only starts marked again are logged to the window channel.
void BaseAIBloc::onDoTaskAgain(bool again) {
  if (panel_.isStateGenerating()) {
    showToast(I18N::text(l10n::LangKey::other_doing));
    return;
  }
  if (again) {
    ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("generate_again"),
                                           QStringLiteral("type - ") + AIOperateKeyExtension::name(windowOperation()));
  }
  add(BaseAICreateEvent(again));
}

void BaseAIBloc::onCancelTask() { add(BaseCancelAITaskEvent{}); }

// Puts the panel at Uploading with zero progress and emits, so the overlay shows before any
// awaited step of the start.
void BaseAIBloc::startLoading() {
  panel_.setGenState(EnumAIState::Uploading);
  panel_.genProgress = 0;
  refresh();
}

void BaseAIBloc::_refreshStateProgress(EnumAIState state, double progress) {
  panel_.setGenState(state);
  panel_.genProgress = progress;
  refresh();
}

QCoro::Task<void> BaseAIBloc::baseAICreateEvent(const BaseAICreateEvent& event, bramble::Emitter<BaseAIState>) {
  const bool again = event.again;
  // alive is tested after each await before members are touched, because the bloc may close while
  // this handler is suspended.
  const auto alive = guard();
  // From here on, every answer that belongs to the previous generation carries a stale serial.
  const std::uint64_t serial = ++serial_;
  settled_ = false;
  // Read before startLoading overwrites genState, because needCopyFolder needs the state the last
  // generation left behind.
  const EnumAIState previous = panel_.genState;
  baseState().longTimeTip = false;
  // The task of an earlier generation has ended; a cancel of this one must not ask to delete it.
  panel_.setAiTaskInfo(std::nullopt);
  startLoading();

  std::exception_ptr failure;
  std::optional<QString> refusal;
  try {
    if (needCopyFolder(previous)) co_await moveToNewFolder();
    if (!alive || !isCurrent(serial)) co_return;
    co_await preparedGenerate(again);
    if (!alive || !isCurrent(serial)) co_return;
    // For a server engine this returns as soon as the task is submitted; the outcome comes later
    // from polling.
    std::optional<ImageListItem> record = co_await _startGenerate(serial);
    if (!alive) co_return;
    // A record of a generation cancelled on its way is not the window's result.
    if (isCurrent(serial)) baseState().result = std::move(record);
    refresh();
  } catch (const GenerateRefused& refused) {
    refusal = refused.toast;
  } catch (...) {
    failure = std::current_exception();
  }
  // A refusal ends the generation without the failure dialog: _onGenResult with no message returns
  // the panel to Normal, and the window's toast is shown instead.
  if (refusal && alive) {
    LogX::w(QStringLiteral("生成被拒绝：") + *refusal);
    // settled_ makes the outcome show once: a cancel or an earlier final answer has already set
    // it.
    if (!isCurrent(serial) || settled_) co_return;
    settled_ = true;
    panel_.schedulerX.cancel();
    _onGenResult(false, std::nullopt);
    showToast(*refusal);
    co_return;
  }
  if (!failure || !alive) co_return;
  LogX::e(QStringLiteral("准备生成异常：") + errorText(failure));
  if (!isCurrent(serial) || settled_) co_return;
  settled_ = true;
  panel_.schedulerX.cancel();
  // Passing failText makes _onGenResult open the failure dialog.
  _onGenResult(false, failText());
}

QCoro::Task<void> BaseAIBloc::moveToNewFolder() {
  const auto alive = guard();
  // The new pid is the clock in milliseconds; for example, a current pid of "5000" and a clock
  // reading of 5000 give the new pid "5001".
  qint64 stamp = QDateTime::currentMSecsSinceEpoch();
  // Two starts within one millisecond still get two folders.
  if (QString::number(stamp) == baseState().params.pid) ++stamp;
  const QString newId = QString::number(stamp);
  const QString newFolder = co_await services_factory::of<PSClient>().getOutputFolder(newId);
  if (!alive) co_return;
  BaseAIState& s = baseState();
  // The copy is synchronous, so the inputs are in the new folder before params are pointed at it.
  services_factory::of<cloud::AssetsManager>().storage.copyFolderSync(s.params.output_folder, newFolder);
  // Value copies: records made earlier keep the earlier id and folder.
  s.params = Params::fromJson(s.params.toJson());
  if (s.psConfig) s.psConfig = PSConfig::fromJson(s.psConfig->toJson());
  s.params.pid = newId;
  s.params.output_folder = newFolder;
  // The new pid holds no result yet, so the next start copies again only if this generation
  // succeeds.
  pidHasResult_ = false;
}

// Throws if no engine or psConfig is present; baseAICreateEvent turns that into a failure outcome.
// Paths are built by joining folder and file name directly, so output_folder has to carry its own
// trailing separator.
QCoro::Task<std::optional<ImageListItem>> BaseAIBloc::_startGenerate(std::uint64_t serial) {
  BaseAIState& s = baseState();
  s.params.type = windowOperation();
  if (!s.aiEngine) throw base::PlainTextError(QStringLiteral("no AI engine is connected"));
  if (!s.psConfig) throw base::PlainTextError(QStringLiteral("the selection configuration is missing"));

  const QString folder = s.params.output_folder;
  Json request = Json::object();
  request["img"] = (folder + s.params.origin_file_name).toStdString();
  request["ai"] = (folder + s.params.ai_file_name).toStdString();
  request["mask"] = (folder + s.params.mask_file_name).toStdString();
  request["prompt"] = panel_.aiParams.prompt.toStdString();
  // The default negative prompt is always appended after a comma and a space, whatever the user
  // typed.
  request["negative_prompt"] =
      (panel_.aiParams.negativePrompt + QStringLiteral(", ") + QString::fromUtf8(GenDefaults::kDefaultNegativePrompt))
          .toStdString();
  request["upscaling_resize"] = panel_.aiParams.amplify;
  request["upscaler_1"] = "SwinIR_4x";
  request["resize_mode"] = 0;
  request["folder_id"] = s.params.pid.toStdString();
  // Runs after the common keys, so a window's value wins over any key set above.
  initGenerateConfig(request);

  if (isServerEngine()) co_return co_await _reqServerAI(serial, std::move(request));
  co_return co_await _reqMyAI(serial, std::move(request));
}

QCoro::Task<std::optional<ImageListItem>> BaseAIBloc::_reqMyAI(std::uint64_t serial, Json request) {
  const auto alive = guard();
  const QString word = operationWord();
  ai_engine::AIJsonResult answer;
  auto token = std::make_shared<netx_wrapper::NetXCancelToken>();
  // The token is kept in the state so that a cancel can abort this call while it waits.
  baseState().aiCancelToken = token;
  // Simulated progress starts before the await and ticks until the answer stops the scheduler.
  _fakeProgress(serial);
  // The engine object may be replaced by a focus check while this call runs.
  std::shared_ptr<ai_engine::AbsAIEngine> engine = baseState().aiEngine;
  std::exception_ptr thrown;
  try {
    answer = co_await engine->aiFunc(baseState().params.type, std::move(request), token);
  } catch (...) {
    thrown = std::current_exception();
  }
  // A thrown call is only logged here; the code below then judges answer as it stands.
  if (thrown) {
    const QString text = errorText(thrown);
    ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("generate"),
                                           QStringLiteral("fail msg-") + word + QLatin1Char('-') + text);
    LogX::e(QStringLiteral("执行本机 AI 服务异常：") + text);
  }
  if (!alive) co_return std::nullopt;
  const bool current = isCurrent(serial);
  // The token and the scheduler belong to the current generation only; a stale answer must not
  // stop a newer generation's progress.
  if (current) {
    baseState().aiCancelToken = nullptr;
    panel_.schedulerX.cancel();
  }
  if (answer.isSuccess()) {
    // A picture that arrives after its generation was cancelled is not shown.
    if (!current) co_return std::nullopt;
    settled_ = true;
    pidHasResult_ = true;
    _onGenResult(true, I18N::text(l10n::LangKey::tip_ai_complete));
    closeTopDialog();
    // _onGenResult leaves the panel at Normal, so PushImage is set after it; needCopyFolder reads
    // that state at the next start.
    _refreshStateProgress(EnumAIState::PushImage, 0);
    co_return currentRecord();
  }
  ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("generate"),
                                         QStringLiteral("fail msg-") + word + QLatin1Char('-') + answer.msg);
  if (!current) co_return std::nullopt;
  settled_ = true;
  // fail opens the failure dialog; a missing ControlNet extension or model opens the help dialog
  // instead; any other code ends without a message.
  switch (answer.code) {
    case AIResultCode::fail:
      _onGenResult(false, failText());
      break;
    case AIResultCode::no_controlnet:
    case AIResultCode::no_controlnet_model:
      _onGenResult(false, std::nullopt);
      showControlNetHelpDialog();
      break;
    default:
      _onGenResult(false, std::nullopt);
      break;
  }
  co_return std::nullopt;
}

// Each tick adds a step from getRandomDecimal(0.09), from getRandomDecimal(0.05) once past 0.5, or
// a fixed 0.001 once past 0.9, and caps the sum at 0.99. For example, 0.95 becomes 0.951, and
// 0.989 becomes 0.99, where every later tick stays until the engine answers.
void BaseAIBloc::_fakeProgress(std::uint64_t serial) {
  const auto alive = guard();
  panel_.schedulerX.start(
      [this, alive, serial] {
        if (!alive || !isCurrent(serial)) return;
        double step = Utils::getRandomDecimal(0.09);
        const double progress = panel_.genProgress;
        if (progress > 0.9) {
          step = 0.001;
        } else if (progress > 0.5) {
          step = Utils::getRandomDecimal(0.05);
        }
        _refreshStateProgress(EnumAIState::Generating, std::min(progress + step, 0.99));
      },
      timings_.fakeProgressMs);
}

QCoro::Task<std::optional<ImageListItem>> BaseAIBloc::_reqServerAI(std::uint64_t serial, Json request) {
  const auto alive = guard();
  const QString word = operationWord();
  std::exception_ptr thrown;
  try {
    // No cancel token is passed for the submit, so it cannot be aborted; the serial check below
    // handles a cancel that arrives meanwhile.
    _refreshStateProgress(EnumAIState::Uploading, 0);
    std::shared_ptr<ai_engine::AbsAIEngine> engine = baseState().aiEngine;
    const ai_engine::AIJsonResult answer =
        co_await engine->aiFunc(baseState().params.type, std::move(request), nullptr);
    if (!alive) co_return std::nullopt;
    if (!isCurrent(serial)) {
      // Cancelled while uploading and submitting: the task the service took is this generation's
      // own and nobody follows it, so it is deleted at once.
      if (answer.isSuccess() && answer.data) requestTaskDeletion(ai_engine::AiTaskInfo::fromJson(*answer.data).task_id);
      co_return std::nullopt;
    }
    if (!answer.isSuccess() || !answer.data) {
      settled_ = true;
      _onGenResult(false, failText());
      co_return currentRecord();
    }
    ai_engine::AiTaskInfo info = ai_engine::AiTaskInfo::fromJson(*answer.data);
    // The task info must be set before polling starts, because pollTick returns at once without
    // it.
    _refreshStateProgress(EnumAIState::Sorting, 0);
    panel_.setAiTaskInfo(std::move(info));
    // The first poll comes after pollDelayMs and the rest every pollPeriodMs. Each tick is
    // launched without waiting for the previous one; the serial and settled_ checks drop any
    // overlapping answer.
    panel_.schedulerX.start(
        [this, alive, serial] {
          if (alive) base::launch(pollTick(serial), QStringLiteral("AI task poll"));
        },
        timings_.pollPeriodMs, timings_.pollDelayMs);
    co_return currentRecord();
  } catch (...) {
    thrown = std::current_exception();
  }
  // Reached only through the catch above, since every path in the try returns.
  const QString text = errorText(thrown);
  ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("generate"),
                                         QStringLiteral("fail msg-") + word + QLatin1Char('-') + text);
  LogX::e(QStringLiteral("执行后端 AI 服务异常：") + text);
  // !settled_ keeps this from showing a second outcome after a cancel or another final answer.
  if (alive && isCurrent(serial) && !settled_) {
    settled_ = true;
    _onGenResult(false, failText());
  }
  co_return std::nullopt;
}

QCoro::Task<void> BaseAIBloc::pollTick(std::uint64_t serial) {
  const auto alive = guard();
  if (!isCurrent(serial) || settled_ || !panel_.aiTaskInfo()) co_return;
  Json query = Json::object();
  query["task_id"] = panel_.aiTaskInfo()->task_id.toStdString();
  // Echoes the previous answer's total and time back to the service, or null for whichever of them
  // that answer lacked.
  if (panel_.aiTaskDetail) {
    query["last_total"] = panel_.aiTaskDetail->total ? Json(*panel_.aiTaskDetail->total) : Json(nullptr);
    query["last_time"] = panel_.aiTaskDetail->time ? Json(*panel_.aiTaskDetail->time) : Json(nullptr);
  }
  std::shared_ptr<ai_engine::AbsAIEngine> engine = baseState().aiEngine;
  ai_engine::AIJsonResult answer;
  try {
    answer = co_await engine->aiProgress(std::move(query));
  } catch (const std::exception& e) {
    LogX::w(QStringLiteral("AI task progress query failed: ") + QString::fromUtf8(e.what()));
  }
  // An answer to an older generation, or one after this generation's final answer, changes nothing.
  if (!alive || !isCurrent(serial) || settled_) co_return;
  // Cleared before the new answer is read, so an unsuccessful or unreadable answer leaves no old
  // detail for the next query.
  panel_.aiTaskDetail.reset();
  if (!answer.isSuccess() || !answer.data) co_return;
  ai_engine::AiTaskDetail detail;
  try {
    detail = ai_engine::AiTaskDetail::fromJson(*answer.data);
  } catch (const std::exception& e) {
    LogX::w(QStringLiteral("AI task progress unreadable: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  panel_.aiTaskDetail = detail;
  const std::int64_t progress = detail.progress.value_or(0);
  // Settled first, so that polls still in flight and a cancel during the download do nothing more
  // to the task.
  if (progress >= ai_engine::AiTaskDetail::kDone) {
    settled_ = true;
    panel_.schedulerX.cancel();
    co_await finishServerTask(serial);
    co_return;
  }
  if (progress == ai_engine::AiTaskDetail::kFailed) {
    settled_ = true;
    panel_.schedulerX.cancel();
    _onGenResult(false, failText());
    ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("generate"), QStringLiteral("fail msg-") + operationWord());
    requestTaskDeletion(panel_.aiTaskInfo() ? panel_.aiTaskInfo()->task_id : QString());
    co_return;
  }
  // A percent from 1 to 99 becomes a fraction, e.g. 42 gives 0.42.
  if (progress >= 1 && progress <= 99) {
    _refreshStateProgress(EnumAIState::Generating, static_cast<double>(progress) / 100.0);
    co_return;
  }
  // Any other progress is read as a wait in seconds. For example, 3725 gives 1 hour and 2 minutes,
  // shown as queue text; 90 gives 1 minute, which is below 2, so the panel shows Generating at 0
  // instead.
  const std::int64_t seconds = detail.time.value_or(0);
  const std::int64_t hours = seconds / 3600;
  std::int64_t minutes = (seconds % 3600) / 60;
  if (minutes == 0) minutes = 1;
  if (minutes < 2) {
    _refreshStateProgress(EnumAIState::Generating, 0);
    co_return;
  }
  QString text;
  if (hours >= 1) text = I18N::textFormat(l10n::LangKey::xxx_hour, QString::number(hours));
  text += I18N::textFormat(l10n::LangKey::xxx_min, QString::number(minutes));
  panel_.sortingTime = text;
  _refreshStateProgress(EnumAIState::Sorting, -1);
  LogX::d(QStringLiteral("排队时间：") + text);
}

QCoro::Task<void> BaseAIBloc::finishServerTask(std::uint64_t serial) {
  const auto alive = guard();
  // By now settled_ is true, so a cancel during this wait or the download still drops the picture
  // through the serial but asks for no deletion.
  co_await base::delay(timings_.downloadWaitMs);
  if (!alive || !isCurrent(serial) || !panel_.aiTaskInfo()) co_return;
  const Params params = baseState().params;
  const QString url = cloud::UrlUtils::getAIGCGenerationUrl(panel_.aiTaskInfo()->output_name);
  const bool downloaded = co_await services_factory::of<cloud::AssetsManager>().storage.downloadFile(
      url, params.output_folder, params.ai_file_name);
  if (!alive || !isCurrent(serial)) co_return;
  if (!downloaded) {
    _onGenResult(false, failText());
    co_return;
  }
  pidHasResult_ = true;
  _onGenResult(true, I18N::text(l10n::LangKey::tip_ai_complete));
  closeTopDialog();
  _refreshStateProgress(EnumAIState::PushImage, 0);
}

// onGenerateSuc runs before the panel returns to Normal with progress 1, while a failure leaves
// progress 0. With no message nothing is shown, failText opens the dialog, and any other text
// shows as a centre toast.
void BaseAIBloc::_onGenResult(bool ok, const std::optional<QString>& message) {
  if (ok) onGenerateSuc();
  _refreshStateProgress(EnumAIState::Normal, ok ? 1 : 0);
  if (!message) return;
  if (*message == failText()) {
    showGenerateFailDialog();
  } else {
    showCenterToast(*message);
  }
}

void BaseAIBloc::_baseCancelAITask(const BaseCancelAITaskEvent&, bramble::Emitter<BaseAIState>) {
  // Nothing runs: a result on show stays, and so does the folder it lies in.
  if (!panel_.isStateGenerating()) return;
  ++serial_;
  panel_.schedulerX.cancel();
  // exchange clears the stored token, so it is cancelled once and never reused by a later cancel.
  if (auto token = std::exchange(baseState().aiCancelToken, nullptr)) token->cancel(QStringLiteral("user cancel"));
  _onGenResult(false, std::nullopt);
  // Must run before settled_ is set, because _reqDelAITask skips the deletion once settled_ is
  // true.
  _reqDelAITask();
  settled_ = true;
}

void BaseAIBloc::_reqDelAITask() {
  // A task that gave its final answer has ended on the service; only a running one is deleted.
  if (!isServerEngine() || settled_) return;
  requestTaskDeletion(panel_.aiTaskInfo() ? panel_.aiTaskInfo()->task_id : QString());
}

QCoro::Task<void> BaseAIBloc::_insertIntoPS(const BaseInsertPSEvent&, bramble::Emitter<BaseAIState>) {
  const auto alive = guard();
  PSCmdEntity command(EnumPSCmd::pushImage, baseState().params);
  const std::optional<PSCmdResponseEntity> answer = co_await services_factory::of<PSClient>().doCommand(command);
  if (!alive) co_return;
  // Code 1 counts as success and minimises the window. With no answer nothing is logged, but the
  // panel refresh event and a refresh follow in every case.
  if (answer && answer->code == 1) {
    sendOwnUsageLog(QStringLiteral("insert"), QStringLiteral("success"));
    if (baseState().windowController) baseState().windowController->minimize();
  } else if (answer) {
    sendOwnUsageLog(QStringLiteral("insert"), QStringLiteral("fail-msg-") + answer->msg);
  }
  event_wrapper::sendEvent(RefreshPanelEvent{});
  refresh();
}

QCoro::Task<void> BaseAIBloc::checkConnectionOnFocus() {
  const auto alive = guard();
  try {
    // Cancels an earlier check's connect, so only the latest check decides the connection state.
    if (auto older = std::exchange(baseState().connCancelToken, nullptr)) older->cancel();
    std::optional<ai_engine::AIEngineItemEntity> current = co_await ai_engine::AIEngineManager::instance().getCurrent();
    if (!alive) co_return;
    baseState().curEngineCfg = current;
    if (!current) {
      baseState().connState = AIConnState::disconnected;
    } else {
      auto token = std::make_shared<netx_wrapper::NetXCancelToken>();
      baseState().connCancelToken = token;
      std::shared_ptr<ai_engine::AbsAIEngine> engine =
          ai_engine::AIFactory::obtainEngine(std::make_shared<ai_engine::AIEngineItemEntity>(*current));
      // Replaced before connecting; a local call already running keeps its own copy of the old
      // engine.
      baseState().aiEngine = engine;
      const ai_engine::AIResult<> answer = co_await engine->tryConnect(token);
      if (!alive) co_return;
      // A newer check may have installed its own token meanwhile, so only this check's token is
      // cleared.
      if (baseState().connCancelToken == token) baseState().connCancelToken = nullptr;
      if (answer.code == AIResultCode::suc) {
        baseState().connState = AIConnState::connected;
      } else if (answer.code == AIResultCode::cancel) {
        baseState().connState = AIConnState::connecting;
      } else {
        baseState().connState = AIConnState::disconnected;
        // A lost engine ends the running generation through the cancel handler, which does nothing
        // when none is running.
        add(BaseCancelAITaskEvent{});
      }
    }
    refresh();
  } catch (const std::exception& e) {
    if (alive) baseState().connCancelToken = nullptr;
    LogX::w(QStringLiteral("engine check failed: ") + QString::fromUtf8(e.what()));
  }
}

void BaseAIBloc::showGenerateFailDialog() { UIX::of().showDialog(new dialogs::AiFailDialog()); }

// The tool window is small: the help comes in its small form.
void BaseAIBloc::showControlNetHelpDialog() { UIX::of().showDialog(new dialogs::HelpDialog(true)); }

void BaseAIBloc::showToast(const QString& text) { UIX::of().showToast(text); }

void BaseAIBloc::showCenterToast(const QString& text) { UIX::of().showCenterToast(text); }

void BaseAIBloc::closeTopDialog() { base::launch(UIX::of().closeDialog(), QStringLiteral("close dialog")); }

void BaseAIBloc::sendOwnUsageLog(const QString& e, const QString& ev) { services_factory::of<AliLog>().Send(e, ev); }

}  // namespace ai_base
