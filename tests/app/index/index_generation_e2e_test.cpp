// The main road of the index screen, from the generate event to the result placed into the
// document, over the real transports: the fake plug-in over gRPC with its callback files, the
// WebUI (the stand-in, or a real one), and the account-service, upload and file-host stand-ins.
#include <QFileInfo>
#include <QImageReader>

#include "app/global/constants.h"
#include "app/ps/ps_client.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/index/index_fixture.h"
#include "tests/app/utils/qt_printers.h"

namespace index_test {
namespace {

// One operation's expectations on the local engine: the WebUI endpoint that should accept its
// request and the plug-in commands it should send.
struct WebUiCase {
  AIOperateKey operation;
  const char* path;  // where the WebUI got the generation
  // The plug-in commands expected after the probe, in the order they arrive.
  QStringList commands;
};

// Every generation in these tests starts with the check that Photoshop answers, so the expected
// commands gain a leading "probe". The list is taken by value, so the caller's list stays
// unchanged.
QStringList withProbe(QStringList commands) {
  commands.prepend(QStringLiteral("probe"));
  return commands;
}

class IndexGenerationTest : public IndexFixture {
 protected:
  // The WebUI requests to `path` it answered with 200, newest last.
  std::vector<fake_sd_webui::Recorded> accepted(const QString& path) const {
    std::vector<fake_sd_webui::Recorded> out;
    for (const auto& r : webui_.requests()) {
      if (r.path == path && r.status == 200) out.push_back(r);
    }
    return out;
  }

  // The parameters of the last pushImage the plug-in received.
  QMap<QString, QString> lastPush() const {
    // The plug-in's params are indexed like commandsSeen(), one entry per command, so the index of
    // a command name also finds its parameters.
    const auto params = plugin_.params();
    const QStringList commands = commandsSeen();
    // Walks backwards to reach the newest pushImage. With no push, it returns an empty map whose
    // value() gives empty strings.
    for (int i = static_cast<int>(commands.size()) - 1; i >= 0; --i) {
      if (commands[i] == QLatin1String("pushImage")) return params[i];
    }
    return {};
  }
};

TEST_F(IndexGenerationTest, EveryOperationOnTheWebUiRunsFromGenerateToThePlacedResult) {
  const WebUiCase cases[] = {
      {AIOperateKey::text_to_pic, "/sdapi/v1/txt2img", {"getConfig", "pushImage"}},
      {AIOperateKey::similarity_graph, "/sdapi/v1/img2img", {"getConfig", "getImage", "pushImage"}},
      {AIOperateKey::repaint, "/sdapi/v1/img2img", {"getConfig", "getImage", "pushImage"}},
      {AIOperateKey::line_draft_coloring, "/sdapi/v1/txt2img", {"getConfig", "getImage", "pushImage"}},
      {AIOperateKey::non_destructive, "/sdapi/v1/extra-single-image", {"getConfig", "getImage", "pushImage"}},
  };
  // Every case shares one bloc and one connection check, so the connection is asserted once before
  // the loop.
  useWebUiEngine();
  startBloc();
  ASSERT_EQ(bloc().state()->connState, AIConnState::connected);
  for (const WebUiCase& c : cases) {
    SCOPED_TRACE(aiOperateKeyName(c.operation).toStdString());
    // Each case starts from an empty result list and the default document. The script and
    // placement counts taken here let the checks below see only this case's commands.
    panel().imgList.clear();
    plugin_.setDocument({});
    const size_t scriptsBefore = plugin_.scripts().size();
    const size_t placementsBefore = plugin_.placements().size();
    chooseOperation(c.operation);
    // Typed with a blank and a full-width comma; one word is on the sensitive list.
    panel().aiParams.prompt = QStringLiteral("red house，nsfw garden");
    // With no user negative prompt, the body's negative prompt must begin with the ",
    // easynegative" that is checked below.
    panel().aiParams.negativePrompt.clear();
    // Clearing the log makes statesSeen() cover only this generation.
    clearLog();

    generate();

    const auto gen = bloc().lastGeneration();
    ASSERT_TRUE(gen);
    // The script count doubles as an index into commandsSeen(), one command per script, so the
    // slice holds exactly this case's commands.
    EXPECT_EQ(commandsSeen().mid(static_cast<int>(scriptsBefore)), withProbe(c.commands));
    EXPECT_EQ(plugin_.placements().size(), placementsBefore + 1);
    // The panel carries the filtered prompt; the engine got the same.
    EXPECT_EQ(panel().aiParams.prompt, QStringLiteral("red,house,,garden"));
    const QStringList states = statesSeen();
    // At least four states, so that the first state and the last three are separate entries.
    ASSERT_GE(states.size(), 4);
    EXPECT_EQ(states.first(), "GetImage");
    EXPECT_EQ(states.mid(states.size() - 3), (QStringList{"Normal", "PushImage", "Normal"}));
    // Usage entries have the form "e|ev". A success names the operation, for example
    // "generate|success msg-repaint".
    EXPECT_TRUE(waitForUsage(QStringLiteral("generate|success msg-") + aiOperateKeyName(c.operation)));

    ASSERT_FALSE(panel().imgList.empty());
    // The newest result sits at the front of the list and must belong to the generation that just
    // ended. Its AI image must decode as a real picture file.
    const ImageListItem item = panel().imgList.front();
    EXPECT_EQ(item.pid, gen->pid);
    EXPECT_FALSE(QImageReader(item.aiImg()).read().isNull()) << item.aiImg().toStdString();
    const auto push = lastPush();
    // The folder and file name the plug-in was told to place, joined, must be the same file the
    // list shows.
    EXPECT_EQ(push.value("output_folder") + push.value("ai_file_name"), item.aiImg());
    EXPECT_TRUE(panel().showGenAgain);
    EXPECT_TRUE(dialogsShown().isEmpty());

    if (usesStandInWebUi()) {
      const auto requests = accepted(QString::fromLatin1(c.path));
      ASSERT_FALSE(requests.empty());
      const Json body = Json::parse(requests.back().body.toStdString());
      // Upscaling goes to extra-single-image with no prompt, so only its upscaler fields are
      // checked.
      if (c.operation == AIOperateKey::non_destructive) {
        EXPECT_EQ(body.value("upscaling_resize", Json()), 2);
        EXPECT_EQ(body.value("upscaler_1", Json()), "SwinIR_4x");
      } else {
        EXPECT_EQ(body.value("prompt", Json()), "red,house,,garden");
        EXPECT_EQ(body.value("negative_prompt", Json()).get<std::string>().rfind(", easynegative", 0), 0u);
        // The selection as Photoshop reported it: fixed 512 for text to picture, the cut otherwise.
        const double side = c.operation == AIOperateKey::text_to_pic ? 512.0 : 552.0;
        // The JSON numbers compare equal to the double side, whether they were sent as integers or
        // not.
        EXPECT_EQ(body.value("width", Json()), side);
        EXPECT_EQ(body.value("height", Json()), side);
      }
    }
  }
}

TEST_F(IndexGenerationTest, EveryOperationOnTheServerRunsUploadSubmitPollAndDownload) {
  struct Case {
    AIOperateKey operation;
    QStringList commands;
    int uploads;
  };
  const Case cases[] = {
      {AIOperateKey::text_to_pic, {"getConfig", "pushImage"}, 0},
      {AIOperateKey::similarity_graph, {"getConfig", "getImage", "pushImage"}, 1},
      {AIOperateKey::repaint, {"getConfig", "getImage", "pushImage"}, 2},
      {AIOperateKey::line_draft_coloring, {"getConfig", "getImage", "pushImage"}, 1},
      {AIOperateKey::non_destructive, {"getConfig", "getImage", "pushImage"}, 1},
  };
  useServerEngine();
  startBloc();
  ASSERT_EQ(bloc().state()->connState, AIConnState::connected);
  for (const Case& c : cases) {
    SCOPED_TRACE(aiOperateKeyName(c.operation).toStdString());
    panel().imgList.clear();
    const size_t scriptsBefore = plugin_.scripts().size();
    // Baselines for uploads, submits and downloads, so each case is judged on its own growth.
    const int uploadsBefore = static_cast<int>(upload_->requests().size());
    const int submitsBefore = requestCount(ApiPath::aiTaskSubmit);
    const int downloadsBefore = static_cast<int>(files_.requestedPaths().size());
    chooseOperation(c.operation);
    panel().aiParams.prompt = QStringLiteral("a cat");
    clearLog();

    generate();

    const auto gen = bloc().lastGeneration();
    EXPECT_EQ(commandsSeen().mid(static_cast<int>(scriptsBefore)), withProbe(c.commands));
    EXPECT_EQ(static_cast<int>(upload_->requests().size()) - uploadsBefore, c.uploads);
    EXPECT_EQ(requestCount(ApiPath::aiTaskSubmit), submitsBefore + 1);
    // Each case downloads exactly one file, the server result "/out-1.png", from the file host.
    EXPECT_EQ(files_.requestedPaths().mid(downloadsBefore), QStringList{QLatin1Char('/') + kServerOutput + ".png"});
    const QStringList states = statesSeen();
    // On the server path the run starts with GetImage, Uploading and Sorting and ends with Normal,
    // PushImage, Normal. Six states keep the two triples apart.
    ASSERT_GE(states.size(), 6) << states.join(" ").toStdString();
    EXPECT_EQ(states.mid(0, 3), (QStringList{"GetImage", "Uploading", "Sorting"}));
    EXPECT_EQ(states.mid(states.size() - 3), (QStringList{"Normal", "PushImage", "Normal"}));
    // The task info stays on the panel after the task finishes, still carrying the submitted task
    // id.
    ASSERT_TRUE(panel().aiTaskInfo());
    EXPECT_EQ(panel().aiTaskInfo()->task_id, kServerTask);
    EXPECT_TRUE(waitForUsage(QStringLiteral("generate|success msg-") + aiOperateKeyName(c.operation)));
    ASSERT_FALSE(panel().imgList.empty());
    const ImageListItem item = panel().imgList.front();
    EXPECT_EQ(item.pid, gen->pid);
    EXPECT_FALSE(QImageReader(item.aiImg()).read().isNull()) << item.aiImg().toStdString();
    EXPECT_EQ(lastPush().value("output_folder") + lastPush().value("ai_file_name"), item.aiImg());
  }
  // The finished task is not deleted.
  EXPECT_EQ(requestCount(ApiPath::aiTaskDel), 0);
}

TEST_F(IndexGenerationTest, ExpansionAndStyleFusionOpenTheirToolWindowsWithTheSelection) {
  useWebUiEngine();
  startBloc();
  // The recorder is made before the loop, so it catches the fake_started calls of both tool
  // windows.
  WindowCallRecorder calls;
  // Each operation is paired with the id of the tool window it should open.
  const std::pair<AIOperateKey, int> cases[] = {{AIOperateKey::expand_pic, 60}, {AIOperateKey::art_fusion, 40}};
  for (const auto& [operation, windowId] : cases) {
    SCOPED_TRACE(windowId);
    const size_t scriptsBefore = plugin_.scripts().size();
    chooseOperation(operation);
    generate();
    // The selection is read, but nothing is pushed: these operations hand the picture to a tool
    // window instead of placing a result.
    EXPECT_EQ(commandsSeen().mid(static_cast<int>(scriptsBefore)), withProbe({"getConfig", "getImage"}));
    EXPECT_TRUE(panel().imgList.empty());
    EXPECT_EQ(panel().genState, EnumAIState::Normal);
    ASSERT_TRUE(waitUntil([&] { return hub_->isShowing(windowId); }));
    const auto gen = bloc().lastGeneration();
    std::optional<multi_window::OnMultiWindowEvent> started;
    // Keeps the last fake_started event from this window and waits until one exists, because the
    // tool window reports its start asynchronously.
    ASSERT_TRUE(waitUntil([&] {
      for (const auto& e : calls.events()) {
        if (e.method == QLatin1String("fake_started") && e.fromWindowId == windowId) started = e;
      }
      return started.has_value();
    }));
    // The launch arguments must carry the generation's ori.png, its params (same pid and
    // operation) and its Photoshop config.
    const Json args = startArgumentsOf(*started);
    ASSERT_TRUE(args.is_object()) << started->arguments.dump();
    EXPECT_EQ(QString::fromStdString(args.value("img", "")), gen->psParams.output_folder + "ori.png");
    EXPECT_EQ(Params::fromJson(args.at("params")).pid, gen->pid);
    EXPECT_EQ(Params::fromJson(args.at("params")).type, operation);
    EXPECT_EQ(PSConfig::fromJson(args.at("psConfig")), *gen->config);
  }
  if (usesStandInWebUi()) {
    // No POST reached the WebUI, so neither operation generated anything locally.
    for (const auto& r : webui_.requests()) EXPECT_NE(r.method, "POST") << r.path.toStdString();
  }
}

TEST_F(IndexGenerationTest, CreateAgainReusesThePicturesAndNeverAsksForThemAgain) {
  useWebUiEngine();
  startBloc();
  for (AIOperateKey operation : {AIOperateKey::repaint, AIOperateKey::text_to_pic, AIOperateKey::similarity_graph,
                                 AIOperateKey::line_draft_coloring, AIOperateKey::non_destructive}) {
    SCOPED_TRACE(aiOperateKeyName(operation).toStdString());
    panel().imgList.clear();
    chooseOperation(operation);
    generate();
    const auto first = bloc().lastGeneration();
    ASSERT_TRUE(panel().showGenAgain);
    const size_t scriptsBefore = plugin_.scripts().size();
    // The document changed meanwhile: create again still works on the pictures it already has.
    fake_ps_plugin::FakeDocument moved;
    moved.selection = QRect(300, 200, 256, 256);
    plugin_.setDocument(moved);

    // Create again runs against the document moved above. The wait below compares generation
    // handles, so it ends once a new generation replaces the first.
    bloc().add(AICreateAgainEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc().lastGeneration() != first; }));
    ASSERT_TRUE(waitIdle());

    const auto again = bloc().lastGeneration();
    EXPECT_NE(again->pid, first->pid);
    // Neither a probe nor getImage is sent: create again only reads the config and pushes the new
    // result.
    EXPECT_EQ(commandsSeen().mid(static_cast<int>(scriptsBefore)), (QStringList{"getConfig", "pushImage"}));
    // Both results are listed, the newer one at the front.
    EXPECT_EQ(panel().imgList.size(), 2u);
    EXPECT_EQ(panel().imgList.front().pid, again->pid);
    if (operation != AIOperateKey::text_to_pic) {
      // The new generation's folder holds a byte-identical copy of the first ori.png.
      QFile firstPicture(first->psParams.output_folder + "ori.png");
      QFile copied(again->psParams.output_folder + "ori.png");
      ASSERT_TRUE(firstPicture.open(QIODevice::ReadOnly));
      ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
      EXPECT_EQ(copied.readAll(), firstPicture.readAll());
      // For the img2img operations, the last two accepted bodies must send the same init_images,
      // so the picture was reused rather than read again.
      const bool isImg2Img = operation == AIOperateKey::repaint || operation == AIOperateKey::similarity_graph;
      if (usesStandInWebUi() && isImg2Img) {
        const auto bodies = accepted(QStringLiteral("/sdapi/v1/img2img"));
        ASSERT_GE(bodies.size(), 2u);
        const Json last = Json::parse(bodies.back().body.toStdString());
        const Json before = Json::parse(bodies[bodies.size() - 2].body.toStdString());
        EXPECT_EQ(last.value("init_images", Json()), before.value("init_images", Json()));
      }
    }
  }
}

TEST_F(IndexGenerationTest, SelectionsOutsideTheLimitsAreRefusedWithTheirExactMessages) {
  useWebUiEngine();
  startBloc();
  chooseOperation(AIOperateKey::repaint);
  struct Case {
    QSize size;
    QString toast;
  };
  // 9 is one below the minimum width and 2049 one above the maximum. 10×10 and 2048×2048 are the
  // inclusive bounds and must pass with no message.
  const Case cases[] = {
      {{9, 500}, QStringLiteral("选区尺寸过小，最小为 10.0*10.0")},
      {{2049, 100}, QStringLiteral("选区尺寸过大，最大为 2048.0*2048.0")},
      {{10, 10}, QString()},
      {{2048, 2048}, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.width());
    fake_ps_plugin::FakeDocument doc;
    // A 3000×3000 document keeps even the 2048 selection at (100,100) inside the document.
    doc.size = {3000, 3000};
    doc.selection = QRect(QPoint(100, 100), c.size);
    plugin_.setDocument(doc);
    const size_t scriptsBefore = plugin_.scripts().size();
    const size_t listed = panel().imgList.size();
    generate();
    const QStringList commands = commandsSeen().mid(static_cast<int>(scriptsBefore));
    if (c.toast.isEmpty()) {
      // An accepted size runs the whole repaint and adds one result.
      EXPECT_EQ(commands, withProbe({"getConfig", "getImage", "pushImage"}));
      EXPECT_EQ(panel().imgList.size(), listed + 1);
    } else {
      // A refused size stops after getConfig, before any picture is read. The panel is left idle
      // with zero progress.
      EXPECT_EQ(commands, withProbe({"getConfig"}));
      EXPECT_EQ(toastText(), c.toast);
      EXPECT_EQ(panel().imgList.size(), listed);
      EXPECT_EQ(panel().genState, EnumAIState::Normal);
      EXPECT_EQ(panel().genProgress, 0);
    }
  }
  // A refused selection sends no usage event.
  for (const QString& event : usageEvents()) EXPECT_FALSE(event.startsWith("generate|fail")) << event.toStdString();
}

}  // namespace
}  // namespace index_test
