// The creative windows' generation base over the real server engine: the account service and upload
// host take the task, a file host serves the finished picture, and the progress answers are scripted
// per request so that their timing against cancels and against each other is the test's to choose.
#include <algorithm>
#include <deque>
#include <functional>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include "app/ai_engine/server/ai_task_detail.h"
#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/net/ai_apis.h"
#include "app/ps/ps_client.h"
#include "app/tool_windows/ai_base/base_ai_bloc.h"
#include "app/widgets/dialogs/help_dialogs.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/fake_file_host/fake_file_host.h"
#include "tests/app/sd_engine/sd_engine_fixture.h"
#include "tests/app/server_engine/server_engine_fixture.h"
#include "tests/app/utils/qt_printers.h"

namespace ai_base_test {
namespace {

using ai_base::AIConnState;
using ai_base::BaseAIBloc;
using ai_base::BaseAIState;
using l10n::I18N;

// The service may be reached under either prefix, so the progress and submit routes are registered
// under both.
const QStringList kServiceFolders = {QStringLiteral("lumetra"), QStringLiteral("lumetra_test")};

// A result is checked as a picture before it is kept, so the file host serves real ones.
QByteArray resultPicture(QColor colour) {
  // A 24×24 solid-colour PNG is used, and tests compare downloaded bytes with a fresh call using
  // the same colour.
  QImage image(24, 24, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The window state adds nothing to BaseAIState; the CloneableState base only lets the state be
// cloned as its own type.
class WindowState : public bramble::CloneableState<WindowState, BaseAIState> {};

// A creative window as far as the base sees it: its hooks record what the base asked of them.
class WindowBloc : public BaseAIBloc {
 public:
  // The timings are passed on to the base at construction, so later changes to the fixture's
  // timings_ do not reach a bloc that already exists.
  WindowBloc(std::shared_ptr<WindowState> state, AIOperateKey operation, ai_base::BaseAITimings timings)
      : BaseAIBloc(std::move(state), timings), operation_(operation) {}

  // When set, beforePrepare runs before prepared is counted, so a throw from it leaves prepared
  // unchanged.
  std::function<void()> beforePrepare;
  int prepared = 0;
  int successes = 0;
  int failDialogs = 0;
  QStringList toasts;
  QStringList centerToasts;

 protected:
  AIOperateKey windowOperation() const override { return operation_; }
  QCoro::Task<void> preparedGenerate(bool) override {
    if (beforePrepare) beforePrepare();
    ++prepared;
    // Files are written into the current params' output folder, which the base may move to a new
    // pid before calling this.
    const QString folder = baseState().params.output_folder;
    // These are the origin, second-input and mask files that makeBloc's file names and
    // initGenerateConfig's non-fusion paths refer to; the origin file's content includes the pid.
    writeFile(folder + "img.png", "picture of " + baseState().params.pid.toUtf8());
    writeFile(folder + "img1.jpg", "extension");
    writeFile(folder + "mask.jpg", "mask");
    co_return;
  }
  void initGenerateConfig(Json& request) override {
    const std::string folder = baseState().params.output_folder.toStdString();
    request["w"] = 512;
    request["h"] = 512;
    // Fusion sends a web style picture and the extra fusion fields; every other operation sends
    // local file paths inside the output folder.
    if (operation_ == AIOperateKey::art_fusion) {
      request["img1"] = "https://styles.example/s1.png";
      request["module"] = "depth";
      request["threshold_b"] = 55;
      request["weight"] = 0.8;
    } else {
      request["img1"] = folder + "img1.jpg";
      request["img1_mask"] = folder + "mask.jpg";
    }
  }
  void onGenerateSuc() override { ++successes; }
  void refresh() override {}
  // Each hook counts its call, and it shows the base's real dialog only when realDialogs is set.
  void showGenerateFailDialog() override {
    ++failDialogs;
    if (realDialogs) BaseAIBloc::showGenerateFailDialog();
  }
  void showToast(const QString& text) override { toasts << text; }
  void showCenterToast(const QString& text) override { centerToasts << text; }
  void closeTopDialog() override {}
  void showControlNetHelpDialog() override {
    ++helpDialogs;
    if (realDialogs) BaseAIBloc::showControlNetHelpDialog();
  }

 public:
  int helpDialogs = 0;
  // Shows the base's own dialogs as well as counting them.
  bool realDialogs = false;

 private:
  // This is void because gtest's ASSERT_* may only be used in functions that return void; a failed
  // open returns early without writing.
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  AIOperateKey operation_;
};

struct Answer {
  // A null data value is answered with code 0 and null data, which the base has to treat as a
  // failed query.
  Json data;  // the progress record, or null for a failed query
  int delayMs = 0;
};

class BaseAIBlocTest : public server_engine_test::ServerEngineFixture {
 protected:
  void SetUp() override {
    ServerEngineFixture::SetUp();
    files_.start();
    files_.addFile("/out-9.png", resultPicture(Qt::darkGreen));
    account_->token["domain_base"] = (files_.baseUrl() + "/").toStdString();
    service_.setData(QString::fromLatin1(ApiPath::aiTaskSubmit), Json{{"task_id", "t-9"}, {"output_name", "out-9"}});
    RegisterPSClient(PsLoginSource{[] { return BaseInfo{}; }, [] { return QString(); }});
    for (const QString& folder : kServiceFolders) {
      service_.http().route("POST", "/" + folder + "/" + ApiPath::aiTaskInfo,
                            [this](const fake_http::RecordedRequest&) { return nextProgress(); });
    }
  }

  fake_http::FakeReply nextProgress() {
    // With nothing scripted, each query is answered with progress 50.
    Answer answer = answers_.empty() ? Answer{Json{{"progress", 50}}} : answers_.front();
    // The front answer is removed only while more than one remains, so the last scripted answer
    // repeats; for example, {A, B} answers A, then B, B, B and so on.
    if (answers_.size() > 1 || answers_.empty()) {
      if (!answers_.empty()) answers_.pop_front();
    }
    const Json envelope = answer.data.is_null() ? Json{{"code", 0}, {"msg", "wrong"}, {"data", nullptr}}
                                                : Json{{"code", 1}, {"msg", "success"}, {"data", answer.data}};
    // The reply is delayed by delayMs, so a slow answer can arrive after a later query's answer or
    // after a cancel.
    return fake_http::FakeReply::text(QByteArray::fromStdString(envelope.dump())).after(answer.delayMs);
  }

  // Each bloc gets a new state with pid "1000", that pid's output folder from the PS client, and a
  // new engine from the fixture.
  std::unique_ptr<WindowBloc> makeBloc(AIOperateKey operation = AIOperateKey::art_fusion) {
    auto state = std::make_shared<WindowState>();
    state->params.pid = "1000";
    state->params.output_folder = run(services_factory::of<PSClient>().getOutputFolder("1000"));
    state->params.origin_file_name = "img.png";
    state->params.ai_file_name = "ai.png";
    state->params.mask_file_name = "mask.jpg";
    state->psConfig = PSConfig{};
    state->aiEngine = std::shared_ptr<ai_engine::AbsAIEngine>(makeEngine());
    return std::make_unique<WindowBloc>(state, operation, timings_);
  }

  AIPanelManager& panel() { return AIPanelManager::instance(); }
  int requestsTo(const char* path) const { return service_.requestsTo(QString::fromLatin1(path)).size(); }
  // The IDs are read from the task_id form field of every deletion request, in the order they were
  // sent.
  QStringList deletedTasks() const {
    QStringList ids;
    for (const auto& r : service_.requestsTo(QString::fromLatin1(ApiPath::aiTaskDel)))
      ids << r.formValue(QStringLiteral("task_id"));
    return ids;
  }
  // This keeps the event loop running while it waits, so timers and network replies can fire; it
  // gives up after 5 s by default.
  bool waitFor(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }
  // Lets answers already on their way arrive.
  void settle(int ms = 400) { QTest::qWait(ms); }

  // Starts a generation and waits until its task is being followed.
  void startAndSubmit(WindowBloc& bloc) {
    const int before = requestsTo(ApiPath::aiTaskSubmit);
    // The submit count taken before the start lets the wait below tell this start's submit apart
    // from earlier ones.
    bloc.onDoTaskAgain(false);
    // The start drops the earlier task, so a task held once the submit went out is this one's.
    ASSERT_TRUE(waitFor([&] { return requestsTo(ApiPath::aiTaskSubmit) > before && panel().aiTaskInfo(); }));
  }

  // Runs one whole generation to its picture.
  void generateToResult(WindowBloc& bloc) {
    // A single progress-100 answer finishes the task on the first query; the download of
    // /out-9.png then leads to PushImage.
    answers_ = {Answer{Json{{"progress", 100}}}};
    bloc.onDoTaskAgain(false);
    ASSERT_TRUE(waitFor([&] { return panel().genState == EnumAIState::PushImage; }));
  }

  // makeBloc reads timings_ when it builds a bloc, so a test that changes pollPeriodMs must do it
  // before calling makeBloc.
  ai_base::BaseAITimings timings_{50, 60, 10, 50};
  fake_file_host::FakeFileHost files_;
  // The progress route reads this deque, so tests replace it before a start to script each answer.
  std::deque<Answer> answers_;
};

struct PollCase {
  const char* name;
  Json detail;
  EnumAIState state;
  double progress;
  QString queueText;  // empty: not looked at
};

TEST_F(BaseAIBlocTest, EachProgressAnswerSetsThePanelAsTheTableSays) {
  const QString twoMinutes = I18N::textFormat(l10n::LangKey::xxx_min, "2");
  const QString hourAndTwo = I18N::textFormat(l10n::LangKey::xxx_hour, "1") + twoMinutes;
  // The cases mark the boundaries: up to 119 s of queueing stays Generating at 0; 150 s and 3720 s
  // switch to Sorting with progress −1 and a queue text; a whole 3600 s stays Generating.
  const std::vector<PollCase> cases = {
      {"running at 57", Json{{"progress", 57}, {"time", 0}}, EnumAIState::Generating, 0.57, {}},
      {"queued 30 s", Json{{"progress", 0}, {"time", 30}}, EnumAIState::Generating, 0, {}},
      {"queued 119 s", Json{{"progress", 0}, {"time", 119}}, EnumAIState::Generating, 0, {}},
      {"queued 150 s", Json{{"progress", 0}, {"time", 150}}, EnumAIState::Sorting, -1, twoMinutes},
      {"queued 3720 s", Json{{"progress", 0}, {"time", 3720}}, EnumAIState::Sorting, -1, hourAndTwo},
      {"queued whole hour", Json{{"progress", 0}, {"time", 3600}}, EnumAIState::Generating, 0, {}},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One answer is scripted, so every query in this round repeats it.
    answers_ = {Answer{c.detail}};
    // sortingTime is cleared first, because the panel is shared and could still hold the previous
    // case's text.
    panel().sortingTime.clear();
    auto bloc = makeBloc();
    const int before = requestsTo(ApiPath::aiTaskInfo);
    startAndSubmit(*bloc);
    // The wait needs both a new query and a stored detail, so the panel is checked only after this
    // case's answer has been applied.
    ASSERT_TRUE(waitFor([&] { return requestsTo(ApiPath::aiTaskInfo) > before && panel().aiTaskDetail; }));
    EXPECT_EQ(panel().genState, c.state);
    EXPECT_DOUBLE_EQ(panel().genProgress, c.progress);
    if (!c.queueText.isEmpty()) {
      EXPECT_EQ(panel().sortingTime, c.queueText);
    }
    // Each round cancels and closes its bloc, so the next round's start is not refused as another
    // generation in progress.
    bloc->onCancelTask();
    ASSERT_TRUE(waitFor([&] { return panel().genState == EnumAIState::Normal; }));
    bloc->close();
  }
}

TEST_F(BaseAIBlocTest, AFailedTaskShowsTheFailureAndIsDeleted) {
  // A progress of −1 marks a failed task; the base deletes it by its ID, "t-9", and shows the
  // failure dialog once.
  answers_ = {Answer{Json{{"progress", -1}}}};
  auto bloc = makeBloc();
  startAndSubmit(*bloc);
  ASSERT_TRUE(waitFor([&] { return deletedTasks() == QStringList{"t-9"}; }));
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
  EXPECT_EQ(bloc->failDialogs, 1);
  EXPECT_EQ(bloc->successes, 0);
}

TEST_F(BaseAIBlocTest, AFinishedTaskDownloadsIntoTheFolderAndShowsTheResult) {
  auto bloc = makeBloc();
  generateToResult(*bloc);
  // The result is saved under the ai_file_name set in makeBloc, inside the pid's folder, and must
  // match the file host's green picture byte for byte.
  QFile picture(bloc->state()->params.output_folder + "ai.png");
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  EXPECT_EQ(picture.readAll(), resultPicture(Qt::darkGreen));
  EXPECT_EQ(bloc->successes, 1);
  // A successful result shows exactly one centre toast, the completion tip.
  EXPECT_EQ(bloc->centerToasts, QStringList{I18N::text(l10n::LangKey::tip_ai_complete)});
  ASSERT_TRUE(bloc->state()->result.has_value());
  EXPECT_EQ(bloc->state()->result->pid, "1000");
  // Cancelling once the result is shown changes nothing, and the finished task is not deleted.
  bloc->onCancelTask();
  settle(200);
  EXPECT_EQ(panel().genState, EnumAIState::PushImage);
  EXPECT_TRUE(deletedTasks().isEmpty());
}

TEST_F(BaseAIBlocTest, AFailedProgressQueryIsFollowedByAQueryWithTheTaskIdAlone) {
  // The first answer reports a total of 4, the second fails, and the third is a normal progress
  // answer.
  answers_ = {Answer{Json{{"progress", 0}, {"time", 30}, {"total", 4}}}, Answer{Json()},
              Answer{Json{{"progress", 40}}}};
  // Each answer is in before the next query goes out.
  timings_.pollPeriodMs = 300;
  auto bloc = makeBloc();
  startAndSubmit(*bloc);
  ASSERT_TRUE(waitFor([&] { return requestsTo(ApiPath::aiTaskInfo) >= 3; }));
  const auto requests = service_.requestsTo(QString::fromLatin1(ApiPath::aiTaskInfo));
  // The second query carries last_total 4, taken from the first answer.
  EXPECT_EQ(requests[1].formValue("last_total"), "4");
  // After the failed query, the next query sends only the task ID, with no last_total.
  EXPECT_TRUE(requests[2].formValue("last_total").isEmpty());
  EXPECT_EQ(requests[2].formValue("task_id"), "t-9");
}

TEST_F(BaseAIBlocTest, OfTwoFinalAnswersOnlyTheFirstDownloadsAndStores) {
  // The first query's answer is slow; the second overtakes it. Both say the task is done.
  answers_ = {Answer{Json{{"progress", 100}}, 300}, Answer{Json{{"progress", 100}}, 0}};
  // A 40 ms poll period sends the second query while the first answer is still in its 300 ms
  // delay.
  timings_.pollPeriodMs = 40;
  auto bloc = makeBloc();
  bloc->onDoTaskAgain(false);
  ASSERT_TRUE(waitFor([&] { return panel().genState == EnumAIState::PushImage; }));
  // The wait lets the slow first answer arrive after the result, so any second download would show
  // up.
  settle(500);
  EXPECT_GE(requestsTo(ApiPath::aiTaskInfo), 2);
  // Only one download was made, even though two final answers arrived.
  EXPECT_EQ(files_.requestedPaths(), QStringList{"/out-9.png"});
  EXPECT_EQ(bloc->successes, 1);
  EXPECT_EQ(panel().genState, EnumAIState::PushImage);
}

TEST_F(BaseAIBlocTest, AnAnswerArrivingAfterTheCancelDoesNotReviveTheGeneration) {
  // The only answer is delayed 300 ms, so the cancel below happens while the query is still in
  // flight.
  answers_ = {Answer{Json{{"progress", 100}}, 300}};
  auto bloc = makeBloc();
  startAndSubmit(*bloc);
  ASSERT_TRUE(waitFor([&] { return requestsTo(ApiPath::aiTaskInfo) >= 1; }));
  bloc->onCancelTask();
  ASSERT_TRUE(waitFor([&] { return panel().genState == EnumAIState::Normal; }));
  // 600 ms is longer than the answer's delay, so the late "done" has arrived and been ignored by
  // the time of the checks.
  settle(600);
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
  EXPECT_TRUE(files_.requestedPaths().isEmpty());
  EXPECT_EQ(bloc->successes, 0);
  EXPECT_EQ(bloc->failDialogs, 0);
  EXPECT_EQ(deletedTasks(), QStringList{"t-9"});
}

TEST_F(BaseAIBlocTest, ACancelWhileTheResultDownloadsKeepsTheFinishedTask) {
  // The task has given its final answer and its picture is on its way when the user cancels.
  answers_ = {Answer{Json{{"progress", 100}}}};
  // A 1.5 s delay on the picture keeps the download running while the cancel below happens.
  files_.setDelayMs("/out-9.png", 1500);
  auto bloc = makeBloc();
  bloc->onDoTaskAgain(false);
  ASSERT_TRUE(waitFor([&] { return files_.requestedPaths() == QStringList{"/out-9.png"}; }));
  // While the picture downloads, the panel still counts as generating, so the cancel applies.
  ASSERT_TRUE(panel().isStateGenerating());
  bloc->onCancelTask();
  ASSERT_TRUE(waitFor([&] { return panel().genState == EnumAIState::Normal; }));
  // A deletion would have been asked for by the cancel itself, which has run; one asked for the same way
  // after it comes back only once the service has heard the requests sent before it.
  const BaseResponse<Json> later = base::runToCompletion(AIApis::delAITask(QStringLiteral("sent-after-the-cancel")));
  // Code 1 is the success envelope, as in nextProgress, and shows that the service has processed
  // this deletion.
  ASSERT_EQ(later.code, 1) << later.msg.toStdString();
  // The task has ended on the service: a deletion would only throw away its finished picture.
  EXPECT_EQ(deletedTasks(), QStringList{"sent-after-the-cancel"});
  EXPECT_EQ(bloc->successes, 0);
  EXPECT_EQ(bloc->failDialogs, 0);
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
}

TEST_F(BaseAIBlocTest, ASubmitThatReturnsAfterTheCancelDeletesItsTaskAndNeverPolls) {
  for (const QString& folder : kServiceFolders) {
    // This submit answers with task "t-late" after 300 ms, so the cancel below happens before the
    // base knows the task ID.
    service_.http().route("POST", "/" + folder + "/" + ApiPath::aiTaskSubmit, [](const fake_http::RecordedRequest&) {
      const Json envelope{{"code", 1}, {"msg", "success"}, {"data", {{"task_id", "t-late"}, {"output_name", "o"}}}};
      return fake_http::FakeReply::text(QByteArray::fromStdString(envelope.dump())).after(300);
    });
  }
  auto bloc = makeBloc();
  bloc->onDoTaskAgain(false);
  ASSERT_TRUE(waitFor([&] { return service_.requestsTo(ApiPath::aiTaskSubmit).size() == 1; }));
  bloc->onCancelTask();
  // Once the late submit returns, its task is deleted even though the generation was already
  // cancelled.
  ASSERT_TRUE(waitFor([&] { return deletedTasks() == QStringList{"t-late"}; }));
  settle(300);
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
  EXPECT_EQ(requestsTo(ApiPath::aiTaskInfo), 0);
  // The scheduler is not running, which shows no polling was ever scheduled for the late task.
  EXPECT_FALSE(panel().schedulerX.isRunning());
  EXPECT_FALSE(bloc->state()->result.has_value());
}

TEST_F(BaseAIBlocTest, EachWindowRunsItsOwnOperation) {
  // Each operation key must reach the service as its own task type string.
  const std::vector<std::pair<AIOperateKey, QString>> cases = {{AIOperateKey::art_fusion, "lumetra_style"},
                                                               {AIOperateKey::expand_pic, "lumetra_outpainting"}};
  for (const auto& [operation, kind] : cases) {
    SCOPED_TRACE(kind.toStdString());
    auto bloc = makeBloc(operation);
    startAndSubmit(*bloc);
    // The start writes the window's operation into params.type.
    EXPECT_EQ(bloc->state()->params.type, operation);
    ASSERT_TRUE(lastSubmit().has_value());
    EXPECT_EQ(lastSubmit()->type, kind);
    bloc->onCancelTask();
    ASSERT_TRUE(waitFor([&] { return panel().genState == EnumAIState::Normal; }));
  }
}

TEST_F(BaseAIBlocTest, AnErrorBeforeTheEngineCallEndsInNormalWithTheFailureShown) {
  struct Case {
    const char* name;
    std::function<void(WindowBloc&)> arrange;
  };
  // Each case makes the start fail before any engine call: the preparation throws, the engine is
  // missing, or the PS configuration is missing.
  const std::vector<Case> cases = {
      {"the window's preparation throws",
       [](WindowBloc& b) { b.beforePrepare = [] { throw std::runtime_error("input picture missing"); }; }},
      {"no engine", [](WindowBloc& b) { b.state()->aiEngine.reset(); }},
      {"no selection configuration", [](WindowBloc& b) { b.state()->psConfig.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bloc = makeBloc();
    c.arrange(*bloc);
    bloc->onDoTaskAgain(false);
    // The failure dialog hook is called once per case, and no submit is sent.
    ASSERT_TRUE(waitFor([&] { return bloc->failDialogs == 1; }));
    EXPECT_EQ(panel().genState, EnumAIState::Normal);
    EXPECT_EQ(panel().genProgress, 0);
    EXPECT_EQ(requestsTo(ApiPath::aiTaskSubmit), 0);
    // The failure is logged with this fixed message text.
    EXPECT_TRUE(logLines().join('\n').contains(QStringLiteral("准备生成异常")));
    // The window is free for the next start.
    bloc->beforePrepare = nullptr;
    EXPECT_FALSE(panel().isStateGenerating());
    bloc->close();
  }
}

TEST_F(BaseAIBlocTest, AStartWhileGeneratingIsRefused) {
  answers_ = {Answer{Json{{"progress", 30}}}};
  auto bloc = makeBloc();
  startAndSubmit(*bloc);
  // This second start happens while the first task is still being followed at progress 30.
  bloc->onDoTaskAgain(false);
  settle(100);
  // The refusal shows only the other_doing toast; it does not prepare again or send a new submit.
  EXPECT_EQ(bloc->toasts, QStringList{I18N::text(l10n::LangKey::other_doing)});
  EXPECT_EQ(bloc->prepared, 1);
  EXPECT_EQ(requestsTo(ApiPath::aiTaskSubmit), 1);
}

TEST_F(BaseAIBlocTest, AFolderWithAResultIsNeverOverwritten) {
  auto bloc = makeBloc();
  generateToResult(*bloc);
  // The shown result is copied by value, so its pid and folder can be compared after the state
  // moves on.
  const ImageListItem shown = *bloc->state()->result;
  const QString oldFolder = shown.params.output_folder;

  // A failed focus check cancels; nothing runs, so the result and its folder stay.
  bloc->onCancelTask();
  settle(100);
  // With no generation running, the cancel leaves the shown result in PushImage.
  EXPECT_EQ(panel().genState, EnumAIState::PushImage);

  // The next start moves to a new pid whose folder holds copies of the old files.
  answers_ = {Answer{Json{{"progress", 40}}}};
  startAndSubmit(*bloc);
  // moved is a reference into the live state, so it shows the new pid and folder after the start.
  const Params& moved = bloc->state()->params;
  EXPECT_NE(moved.pid, shown.pid);
  EXPECT_NE(moved.output_folder, oldFolder);
  // The new folder starts with a copy of the old result picture, and the state's result now refers
  // to the new pid.
  EXPECT_TRUE(QFile::exists(moved.output_folder + "ai.png"));
  EXPECT_EQ(bloc->state()->result->pid, moved.pid);
  EXPECT_EQ(shown.params.output_folder, oldFolder);

  // Even after that generation is cancelled (state Normal), the old result's picture is untouched;
  // a start now reuses the new pid, which holds no result yet.
  bloc->onCancelTask();
  ASSERT_TRUE(waitFor([&] { return panel().genState == EnumAIState::Normal; }));
  // The new pid is saved as a value, because moved changes if params change again.
  const QString secondPid = moved.pid;
  answers_ = {Answer{Json{{"progress", 100}}}};
  // The file host now serves a red picture, so a new download can be told apart from the green one
  // that must stay in the old folder.
  files_.addFile("/out-9.png", resultPicture(Qt::darkRed));
  bloc->onDoTaskAgain(false);
  ASSERT_TRUE(waitFor([&] { return panel().genState == EnumAIState::PushImage; }));
  // This pid held no result before, so this start keeps it.
  EXPECT_EQ(bloc->state()->params.pid, secondPid);
  QFile old(oldFolder + "ai.png");
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), resultPicture(Qt::darkGreen));

  // Once this pid holds a result, even a start from Normal (after a failed generation) moves on.
  bloc->state()->aiEngine.reset();
  bloc->onDoTaskAgain(false);
  ASSERT_TRUE(waitFor([&] { return bloc->failDialogs == 1; }));
  EXPECT_NE(bloc->state()->params.pid, secondPid);
}

// The local engine against the stand-in WebUI: simulated progress, cancel through the call's token.
class LocalBaseAIBlocTest : public sd_test::SdEngineFixture {
 protected:
  std::unique_ptr<WindowBloc> makeBloc(AIOperateKey operation) {
    auto state = std::make_shared<WindowState>();
    // The local engine writes into the fixture's export directory, which is why the pid here is
    // "g1" and not one from the PS client.
    state->params.pid = "g1";
    state->params.output_folder = exportDir_ + "/";
    state->params.origin_file_name = "img.png";
    state->params.ai_file_name = "ai.png";
    state->params.mask_file_name = "mask.jpg";
    state->psConfig = PSConfig{};
    state->aiEngine = std::make_shared<ai_engine::StableDiffusionEngine>(entity_);
    // The first timing here is 20 instead of the server fixture's 50; the other three match.
    return std::make_unique<WindowBloc>(state, operation, ai_base::BaseAITimings{20, 60, 10, 50});
  }
  AIPanelManager& panel() { return AIPanelManager::instance(); }
};

TEST_F(LocalBaseAIBlocTest, ProgressIsSimulatedUntilThePictureArrives) {
  // Delaying txt2img by 400 ms leaves time for the simulated progress to rise before the picture
  // arrives.
  webui_.setFault("/sdapi/v1/txt2img", fake_sd_webui::Fault::Delay, 400);
  auto bloc = makeBloc(AIOperateKey::text_to_pic);
  double highest = 0;
  bloc->onDoTaskAgain(false);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Only progress seen during Generating counts, so values reset in other states do not hide
        // the highest.
        if (panel().genState == EnumAIState::Generating) highest = std::max(highest, panel().genProgress);
        return panel().genState == EnumAIState::PushImage;
      },
      10000));
  EXPECT_GT(highest, 0.0);
  // The simulated progress rises above 0 but stays at or below 0.99 until the real picture
  // arrives.
  EXPECT_LE(highest, 0.99);
  EXPECT_TRUE(QFile::exists(exportDir_ + "/ai.png"));
  EXPECT_EQ(bloc->successes, 1);
  EXPECT_TRUE(bloc->currentPidHasResult());
  ASSERT_TRUE(bloc->state()->result.has_value());
  EXPECT_EQ(bloc->state()->result->pid, "g1");
}

TEST_F(LocalBaseAIBlocTest, ACancelStopsTheCallAndReturnsQuietlyToNormal) {
  // A stalled txt2img never answers, so only the cancel can end the call.
  webui_.setFault("/sdapi/v1/txt2img", fake_sd_webui::Fault::Stall);
  auto bloc = makeBloc(AIOperateKey::text_to_pic);
  bloc->onDoTaskAgain(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel().genState == EnumAIState::Generating; }, 5000));
  bloc->onCancelTask();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel().genState == EnumAIState::Normal; }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
  // A quiet cancel resets the progress to 0, stops the scheduler, shows no failure or toast, and
  // clears the cancel token.
  EXPECT_EQ(panel().genProgress, 0);
  EXPECT_FALSE(panel().schedulerX.isRunning());
  EXPECT_EQ(bloc->failDialogs, 0);
  EXPECT_TRUE(bloc->centerToasts.isEmpty());
  EXPECT_FALSE(bloc->state()->aiCancelToken);
}

TEST_F(LocalBaseAIBlocTest, AMissingControlNetShowsTheHelp) {
  // Without ControlNet, a fusion start shows the help hook instead of the failure dialog and
  // returns to Normal at 0.
  webui_.setControlNetInstalled(false);
  auto bloc = makeBloc(AIOperateKey::art_fusion);
  bloc->onDoTaskAgain(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bloc->helpDialogs == 1; }, 10000));
  EXPECT_EQ(panel().genState, EnumAIState::Normal);
  EXPECT_EQ(panel().genProgress, 0);
  EXPECT_EQ(bloc->failDialogs, 0);
}

// The failures the user must act on come as the shared dialogs, on the window's overlay.
TEST_F(LocalBaseAIBlocTest, FailuresShowTheFailureDialogAndTheSmallControlNetHelp) {
  // The UI services and an overlay are installed, so the base's real dialogs have a host that
  // topDialogView can see.
  registerUIX();
  QWidget root;
  root.resize(400, 700);
  OverlayHost* overlay = installOverlay(&root);
  root.show();

  // A 500 error from txt2img makes the base show its failure dialog, which here is an
  // AiFailDialog.
  webui_.setFault("/sdapi/v1/txt2img", fake_sd_webui::Fault::Fail500);
  auto bloc = makeBloc(AIOperateKey::text_to_pic);
  bloc->realDialogs = true;
  bloc->onDoTaskAgain(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bloc->failDialogs == 1; }, 10000));
  EXPECT_NE(qobject_cast<dialogs::AiFailDialog*>(overlay->topDialogView()), nullptr);
  // The failure dialog is closed first, so the help dialog checked below is the top one.
  EXPECT_TRUE(overlay->closeTopDialog());

  webui_.setFault("/sdapi/v1/txt2img", fake_sd_webui::Fault::None);
  webui_.setControlNetInstalled(false);
  auto fusion = makeBloc(AIOperateKey::art_fusion);
  fusion->realDialogs = true;
  fusion->onDoTaskAgain(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fusion->helpDialogs == 1; }, 10000));
  const auto* help = qobject_cast<dialogs::HelpDialog*>(overlay->topDialogView());
  ASSERT_NE(help, nullptr);
  // The ControlNet help opens in its small form and shows no centre toast.
  EXPECT_TRUE(help->isSmall());
  EXPECT_EQ(fusion->centerToasts, QStringList());
}

// The engine check a creative window runs when it comes forward again, against the engine list's
// current entry: the stand-in WebUI, or no current engine at all.
class FocusCheckTest : public LocalBaseAIBlocTest {
 protected:
  void listEngine(bool current) {
    // This copies the fixture's entity with only curUse changed, and writes it as the single entry
    // of the engine list file.
    ai_engine::AIEngineItemEntity entry = *entity_;
    entry.curUse = current;
    writeText(dir_.filePath("Usr/ai_cfg.json"),
              QByteArray::fromStdString(Json{{"list", Json::array({entry.toJson()})}}.dump()));
  }
  // A window whose generation runs until it is cancelled.
  std::unique_ptr<WindowBloc> generating() {
    webui_.setFault("/sdapi/v1/txt2img", fake_sd_webui::Fault::Stall);
    auto bloc = makeBloc(AIOperateKey::text_to_pic);
    bloc->onDoTaskAgain(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel().genState == EnumAIState::Generating; }, 5000));
    return bloc;
  }
  // A focus event starts the engine check that the tests observe.
  static void focus() { event_wrapper::sendEvent(OnFocusEvent(true)); }
  // Each check that reaches the WebUI requests the model list once, so the number of
  // /sdapi/v1/sd-models requests counts the connection tests.
  int connectionTests() const { return static_cast<int>(received("/sdapi/v1/sd-models").size()); }
};

TEST_F(FocusCheckTest, AFailedCheckCancelsTheRunningGeneration) {
  listEngine(true);
  auto bloc = generating();
  // With the model list failing, the check marks the engine disconnected and cancels the
  // generation without a failure dialog.
  webui_.setFault("/sdapi/v1/sd-models", fake_sd_webui::Fault::Fail500);
  focus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bloc->state()->connState == AIConnState::disconnected; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel().genState == EnumAIState::Normal; }, 5000));
  EXPECT_EQ(bloc->failDialogs, 0);
}

TEST_F(FocusCheckTest, WithoutACurrentEngineTheCheckLeavesTheGenerationAlone) {
  listEngine(false);
  auto bloc = generating();
  // The state starts as connected, so a change to disconnected shows that the check ran.
  bloc->state()->connState = AIConnState::connected;
  focus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bloc->state()->connState == AIConnState::disconnected; }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(panel().genState, EnumAIState::Generating);
  // With no current engine listed, no model-list request is made and the generation keeps going.
  EXPECT_EQ(connectionTests(), 0);
  bloc->onCancelTask();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel().genState == EnumAIState::Normal; }, 5000));
}

TEST_F(FocusCheckTest, ASecondCheckSupersedesTheFirst) {
  listEngine(true);
  auto bloc = generating();
  // The first check would fail by its time-out; the second, made while it waits, succeeds.
  webui_.setFault("/sdapi/v1/sd-models", fake_sd_webui::Fault::Stall);
  focus();
  // The second focus happens only once the first check's request is stalled at the WebUI.
  ASSERT_TRUE(QTest::qWaitFor([&] { return connectionTests() == 1; }, 5000));
  webui_.setFault("/sdapi/v1/sd-models", fake_sd_webui::Fault::None);
  focus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bloc->state()->connState == AIConnState::connected; }, 5000));
  // Past the first check's time-out: its verdict never comes.
  QTest::qWait(ai_engine::StableDiffusionEngine::kModelListTimeoutMs + 500);
  EXPECT_EQ(bloc->state()->connState, AIConnState::connected);
  EXPECT_EQ(panel().genState, EnumAIState::Generating);
  // Exactly two model-list requests were made, one per check, and the stalled first one changed
  // nothing.
  EXPECT_EQ(connectionTests(), 2);
  bloc->onCancelTask();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel().genState == EnumAIState::Normal; }, 5000));
}

}  // namespace
}  // namespace ai_base_test
