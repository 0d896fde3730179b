// The index screen's generation: Photoshop checks, the selection, the engine call or server task,
// and the result listed and placed into the document.
#include <QDateTime>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/ai_engine/server/ai_task_detail.h"
#include "app/cloud/assets_manager.h"
#include "app/cloud/url_utils.h"
#include "app/entity/strict_json.h"
#include "app/grpc/jsx_client.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/net/ai_apis.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/photoshop/plugin_checker.h"
#include "app/ps/ps_client.h"
#include "app/ps/ps_code.h"
#include "app/ui/index/generation_request.h"
#include "app/ui/index/index_bloc.h"
#include "app/ui/index/index_dialogs.h"
#include "app/utils/utils.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace {

using bramble::Emitter;
using Stage = GenerationRun::Stage;

// The exception text is taken as UTF-8 for the log and usage messages.
QString generationErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// The operation's name, used in usage log entries.
QString operationWord(const GenerationRun& gen) { return AIOperateKeyExtension::name(gen.params.operation); }

// The service forgets a task nobody will fetch; a failure to do so is only logged.
QCoro::Task<void> deleteServerTask(QString taskId) {
  // Started without a cancel token, so the deletion runs to its end even after the screen is gone.
  auto deleting = AIApis::delAITask(std::move(taskId));
  co_await std::move(deleting);
}

void deleteServerTaskLater(const QString& taskId) {
  // A task without an id was never created on the server, so there is nothing to delete.
  if (taskId.isEmpty()) return;
  base::launch(deleteServerTask(taskId), QStringLiteral("delete the server task"));
}

// Nothing when the call failed, brought no data or its data is not a task handle; only an
// unreadable record is logged here.
std::optional<ai_engine::AiTaskInfo> taskInfoOf(const ai_engine::AIJsonResult& answer) {
  if (!answer.isSuccess() || !answer.data) return std::nullopt;
  try {
    return ai_engine::AiTaskInfo::fromJson(*answer.data);
  } catch (const RecordReadError& error) {
    LogX::e(QStringLiteral("the submitted task has no readable handle: ") + generationErrorText(error));
    return std::nullopt;
  }
}

// The same rule for a progress answer: a failed or unreadable answer gives nothing, and the poll
// that asked treats it as no news.
std::optional<ai_engine::AiTaskDetail> taskDetailOf(const ai_engine::AIJsonResult& answer) {
  if (!answer.isSuccess() || !answer.data) return std::nullopt;
  try {
    return ai_engine::AiTaskDetail::fromJson(*answer.data);
  } catch (const RecordReadError& error) {
    LogX::e(QStringLiteral("the task progress cannot be read: ") + generationErrorText(error));
    return std::nullopt;
  }
}

}  // namespace

// Checks the engine, then Photoshop: whether it is configured, running, and has the plugin, then
// starts the generation and lists its result. `checkPsState` is held during the checks so a second
// press is ignored, and it is released on every path except a closed screen, whose close releases
// it.
QCoro::Task<void> IndexBloc::_onCreate(const AICreateEvent&, Emitter<IndexState> emitter) {
  if (!state()->isEngineReady()) {
    UIX::of().showToastLangFormat(LangKey::tip_engine_not_init);
    co_return;
  }
  // One generation at a time; a second press while Photoshop is being checked is no new request.
  if (panel_.genState != EnumAIState::Normal || panel_.checkPsState) co_return;
  // Assumes a selection until a command reports no target, which clears it again.
  panel_.hasPSRect = true;
  panel_.checkPsState = true;
  if (photoshop::PhotoshopSettingManager::instance().isEmptyConfig()) {
    index_dialogs::showNoPsDialog();
    panel_.checkPsState = false;
    co_return;
  }
  bool started = false;
  bool hasPlugin = false;
  try {
    started = co_await panel_.checkPSIsStarted();
    // The plugin is looked up only when Photoshop is not running, to choose between asking to open
    // it and asking to install the plugin.
    if (!started && !emitter.isDone()) hasPlugin = co_await photoshop::PluginChecker::checkPlugFileExist();
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("Photoshop check failed: ") + generationErrorText(error));
    started = false;
  }
  // A screen closed meanwhile has released the flag itself.
  if (emitter.isDone()) co_return;
  panel_.checkPsState = false;
  if (!started) {
    if (hasPlugin) {
      index_dialogs::showPsOpenDialog();
    } else {
      index_dialogs::showNoPsPluginDialog();
    }
    co_return;
  }
  // Nothing comes back when the generation failed, was cancelled or handed over to a tool window;
  // _insertToPreviewList then does nothing.
  std::optional<ImageListItem> item = co_await _startGenerate(std::nullopt);
  if (emitter.isDone()) co_return;
  _insertToPreviewList(std::move(item));
}

// Repeats the last generation under a new pid: its output folder is copied to a new folder and the
// generation runs from there. This needs only an engine object, not a ready connection state.
QCoro::Task<void> IndexBloc::_onCreateAgain(const AICreateAgainEvent&, Emitter<IndexState> emitter) {
  if (!state()->aiEngine) {
    UIX::of().showToastLangFormat(LangKey::tip_engine_not_init);
    co_return;
  }
  if (panel_.genState != EnumAIState::Normal || panel_.checkPsState) co_return;
  panel_.showGenAgain = false;
  refresh();
  // The new folder must differ from the one copied from, even within the same millisecond.
  lastPid_ = std::max(lastPid_, static_cast<std::int64_t>(panel_.aiParams.pid.toLongLong()));
  const QString newPid = nextPid();
  try {
    auto ps = services_factory::ofShared<PSClient>();
    const QString oldFolder = co_await ps->getOutputFolder(panel_.aiParams.pid);
    const QString newFolder = co_await ps->getOutputFolder(newPid);
    if (emitter.isDone()) co_return;
    // The last generation's pictures are used again; only the selection's configuration is read anew.
    services_factory::of<cloud::AssetsManager>().storage.copyFolderSync(oldFolder, newFolder);
  } catch (const std::exception& error) {
    if (emitter.isDone()) co_return;
    LogX::e(QStringLiteral("再次生成失败：") + generationErrorText(error));
    _onGenResult(false, I18N::text(LangKey::tip_ai_create_fail));
    co_return;
  }
  // Passing the pid makes _startGenerate skip the image command: the picture is already in the
  // copied folder.
  std::optional<ImageListItem> item = co_await _startGenerate(newPid);
  if (emitter.isDone()) co_return;
  _insertToPreviewList(std::move(item));
}

void IndexBloc::_cancelAITask(const CancelAITaskEvent&, Emitter<IndexState>) {
  // Copied so the shared pointer stays valid through stopGeneration even if running_ is replaced.
  const Gen gen = running_;
  // A confirmation that comes after the generation ended must not touch its finished task.
  if (!gen || !gen->isActive()) {
    LogX::d(QStringLiteral("没有进行中的生成，忽略取消"));
    return;
  }
  stopGeneration(gen);
  _onGenResult(false);
}

void IndexBloc::stopGeneration(const Gen& gen) {
  // The order matters: stopping the scheduler ends progress ticks and polls, the token aborts a
  // local engine call, and the cancelled stage makes every pending await see the run as no longer
  // current.
  panel_.schedulerX.cancel();
  if (gen->cancelToken) gen->cancelToken->cancel(QStringLiteral("user cancel"));
  // The state's token is dropped only if it belongs to this generation.
  if (state()->aiCancelToken == gen->cancelToken) state()->aiCancelToken.reset();
  endGeneration(gen, Stage::cancelled);
  // A server task is deleted after the stage is set, so no poll can still fetch it.
  _reqDelAITask(*gen);
}

void IndexBloc::endWithTheScreen() {
  // The panel belongs to the window and the steps of a generation stop once its screen is gone, so
  // what is left running here would hold the window in its generation until a restart: no new
  // generation, no engine or model change in the tool windows, the server task never fetched.
  if (running_ && running_->isActive()) stopGeneration(running_);
  // A result still being placed goes on in Photoshop; the next screen starts from an idle panel.
  if (panel_.genState != EnumAIState::Normal) {
    // Only the panel's stage and progress are reset; the result list and the parameters stay for
    // the next screen.
    panel_.setGenState(EnumAIState::Normal);
    panel_.genProgress = 0;
  }
}

// Creates the generation record, makes it the screen's running one and runs it. An exception from
// any step ends the generation as failed, but only while it is still the current one; a cancelled
// or replaced run is left as it is.
IndexBloc::ItemTask IndexBloc::_startGenerate(std::optional<QString> pid) {
  const base::LifetimeGuard alive = guard();
  panel_.showGenAgain = false;
  // The screen shows the picture being taken before any Photoshop command runs.
  _refreshStateProgress(EnumAIState::GetImage, 0);

  auto gen = std::make_shared<GenerationRun>();
  // Each run gets the next number of this bloc, starting at 1.
  gen->id = ++generationCount_;
  gen->engine = state()->aiEngine;
  gen->isServer = gen->engine && gen->engine->entity &&
                  gen->engine->entity->engine == QLatin1String(ai_engine::AIEngineItemEntity::kEngineServer);
  // The selection's picture is needed for every operation but text-to-picture, except on a repeat,
  // whose pictures were copied from the last run.
  const bool needImage = !pid && panel_.aiParams.operation != AIOperateKey::text_to_pic;
  gen->pid = pid ? *pid : nextPid();
  panel_.aiParams.pid = gen->pid;
  // From here on the generation reads only its own copy: the controls stay usable while it runs.
  gen->params = panel_.aiParams;
  // Set before the first await, so isCurrent already holds for this run and fails for any older
  // one.
  running_ = gen;

  try {
    co_return co_await prepareAndRun(gen, needImage);
  } catch (const std::exception& error) {
    if (!alive) co_return std::nullopt;
    LogX::e(QStringLiteral("生成异常：") + generationErrorText(error));
    if (isCurrent(gen)) {
      endGeneration(gen, Stage::ended);
      _onGenResult(false, I18N::text(LangKey::tip_ai_create_fail));
    }
  }
  co_return std::nullopt;
}

// Runs the steps in order: output folder, Photoshop parameters, the getConfig command, the
// configuration file, the selection limits, the image command if needed, the filtered prompt, and
// then the tool window, the server task or the local engine. Each await is followed by a liveness
// and isCurrent check, so a cancel at any point stops it without touching the screen.
IndexBloc::ItemTask IndexBloc::prepareAndRun(Gen gen, bool needImage) {
  const base::LifetimeGuard alive = guard();
  const std::shared_ptr<PSClient> ps = services_factory::ofShared<PSClient>();
  const QString folder = co_await ps->getOutputFolder(gen->pid);
  if (!alive || !isCurrent(gen)) co_return std::nullopt;
  // The parameters carry the output folder that Photoshop writes into and that the result is later
  // read from.
  gen->psParams = generation_request::makeParams(gen->params, gen->pid, folder);

  if (!co_await runCommand(gen, EnumPSCmd::getConfig)) co_return std::nullopt;
  std::optional<PSConfig> config;
  try {
    // A missing or unreadable file is logged and leaves `config` empty, which ends the generation
    // with the configuration message.
    config = co_await ps->getPSConfig(folder + QString::fromLatin1(generation_request::kConfigFile));
  } catch (const PsFileError& error) {
    LogX::e(QStringLiteral("选区配置读取失败：") + generationErrorText(error));
  }
  if (!alive || !isCurrent(gen)) co_return std::nullopt;
  if (!config) {
    endGeneration(gen, Stage::ended);
    _onGenResult(false, I18N::text(LangKey::tip_error_ps_config));
    sendUsage(QStringLiteral("generate"), QStringLiteral("fail state-readConfig"));
    co_return std::nullopt;
  }
  gen->config = config;
  // A selection outside the limits ends the run with the limit's own message rather than the
  // general failure.
  if (const std::optional<QString> outside = generation_request::selectionLimitMessage(*config)) {
    endGeneration(gen, Stage::ended);
    _onGenResult(false, *outside);
    co_return std::nullopt;
  }
  if (needImage && !co_await runCommand(gen, EnumPSCmd::getImage)) co_return std::nullopt;

  // The filtered prompt goes to the engine and back into the panel; the field keeps what was typed.
  const QString typed = gen->params.prompt;
  gen->params.prompt = services_factory::of<AccountManager>().checkMinGanCi(typed);
  // The field is changed only if it still holds the text that was filtered; text typed since the
  // start is kept.
  if (panel_.aiParams.prompt == typed) panel_.aiParams.prompt = gen->params.prompt;

  const Json map = generation_request::requestMap(folder, *config, gen->params.prompt, gen->params.negativePrompt,
                                                  gen->params.amplify);
  const AIOperateKey operation = gen->params.operation;
  // These two operations run in their own windows; this run only opens the window with the request
  // and ends.
  if (operation == AIOperateKey::art_fusion || operation == AIOperateKey::expand_pic) {
    const std::string word = AIOperateKeyExtension::name(operation).toStdString();
    const multi_window::EnumWindow window = multi_window::EnumWindow::getEnumByKey(word);
    base::launch(
        multi_window::launchMultiWindow(window, generation_request::toolWindowArgs(map, gen->psParams, *config)),
        QStringLiteral("open the %1 window").arg(window.windowName()));
    endGeneration(gen, Stage::ended);
    // The panel goes back to idle at once, since the result belongs to the tool window.
    _refreshStateProgress(EnumAIState::Normal, 0);
    co_return std::nullopt;
  }
  // From here a cancel concerns an engine call or a server task.
  gen->stage = Stage::running;
  if (gen->isServer) {
    co_await _reqServerAI(gen, map);
    co_return std::nullopt;
  }
  co_return co_await _reqMyAI(gen, map);
}

// Sends one command with the run's current parameters and checks the answer. A failed answer has
// already been reported by _checkResponse; this only ends the run.
QCoro::Task<bool> IndexBloc::runCommand(Gen gen, EnumPSCmd cmd) {
  const base::LifetimeGuard alive = guard();
  PSCmdEntity entity(cmd, gen->psParams);
  // Calling doCommand fills the entity's callback fields before its first await, which is why the
  // parameters are read back before waiting.
  auto running = services_factory::ofShared<PSClient>()->doCommand(entity);
  // The runner filled in the callback fields; the generation's record keeps them as Photoshop saw them.
  gen->psParams = entity.params;
  const std::optional<PSCmdResponseEntity> answer = co_await std::move(running);
  // A stale answer returns false without a report, so the caller stops quietly.
  if (!alive || !isCurrent(gen)) co_return false;
  if (_checkResponse(cmd, answer)) co_return true;
  endGeneration(gen, Stage::ended);
  co_return false;
}

// Accepts only a success code; any other answer, or none, is shown through _onGenResult with the
// code's message.
bool IndexBloc::_checkResponse(EnumPSCmd cmd, const std::optional<PSCmdResponseEntity>& response) {
  if (response && response->code == PSCode::kSuccess) return true;
  const bool isNoTarget = response && response->code == PSCode::kTarget;
  // Without a target the selection size is taken again at the next change of operation.
  if (isNoTarget) panel_.hasPSRect = false;
  _onGenResult(false, PSCode::getMsg(response));
  // A missing target is an everyday user situation, so only the other failures reach the usage
  // log.
  if (!isNoTarget) {
    // Absent values are logged as "null", so "code-null msg-null" means no answer came at all.
    const QString code = response ? base::dartNumText(response->code) : QStringLiteral("null");
    const QString msg = response && !response->msg.isEmpty() ? response->msg : QStringLiteral("null");
    sendUsage(QStringLiteral("generate"), QStringLiteral("fail state-") + EnumPSCmdExtensionName(cmd) +
                                              QStringLiteral(" code-") + code + QStringLiteral(" msg-") + msg);
  }
  return false;
}

// Calls a local engine. Progress is simulated by ticks every progressTickMs until the answer
// comes, and the call can be aborted through the token kept in both the run and the state.
IndexBloc::ItemTask IndexBloc::_reqMyAI(Gen gen, Json map) {
  const base::LifetimeGuard alive = guard();
  const QString op = operationWord(*gen);
  ai_engine::AIJsonResult answer;
  auto token = std::make_shared<netx_wrapper::NetXCancelToken>();
  gen->cancelToken = token;
  state()->aiCancelToken = token;
  panel_.schedulerX.start(
      [this, alive, gen] {
        // The tick is skipped once the bloc is gone; progressTick itself skips a run that is no
        // longer current.
        if (alive) progressTick(gen);
      },
      timings_.progressTickMs);
  std::optional<QString> failure;
  try {
    // An exception leaves `answer` as constructed and is logged below, where its code is handled
    // by the switch.
    answer = co_await gen->engine->aiFunc(gen->params.operation, std::move(map), token);
  } catch (const std::exception& error) {
    failure = generationErrorText(error);
  }
  if (!alive) co_return std::nullopt;
  if (failure) {
    sendUsage(QStringLiteral("generate"), QStringLiteral("fail msg-") + op + QStringLiteral("-") + *failure);
    LogX::e(QStringLiteral("执行本机 AI 服务异常：") + *failure);
  }
  // Released before the current check, so a cancelled run's token does not stay in the state.
  if (state()->aiCancelToken == token) state()->aiCancelToken.reset();
  const bool current = isCurrent(gen);
  // The scheduler is stopped only for the current run; a cancelled run's scheduler was already
  // stopped by stopGeneration.
  if (current) panel_.schedulerX.cancel();
  if (answer.code != ai_engine::AIResultCode::suc) {
    sendUsage(QStringLiteral("generate"), QStringLiteral("fail msg-") + op + QStringLiteral("-") + answer.msg);
  }
  // A cancelled generation's answer changes nothing on the screen.
  if (!current) co_return std::nullopt;
  switch (answer.code) {
    case ai_engine::AIResultCode::suc: {
      ImageListItem item = succeed(gen);
      // The item is returned at once for listing while the placing runs on its own.
      base::launch(_insertIntoPS(gen->psParams), QStringLiteral("place the result"));
      co_return item;
    }
    case ai_engine::AIResultCode::cancel:
      endGeneration(gen, Stage::ended);
      _onGenResult(false);
      break;
    case ai_engine::AIResultCode::no_controlnet:
    case ai_engine::AIResultCode::no_controlnet_model:
      endGeneration(gen, Stage::ended);
      _onGenResult(false);
      // A missing control model gets the help dialog instead of the general failure dialog.
      index_dialogs::showHelpDialog(false);
      break;
    default:
      endGeneration(gen, Stage::ended);
      _onGenResult(false, I18N::text(LangKey::tip_ai_create_fail));
      break;
  }
  co_return std::nullopt;
}

// Simulated progress: a random step from getRandomDecimal(0.09) below 0.5, from
// getRandomDecimal(0.05) above it, and a fixed 0.001 above 0.9. Example: 0.95 becomes 0.951; it is
// clamped at 0.99, so only a real answer shows 1.
void IndexBloc::progressTick(Gen gen) {
  if (!isCurrent(gen)) return;
  double progress = panel_.genProgress;
  double increment = Utils::getRandomDecimal(0.09);
  if (progress > 0.9) {
    increment = 0.001;
  } else if (progress > 0.5) {
    increment = Utils::getRandomDecimal(0.05);
  }
  progress += increment;
  if (progress >= 0.99) progress = 0.99;
  _refreshStateProgress(EnumAIState::Generating, progress);
}

// Submits a server task and, once it has a handle, polls its progress on the panel's scheduler.
// The submission is made without a cancel token, so a cancel during it takes effect only when its
// answer comes back.
QCoro::Task<void> IndexBloc::_reqServerAI(Gen gen, Json map) {
  const base::LifetimeGuard alive = guard();
  const QString op = operationWord(*gen);
  _refreshStateProgress(EnumAIState::Uploading, 0);
  // The previous task is no longer this screen's: a cancel from now on concerns the new one only.
  panel_.setAiTaskInfo(std::nullopt);
  try {
    const ai_engine::AIJsonResult answer = co_await gen->engine->aiFunc(gen->params.operation, std::move(map), nullptr);
    const std::optional<ai_engine::AiTaskInfo> info = taskInfoOf(answer);
    if (!alive || !isCurrent(gen)) {
      // Submitted after the user cancelled: nobody will fetch it.
      if (info) deleteServerTaskLater(info->task_id);
      co_return;
    }
    if (!info) {
      sendUsage(QStringLiteral("generate"), QStringLiteral("fail msg-server error"));
      endGeneration(gen, Stage::ended);
      _onGenResult(false, I18N::text(LangKey::tip_ai_create_fail));
      co_return;
    }
    gen->taskInfo = info;
    _refreshStateProgress(EnumAIState::Sorting, 0);
    // The panel keeps the handle so the view and a cancel act on this task.
    panel_.setAiTaskInfo(info);
    // The first poll comes after pollFirstDelayMs, the rest every pollPeriodMs.
    panel_.schedulerX.start(
        [this, alive, gen] {
          if (alive) pollTick(gen);
        },
        timings_.pollPeriodMs, timings_.pollFirstDelayMs);
  } catch (const std::exception& error) {
    if (!alive || !isCurrent(gen)) co_return;
    sendUsage(QStringLiteral("generate"),
              QStringLiteral("fail other msg-") + op + QStringLiteral("-") + generationErrorText(error));
    LogX::e(QStringLiteral("执行后端 AI 服务异常：") + generationErrorText(error));
    endGeneration(gen, Stage::ended);
    _onGenResult(false, I18N::text(LangKey::tip_ai_create_fail));
  }
}

void IndexBloc::pollTick(Gen gen) {
  // Ticks after the run stopped polling do nothing, even if the scheduler fires once more.
  if (!isCurrent(gen) || !gen->isPolling()) return;
  // Launched, not awaited, so a slow answer does not delay the next tick.
  base::launch(pollOnce(gen), QStringLiteral("server task poll"));
}

QCoro::Task<void> IndexBloc::pollOnce(Gen gen) {
  const base::LifetimeGuard alive = guard();
  Json query = Json::object();
  // The previous answer's total and time are sent back when known, so the query carries what was
  // last seen.
  query["task_id"] = gen->taskInfo->task_id.toStdString();
  if (panel_.aiTaskDetail) {
    if (panel_.aiTaskDetail->total) query["last_total"] = *panel_.aiTaskDetail->total;
    if (panel_.aiTaskDetail->time) query["last_time"] = *panel_.aiTaskDetail->time;
  }
  ai_engine::AIJsonResult answer;
  try {
    answer = co_await gen->engine->aiProgress(std::move(query));
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("查询任务进度异常：") + generationErrorText(error));
  }
  // Ticks do not wait for each other: an answer for a generation that was cancelled, failed or
  // already got its result is dropped, so only the first final answer acts.
  if (!alive || !isCurrent(gen) || !gen->isPolling()) co_return;
  // Cleared first, so a failed or unreadable answer leaves no old detail behind, and the next
  // query omits the last values.
  panel_.aiTaskDetail.reset();
  const std::optional<ai_engine::AiTaskDetail> detail = taskDetailOf(answer);
  if (!detail || !detail->progress) co_return;
  panel_.aiTaskDetail = detail;
  const std::int64_t progress = *detail->progress;
  if (progress >= ai_engine::AiTaskDetail::kDone) {
    // Set before cancelling and awaiting, so answers of other ticks still in flight are dropped by
    // the isPolling check.
    gen->stage = Stage::fetching;
    panel_.schedulerX.cancel();
    co_await fetchServerResult(gen);
  } else if (progress == ai_engine::AiTaskDetail::kFailed) {
    panel_.schedulerX.cancel();
    endGeneration(gen, Stage::ended);
    _onGenResult(false, I18N::text(LangKey::tip_ai_create_fail));
    sendUsage(QStringLiteral("generate"), QStringLiteral("fail aipro msg-") + operationWord(*gen));
    // A failed task is deleted on the server, as no one will fetch it.
    _reqDelAITask(*gen);
  } else if (progress <= 0) {
    // A missing time counts as 0; the queue wait decides whether a short wait shows as generating
    // or a long one as queued with its text.
    const generation_request::QueueWait wait = generation_request::queueWaitOf(detail->time.value_or(0));
    if (wait.isShort) {
      _refreshStateProgress(EnumAIState::Generating, 0);
    } else {
      panel_.sortingTime = generation_request::queueText(wait);
      // A progress of -1 marks the queued stage for the view, not a fraction.
      _refreshStateProgress(EnumAIState::Sorting, -1);
      LogX::d(QStringLiteral("排队时间：") + panel_.sortingTime);
    }
  } else {
    // The server reports a percentage: 42 is shown as 0.42.
    _refreshStateProgress(EnumAIState::Generating, static_cast<double>(progress) / 100.0);
  }
}

// Waits downloadDelayMs after the final answer, downloads the task's output into the run's output
// folder, then lists the result and places it in the document. The run is rechecked after both
// awaits, so a cancel during either leaves the screen as it was.
QCoro::Task<void> IndexBloc::fetchServerResult(Gen gen) {
  const base::LifetimeGuard alive = guard();
  co_await base::delay(timings_.downloadDelayMs);
  if (!alive || !isCurrent(gen)) co_return;
  const QString url = cloud::UrlUtils::getAIGCGenerationUrl(gen->taskInfo->output_name);
  bool downloaded = false;
  try {
    const auto assets = services_factory::ofShared<cloud::AssetsManager>();
    // An exception counts as a failed download and ends the run with the failure dialog.
    downloaded = co_await assets->storage.downloadFile(url, gen->psParams.output_folder,
                                                       QString::fromLatin1(generation_request::kAiFile));
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("结果下载异常：") + generationErrorText(error));
  }
  if (!alive || !isCurrent(gen)) co_return;
  if (!downloaded) {
    endGeneration(gen, Stage::ended);
    _onGenResult(false, I18N::text(LangKey::tip_ai_create_fail));
    sendUsage(QStringLiteral("generate"), QStringLiteral("fail aipro url-") + url + QStringLiteral(" download"));
    co_return;
  }
  // Listed before placing, so the picture stays available even if placing fails.
  _insertToPreviewList(succeed(gen));
  base::launch(_insertIntoPS(gen->psParams), QStringLiteral("place the result"));
}

// Ends the run first, so it is no longer current and late answers are dropped. It then shows
// success, offers "generate again" and builds the list item from the run's pid, Photoshop
// parameters and configuration (an empty one if none was read).
ImageListItem IndexBloc::succeed(const Gen& gen) {
  endGeneration(gen, Stage::ended);
  _onGenResult(true, I18N::text(LangKey::tip_ai_complete));
  panel_.showGenAgain = true;
  sendUsage(QStringLiteral("generate"), QStringLiteral("success msg-") + operationWord(*gen));
  ImageListItem item;
  item.pid = gen->pid;
  item.params = gen->psParams;
  item.isHover = false;
  item.psConfig = gen->config.value_or(PSConfig());
  return item;
}

// Only the stage changes; isCurrent reads it through isActive, so this is what makes pending
// awaits of the run stop.
void IndexBloc::endGeneration(const Gen& gen, GenerationRun::Stage stage) { gen->stage = stage; }

// Stage and progress are written to the panel, then a refresh makes the view read them.
void IndexBloc::_refreshStateProgress(EnumAIState state, double progress) {
  panel_.setGenState(state);
  panel_.genProgress = progress;
  refresh();
}

void IndexBloc::_onGenResult(bool ok, const std::optional<QString>& message) {
  // The panel goes idle; progress is 1 after a success and 0 otherwise.
  _refreshStateProgress(EnumAIState::Normal, ok ? 1 : 0);
  if (!message) return;
  // The general failure text opens the failure dialog; any other message is a toast, and no
  // message shows nothing.
  if (*message == I18N::text(LangKey::tip_ai_create_fail)) {
    index_dialogs::showAiFailDialog();
  } else {
    UIX::of().showCenterToast(*message);
  }
}

// Pushes the result into Photoshop, showing the placing stage meanwhile, and goes back to idle
// afterwards. A destroyed bloc skips the final update; endWithTheScreen has already left the panel
// idle.
QCoro::Task<void> IndexBloc::_insertIntoPS(Params params) {
  const base::LifetimeGuard alive = guard();
  _refreshStateProgress(EnumAIState::PushImage, 0);
  PSCmdEntity entity(EnumPSCmd::pushImage, std::move(params));
  try {
    // Photoshop's answer is not shown: the picture is already listed and can be inserted again.
    auto pushing = services_factory::ofShared<PSClient>()->doCommand(entity);
    co_await std::move(pushing);
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("结果放入 Photoshop 失败：") + generationErrorText(error));
  }
  if (!alive) co_return;
  _refreshStateProgress(EnumAIState::Normal, 0);
}

// New results go to the front, so the list reads newest first.
void IndexBloc::_insertToPreviewList(std::optional<ImageListItem> item) {
  if (!item) return;
  panel_.imgList.insert(panel_.imgList.begin(), std::move(*item));
  refresh();
}

void IndexBloc::_reqDelAITask(const GenerationRun& gen) {
  // Only a server run that got a task handle has anything to delete.
  if (!gen.isServer || !gen.taskInfo) return;
  deleteServerTaskLater(gen.taskInfo->task_id);
}

QString IndexBloc::nextPid() {
  // Epoch milliseconds; two generations in one millisecond must still get two folders.
  std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  // Example: with lastPid_ 1000 and the clock at 1000, the pid is 1001, so pids always increase.
  if (now <= lastPid_) now = lastPid_ + 1;
  lastPid_ = now;
  return QString::number(now);
}
