// The generation's edges: cancel at each stage, answers that come late or twice, an engine or a
// control changed while a generation runs, the queue texts, the Photoshop checks and failures.
#include <QFile>
#include <QTest>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/ps/ps_code.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "tests/app/index/index_fixture.h"
#include "tests/app/utils/qt_printers.h"

namespace index_test {
namespace {

using fake_account_service::Behaviour;

const QString kSubmit = QString::fromLatin1(ApiPath::aiTaskSubmit);
const QString kTaskInfo = QString::fromLatin1(ApiPath::aiTaskInfo);
const QString kTaskDel = QString::fromLatin1(ApiPath::aiTaskDel);

// A poll answer. progress is a percentage, so 40 shows as genProgress 0.4, and -1 makes the task
// fail. time is the queue wait in seconds.
Json progressOf(int progress, int time = 0) {
  return Json{{"total", 3}, {"progress", progress}, {"sort", 1}, {"time", time}};
}

class IndexGenerationEdgeTest : public IndexFixture {
 protected:
  // Deleted tasks, by id.
  QStringList deletedTasks() const {
    QStringList ids;
    // One id per delete request, taken from its task_id form field, in request order.
    for (const auto& request : service_.requestsTo(kTaskDel)) ids << request.formValue(QStringLiteral("task_id"));
    return ids;
  }
  bool waitForRequests(const QString& apiPath, int count) {
    // Uses at least rather than exactly, so extra requests still end the wait.
    return waitUntil([&] { return static_cast<int>(service_.requestsTo(apiPath).size()) >= count; });
  }
  // Lets whatever is on its way arrive.
  void settle(int ms = 400) { QTest::qWait(ms); }
};

TEST_F(IndexGenerationEdgeTest, CancelWhileUploadingDeletesTheTaskSubmittedAfterwardsAndPlacesNothing) {
  useServerEngine();
  startBloc();
  chooseOperation(AIOperateKey::repaint);
  // The submit answers after 600 ms, so the cancel below lands while the submit is still in
  // flight.
  service_.setDelayMs(kSubmit, 600);
  bloc().add(AICreateEvent{});
  ASSERT_TRUE(waitForRequests(kSubmit, 1));
  EXPECT_EQ(panel().genState, EnumAIState::Uploading);

  bloc().add(CancelAITaskEvent{});
  ASSERT_TRUE(waitForState(EnumAIState::Normal));
  // The submit answers after the cancel: its task is deleted at once, never polled nor placed.
  ASSERT_TRUE(waitUntil([&] { return deletedTasks() == QStringList{kServerTask}; }));
  settle();
  // The task was never polled, and no result was pushed or listed.
  EXPECT_EQ(requestCount(ApiPath::aiTaskInfo), 0);
  EXPECT_TRUE(panel().imgList.empty());
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
  EXPECT_FALSE(commandsSeen().contains("pushImage"));
  EXPECT_FALSE(panel().aiTaskInfo());
}

TEST_F(IndexGenerationEdgeTest, CancelWhilePollingDeletesTheTaskAndALateAnswerChangesNothing) {
  useServerEngine();
  startBloc();
  // 40 percent makes genProgress 0.4 while polling.
  service_.setData(kTaskInfo, progressOf(40));
  bloc().add(AICreateEvent{});
  ASSERT_TRUE(waitUntil([&] { return panel().genState == EnumAIState::Generating && panel().genProgress == 0.4; }));

  // A poll is on its way when the user cancels; it then reports the result.
  service_.setDelayMs(kTaskInfo, 300);
  service_.setData(kTaskInfo, progressOf(100));
  // Waits until the next poll has been sent. Its 300 ms delay keeps it unanswered when the cancel
  // arrives.
  const int polls = requestCount(ApiPath::aiTaskInfo);
  ASSERT_TRUE(waitForRequests(kTaskInfo, polls + 1));
  bloc().add(CancelAITaskEvent{});
  ASSERT_TRUE(waitUntil([&] { return deletedTasks() == QStringList{kServerTask}; }));
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
  // No poll follows the cancel. The late 100 percent answer starts no download and lists nothing.
  const int pollsAtCancel = requestCount(ApiPath::aiTaskInfo);
  settle(800);
  EXPECT_EQ(requestCount(ApiPath::aiTaskInfo), pollsAtCancel);
  EXPECT_TRUE(files_.requestedPaths().isEmpty());
  EXPECT_TRUE(panel().imgList.empty());
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
}

TEST_F(IndexGenerationEdgeTest, CancelAfterTheEndDeletesNothing) {
  useServerEngine();
  startBloc();
  generate();
  ASSERT_EQ(panel().imgList.size(), 1u);
  bloc().add(CancelAITaskEvent{});
  settle();
  EXPECT_TRUE(deletedTasks().isEmpty());
  EXPECT_EQ(panel().imgList.size(), 1u);
  // After the cancel, progress is still reset to 0 and the earlier result remains listed.
  EXPECT_EQ(panel().genProgress, 0);
}

TEST_F(IndexGenerationEdgeTest, CancelDuringALocalGenerationEndsTheCallQuietly) {
  if (skipWithoutStandIn()) GTEST_SKIP() << "needs the stand-in WebUI's delayed answer";
  useWebUiEngine();
  startBloc();
  // A 20 s delay keeps the txt2img call open until the cancel ends it.
  webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::Delay, 20000);
  bloc().add(AICreateEvent{});
  ASSERT_TRUE(waitForState(EnumAIState::Generating));
  ASSERT_TRUE(waitUntil([&] { return panel().genProgress > 0; }));
  // Clearing here makes statesSeen() start at the cancel.
  clearLog();
  bloc().add(CancelAITaskEvent{});
  ASSERT_TRUE(waitForUsage(QStringLiteral("generate|fail msg-text_to_pic-cancel")));
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
  EXPECT_EQ(panel().genProgress, 0);
  EXPECT_TRUE(dialogsShown().isEmpty());
  EXPECT_TRUE(panel().imgList.empty());
  // The cancel token is dropped once the call has ended.
  EXPECT_FALSE(bloc().state()->aiCancelToken);
  // The simulated progress stopped with it.
  const QStringList states = statesSeen();
  // States unchanged over 200 ms mean the simulated progress timer no longer ticks.
  settle(200);
  EXPECT_EQ(statesSeen(), states);
}

TEST_F(IndexGenerationEdgeTest, TheSimulatedProgressNeverPassesTheEnd) {
  if (skipWithoutStandIn()) GTEST_SKIP() << "needs the stand-in WebUI's delayed answer";
  useWebUiEngine();
  IndexTimings timings = fastTimings();
  // A 5 ms tick over a 2.5 s answer gives hundreds of ticks. Progress must come close to the end
  // yet stay at or below 0.99 until the answer arrives.
  timings.progressTickMs = 5;
  startBloc(timings);
  webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::Delay, 2500);
  bloc().add(AICreateEvent{});
  double highest = 0;
  ASSERT_TRUE(waitUntil([&] {
    // Only sampled while Generating, so the final states are not counted.
    if (panel().genState == EnumAIState::Generating) highest = std::max(highest, panel().genProgress);
    return bloc().lastGeneration() && !bloc().lastGeneration()->isActive();
  }));
  EXPECT_GT(highest, 0.9);
  EXPECT_LE(highest, 0.99);
  ASSERT_TRUE(waitIdle());
}

TEST_F(IndexGenerationEdgeTest, AGenerationKeepsTheEngineItStartedWithAcrossAConnectionCheck) {
  useServerEngine();
  startBloc();
  service_.setData(kTaskInfo, progressOf(30));
  bloc().add(AICreateEvent{});
  ASSERT_TRUE(waitUntil([&] { return panel().genProgress == 0.3; }));
  // The engine the running generation was started with.
  const auto serverEngine = bloc().lastGeneration()->engine;

  // The user switched to the WebUI in the engine list; the main window regains the focus.
  useWebUiEngine();
  // Regaining the focus makes the bloc check its connection again with the now current WebUI
  // engine.
  event_wrapper::sendEvent(OnFocusEvent(true));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->aiEngine != serverEngine; }));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->connState == AIConnState::connected; }));

  // Polls still ask the server engine, and cancel still deletes the server task.
  const int polls = requestCount(ApiPath::aiTaskInfo);
  // Two more polls after the switch still reach the account service, which only the server engine
  // uses.
  ASSERT_TRUE(waitForRequests(kTaskInfo, polls + 2));
  bloc().add(CancelAITaskEvent{});
  ASSERT_TRUE(waitUntil([&] { return deletedTasks() == QStringList{kServerTask}; }));
}

TEST_F(IndexGenerationEdgeTest, AGenerationRunsOnTheParametersItStartedWith) {
  useWebUiEngine();
  startBloc();
  panel().aiParams.prompt = QStringLiteral("first idea");
  // Each plug-in answer takes 300 ms, keeping the bloc in GetImage while the controls change.
  plugin_.setDelayMs(300);
  bloc().add(AICreateEvent{});
  ASSERT_TRUE(waitForState(EnumAIState::GetImage));
  // The controls stay usable while Photoshop answers.
  chooseOperation(AIOperateKey::repaint);
  panel().aiParams.prompt = QStringLiteral("second idea");
  bloc().add(ChangeAmplifyEvent(QStringLiteral("4x")));
  ASSERT_TRUE(waitIdle());
  // Reset once idle, so later commands answer at once.
  plugin_.setDelayMs(0);

  // The run stayed text to picture: there is no getImage, which repaint would send.
  EXPECT_EQ(commandsSeen(), (QStringList{"probe", "getConfig", "pushImage"}));
  EXPECT_EQ(panel().imgList.front().params.type, AIOperateKey::text_to_pic);
  // The amplify value is the one from the start, not the 4x chosen during the run.
  EXPECT_EQ(panel().imgList.front().params.amplify, 2);
  // The prompt typed meanwhile is kept, not overwritten by the filtered start prompt.
  EXPECT_EQ(panel().aiParams.prompt, QStringLiteral("second idea"));
  if (usesStandInWebUi()) {
    std::optional<Json> body;
    for (const auto& r : webui_.requests()) {
      if (r.path == QLatin1String("/sdapi/v1/txt2img")) body = Json::parse(r.body.toStdString());
      EXPECT_NE(r.path, QStringLiteral("/sdapi/v1/img2img"));
    }
    ASSERT_TRUE(body);
    // The body's prompt is the start prompt, filtered: "first idea" becomes "first,idea".
    EXPECT_EQ(body->value("prompt", Json()), "first,idea");
  }
}

TEST_F(IndexGenerationEdgeTest, OnlyTheFirstFinalPollAnswerActs) {
  useServerEngine();
  // Polls every 30 ms, each answered after 200 ms: several are in flight when the result is reported,
  // and they all answer "done" while the result's download, held 1.5 s by the file host, still runs.
  IndexTimings timings = fastTimings();
  // Polls start after 5 ms and repeat every 30 ms.
  timings.pollPeriodMs = 30;
  timings.pollFirstDelayMs = 5;
  startBloc(timings);
  service_.setDelayMs(kTaskInfo, 200);
  files_.setDelayMs(QLatin1Char('/') + kServerOutput + QStringLiteral(".png"), 1500);
  bloc().add(AICreateEvent{});
  // The download has begun, so a final answer has acted.
  ASSERT_TRUE(waitUntil([&] { return !files_.requestedPaths().isEmpty(); }));
  // Every poll sent so far but the first to answer is still to answer when the download starts.
  EXPECT_GE(requestCount(ApiPath::aiTaskInfo), 3);
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(waitUntil([&] { return !plugin_.placements().empty(); }));
  settle();
  // Despite several "done" answers, there was one download, one listed result, one placement and
  // one success event.
  EXPECT_EQ(files_.requestedPaths().size(), 1);
  EXPECT_EQ(panel().imgList.size(), 1u);
  EXPECT_EQ(plugin_.placements().size(), 1u);
  EXPECT_EQ(usageEvents().count(QStringLiteral("generate|success msg-text_to_pic")), 1);
}

TEST_F(IndexGenerationEdgeTest, QueueTimesShowAsGeneratingOrAsAQueueByTheWholeWait) {
  useServerEngine();
  startBloc();
  struct Case {
    int seconds;
    EnumAIState state;
    double progress;
    QString text;
  };
  // Expected seconds-to-text values: 150 s shows as 2 minutes, 3700 s as 1 hour 1 minute (100 s
  // left), 7380 s as 2 hours 3 minutes (180 s left). 100 s stays Generating with no queue text.
  const Case cases[] = {
      {100, EnumAIState::Generating, 0, QString()},
      {150, EnumAIState::Sorting, -1, QStringLiteral("2分钟")},
      {3700, EnumAIState::Sorting, -1, QStringLiteral("1小时1分钟")},
      {7380, EnumAIState::Sorting, -1, QStringLiteral("2小时3分钟")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    panel().sortingTime.clear();
    // The data is set with no delay. The 150 ms delay that follows keeps the first poll unanswered
    // long enough to observe Sorting at 0.
    service_.setDelayMs(kTaskInfo, 0);
    service_.setData(kTaskInfo, progressOf(0, c.seconds));
    // Right after the submit the state is Sorting at 0 until the first poll answers.
    service_.setDelayMs(kTaskInfo, 150);
    bloc().add(AICreateEvent{});
    ASSERT_TRUE(waitUntil([&] { return panel().genState == EnumAIState::Sorting && panel().genProgress == 0; }));
    service_.setDelayMs(kTaskInfo, 0);
    ASSERT_TRUE(waitUntil([&] { return panel().genState == c.state && panel().genProgress == c.progress; }));
    EXPECT_EQ(panel().sortingTime, c.text);
    // Each case is cancelled and waits until its generation is inactive, so the next create is not
    // refused as a running one.
    bloc().add(CancelAITaskEvent{});
    ASSERT_TRUE(waitForState(EnumAIState::Normal));
    ASSERT_TRUE(waitUntil([&] { return !bloc().lastGeneration()->isActive(); }));
  }
}

TEST_F(IndexGenerationEdgeTest, ServerFailuresEndWithTheFailureDialog) {
  useServerEngine();
  startBloc();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString usage;
  };
  const Case cases[] = {
      {"the service refuses the task", [this] { service_.answer(kSubmit, Behaviour::wrong); },
       QStringLiteral("generate|fail msg-server error")},
      {"the task fails", [this] { service_.setData(kTaskInfo, progressOf(-1)); },
       QStringLiteral("generate|fail aipro msg-text_to_pic")},
      {"the result cannot be downloaded",
       [this] { files_.setFail(QLatin1Char('/') + kServerOutput + QStringLiteral(".png"), 404); },
       QStringLiteral("generate|fail aipro url-") + files_.url("/") + kServerOutput + QStringLiteral(".png download")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset each time, since each case's arrangement would otherwise carry into the next.
    service_.setData(kSubmit,
                     Json{{"task_id", kServerTask.toStdString()}, {"output_name", kServerOutput.toStdString()}});
    service_.setData(kTaskInfo, progressOf(100));
    files_.clearFault(QLatin1Char('/') + kServerOutput + QStringLiteral(".png"));
    c.arrange();
    clearLog();
    // Closing dialogs leaves only this case's dialog to be checked.
    closeDialogs();
    generate();
    EXPECT_EQ(dialogsShown(), QStringList{"AiFailDialog"});
    EXPECT_TRUE(panel().imgList.empty());
    EXPECT_EQ(panel().genProgress, 0);
    EXPECT_TRUE(waitForUsage(c.usage)) << usageEvents().join("\n").toStdString();
  }
  // Only the failed task is deleted.
  EXPECT_EQ(deletedTasks(), QStringList{kServerTask});
}

TEST_F(IndexGenerationEdgeTest, LocalFailuresShowTheFailureOrTheControlNetHelp) {
  if (skipWithoutStandIn()) GTEST_SKIP() << "needs the stand-in WebUI's faults";
  useWebUiEngine();
  startBloc();
  // A 500 from txt2img shows the failure dialog and logs "data is null".
  webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::Fail500);
  generate();
  EXPECT_EQ(dialogsShown(), QStringList{"AiFailDialog"});
  EXPECT_TRUE(waitForUsage(QStringLiteral("generate|fail msg-text_to_pic-data is null")))
      << usageEvents().join("\n").toStdString();

  webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::None);
  // Without ControlNet, line-draft coloring shows the help dialog instead of the failure dialog.
  webui_.setControlNetInstalled(false);
  chooseOperation(AIOperateKey::line_draft_coloring);
  closeDialogs();
  generate();
  EXPECT_EQ(dialogsShown(), QStringList{"HelpDialog"});
  EXPECT_TRUE(panel().imgList.empty());
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
}

TEST_F(IndexGenerationEdgeTest, PhotoshopChecksDecideTheDialogBeforeAnyCommand) {
  useWebUiEngine();
  startBloc();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString dialog;
  };
  // The installations singleton is edited in place, and each case builds on the state the previous
  // one left.
  auto& installations = photoshop::PhotoshopSettingManager::instance();
  // A folder under the empty temporary directory, so no plug-in file exists there.
  const QString pluginDir = dir_.path() + QStringLiteral("/ps");
  const Case cases[] = {
      {"no installation", [&] { installations.config = photoshop::PhotoshopSettingConfig(); },
       QStringLiteral("NoPsDialog")},
      {"Photoshop not running",
       [&] {
         configurePhotoshop();
         // Drop mode makes the plug-in leave probes unanswered.
         plugin_.setMode(fake_ps_plugin::JsxMode::Drop);
       },
       QStringLiteral("PsOpenDialog")},
      {"the plug-in file is missing",
       [&] {
         configurePhotoshop(pluginDir);
         installations.setOs(OsKind::windows);
       },
       QStringLiteral("NoPsPluginDialog")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    clearLog();
    closeDialogs();
    bloc().add(AICreateEvent{});
    // The dialog appears asynchronously after the create event.
    ASSERT_TRUE(waitUntil([&] { return !dialogsShown().isEmpty(); }));
    EXPECT_EQ(dialogsShown(), QStringList{c.dialog});
    EXPECT_FALSE(panel().checkPsState);
    EXPECT_EQ(panel().genState, EnumAIState::Normal);
    // No generation object is made when a check fails.
    EXPECT_FALSE(bloc().lastGeneration());
  }
  // Nothing but the probes reached the plug-in.
  EXPECT_EQ(commandsSeen(), (QStringList{"probe", "probe"}));
}

TEST_F(IndexGenerationEdgeTest, PhotoshopRefusalsEndTheGenerationWithTheirMessage) {
  useWebUiEngine();
  startBloc();
  chooseOperation(AIOperateKey::repaint);

  // No target: the message, no usage event, and the selection is taken again at the next change.
  plugin_.setAnswerCode(PSCode::kTarget);
  // The selection flag is cleared on this refusal.
  generate();
  EXPECT_EQ(toastText(), QStringLiteral("请先在Photoshop中框选目标区域"));
  EXPECT_FALSE(panel().hasPSRect);
  // Changing the operation afterwards reports a 0×0 selection.
  chooseOperation(AIOperateKey::similarity_graph);
  EXPECT_EQ(panel().aiParams.selectionSize, (std::array<int, 2>{0, 0}));

  plugin_.setAnswerCode(PSCode::kNoDocument, QStringLiteral("no document"));
  generate();
  EXPECT_EQ(toastText(), QStringLiteral("请先在Photoshop中打开文档"));
  // The usage event names the step, the code and the plug-in's message.
  EXPECT_TRUE(waitForUsage(QStringLiteral("generate|fail state-getConfig code--1001 msg-no document")));
  for (const QString& event : usageEvents()) EXPECT_FALSE(event.contains("code--1002")) << event.toStdString();
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
  EXPECT_TRUE(panel().imgList.empty());
}

TEST_F(IndexGenerationEdgeTest, ANotReadyEngineOrARunningGenerationTakesNoNewRequest) {
  startBloc();  // no engine configured
  EXPECT_EQ(bloc().state()->connState, AIConnState::disconnected);
  bloc().add(AICreateEvent{});
  // With no engine connected, the create is refused before any script reaches the plug-in.
  ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("AI引擎未连接，请先连接引擎"); }));
  EXPECT_TRUE(plugin_.scripts().isEmpty());

  useServerEngine();
  // The focus event triggers the connection check with the server engine now configured.
  event_wrapper::sendEvent(OnFocusEvent(true));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->connState == AIConnState::connected; }));
  // 20 percent keeps the task generating, so the second create arrives during a run.
  service_.setData(kTaskInfo, progressOf(20));
  bloc().add(AICreateEvent{});
  ASSERT_TRUE(waitUntil([&] { return panel().genState == EnumAIState::Generating; }));
  const auto running = bloc().lastGeneration();
  // The second create is ignored: the same generation stays, and only one submit was sent.
  bloc().add(AICreateEvent{});
  settle(200);
  EXPECT_EQ(bloc().lastGeneration(), running);
  EXPECT_EQ(requestCount(ApiPath::aiTaskSubmit), 1);
  bloc().add(CancelAITaskEvent{});
  ASSERT_TRUE(waitForState(EnumAIState::Normal));
}

}  // namespace
}  // namespace index_test
