// The index screen's settings and messages: init, the connection check, the output size, the
// magnification, the operation, the advanced and prompt-word windows, window messages and
// Photoshop's focus on macOS.
#include <QTest>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/event/global_events.h"
#include "app/multi_window/enum_window.h"
#include "app/plateform_adapter/window_manager.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/index/index_fixture.h"
#include "tests/app/utils/qt_printers.h"

namespace index_test {
namespace {

// An object of as many short keys as fit in `bytes`.
std::string textOfManyKeys(std::size_t bytes) {
  // Adds `"k<i>":0` pieces after `{`, with a comma before every piece but the first, while the
  // text plus a margin of 16 stays under `bytes`; for example, with `bytes` 20 it adds `"k0":0` (1
  // + 6 = 7 characters), stops because 7 + 16 is not under 20, and returns the 8-character
  // `{"k0":0}`.
  std::string text = "{";
  for (int i = 0; text.size() + 16 < bytes; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return text + "}";
}

// Fixture helpers that read and write the shared storage service and the bloc's current state, so
// the tests below can seed stored values and read the size fields.
class IndexSettingsTest : public IndexFixture {
 protected:
  // Looks up the storage service from `services_factory` on each call, so every helper uses the
  // same instance.
  storage_wrapper::SP& store() { return services_factory::of<storage_wrapper::SP>(); }
  std::optional<QString> stored(const QString& key) { return store().get<QString>(key); }
  // Blocks until the write has completed, so a `startBloc` that follows reads the new value.
  void storeText(const QString& key, const QString& value) { base::runToCompletion(store().set(key, value)); }
  // Reads the width edit controller's text from the bloc's current state; `heightField` below does
  // the same for the height.
  QString widthField() { return bloc().state()->widthEditCtrl->text(); }
  QString heightField() { return bloc().state()->heightEditCtrl->text(); }

  // Opens the prompt-word editor from the screen and answers the fake window that came up.
  std::optional<multi_window::OnMultiWindowEvent> openPromptEditor(WindowCallRecorder& calls) {
    // The editor is asked for through the bloc's event; the recorder then waits for a
    // `fake_started` call, and an empty optional means no window came up.
    bloc().add(PromptDialogEvent{});
    return calls.waitFor(QStringLiteral("fake_started"));
  }
};

TEST_F(IndexSettingsTest, InitReadsTheStoredSizeAndFallsBackOnADamagedOne) {
  struct Case {
    std::optional<QString> stored;
    int width;
    int height;
  };
  // Only `640_480` is taken as stored; a missing entry, text with no `_`, another separator, an
  // empty part and a zero width each give the 512 by 512 default.
  const Case cases[] = {
      {std::nullopt, 512, 512},          {QStringLiteral("640_480"), 640, 480},
      {QStringLiteral("abc"), 512, 512}, {QStringLiteral("640x480"), 512, 512},
      {QStringLiteral("_"), 512, 512},   {QStringLiteral("0_480"), 512, 512},
  };
  // A server engine lets the connection check finish as connected, which each case asserts below.
  useServerEngine();
  for (const Case& c : cases) {
    // Labels each failure with the stored text, or `none` for the case with no entry.
    SCOPED_TRACE(c.stored.value_or("none").toStdString());
    if (c.stored) {
      storeText(IndexBloc::kLastWidthHeightKey, *c.stored);
    } else {
      // The no-entry case removes the key, so a value stored by an earlier case cannot leak into
      // it.
      base::runToCompletion(store().remove(IndexBloc::kLastWidthHeightKey));
    }
    // Both sides are set to 1 first, so the expectations below prove that `startBloc` assigned the
    // size rather than leaving an earlier one in place.
    panel().aiParams.width = 1;
    panel().aiParams.height = 1;
    startBloc();
    EXPECT_EQ(panel().aiParams.width, c.width);
    EXPECT_EQ(panel().aiParams.height, c.height);
    // The rest of the start still ran: the size fields and the connection check.
    ASSERT_TRUE(waitUntil([&] { return widthField() == QString::number(c.width); }));
    EXPECT_EQ(heightField(), QString::number(c.height));
    EXPECT_EQ(bloc().state()->connState, AIConnState::connected);
    EXPECT_FALSE(logged(QStringLiteral("install err")));
    // The fields' size is stored back, so a damaged entry is repaired.
    EXPECT_EQ(stored(IndexBloc::kLastWidthHeightKey), QStringLiteral("%1_%2").arg(c.width).arg(c.height));
    // Closed here so the next case starts the bloc again from its stored entry.
    bloc().close();
  }
}

TEST_F(IndexSettingsTest, SizeFieldsShowADashUnlessTheSizeIsFixed) {
  startBloc();
  // Waits for the default 512 to reach the field before `followSelection` is turned on.
  ASSERT_TRUE(waitUntil([&] { return widthField() == "512"; }));
  panel().aiParams.followSelection = true;
  bloc().add(RefreshSizeEvent{});
  ASSERT_TRUE(waitUntil([&] { return widthField() == "-"; }));
  EXPECT_EQ(heightField(), "-");
  // A cursor position of 1 puts it just after the single dash.
  EXPECT_EQ(bloc().state()->widthEditCtrl->cursorPosition(), 1);

  // Changing to repaint before any generation drops the selection size.
  panel().aiParams.followSelection = false;
  // The 300 by 200 size is preset so the test can see repaint reset it to 0 by 0 while `hasPSRect`
  // is still false.
  panel().aiParams.selectionSize = {300, 200};
  chooseOperation(AIOperateKey::repaint);
  ASSERT_TRUE(waitUntil([&] { return widthField() == "-" && heightField() == "-"; }));
  EXPECT_EQ(panel().aiParams.selectionSize, (std::array<int, 2>{0, 0}));
  // The operation change is also recorded as a `select|repaint` usage event.
  EXPECT_TRUE(waitForUsage(QStringLiteral("select|repaint")));
  chooseOperation(AIOperateKey::text_to_pic);
  // Going back to `text_to_pic` gives the selection the fields' 512 by 512.
  EXPECT_EQ(panel().aiParams.selectionSize, (std::array<int, 2>{512, 512}));

  // After an accepted create the selection is Photoshop's and stays.
  panel().hasPSRect = true;
  panel().aiParams.selectionSize = {300, 200};
  chooseOperation(AIOperateKey::repaint);
  // With `hasPSRect` set, the same change to repaint leaves the preset 300 by 200 untouched.
  EXPECT_EQ(panel().aiParams.selectionSize, (std::array<int, 2>{300, 200}));
}

TEST_F(IndexSettingsTest, ChoosingTheSameOperationChangesNothing) {
  startBloc();
  chooseOperation(AIOperateKey::repaint);
  // Waits for the first choice's usage record so that the count below starts at exactly one.
  ASSERT_TRUE(waitForUsage(QStringLiteral("select|repaint")));
  // An unknown operation name is sent between the two repaint choices; neither it nor the repeat
  // may change the operation or add a record.
  bloc().add(ChangeAIOperationEvent(QStringLiteral("no such operation")));
  chooseOperation(AIOperateKey::repaint);
  // A fixed wait, because the test checks that nothing happens and has no condition to wait for.
  QTest::qWait(200);
  EXPECT_EQ(usageEvents().count(QStringLiteral("select|repaint")), 1);
  EXPECT_EQ(panel().aiParams.operation, AIOperateKey::repaint);
}

TEST_F(IndexSettingsTest, MagnificationChangesOnlyOnANewFactor) {
  startBloc();
  // `showGenAgain` is set first so its clearing shows that the new factor was applied.
  panel().showGenAgain = true;
  bloc().add(ChangeAmplifyEvent(QStringLiteral("4x")));
  ASSERT_TRUE(waitUntil([&] { return panel().aiParams.amplify == 4; }));
  EXPECT_FALSE(panel().showGenAgain);

  panel().showGenAgain = true;
  // Snapshot of the fixture's state-change counter; a repeated `4x` and the unparseable `x` must
  // leave it, and `showGenAgain`, unchanged.
  const int before = stateChanges_;
  bloc().add(ChangeAmplifyEvent(QStringLiteral("4x")));
  bloc().add(ChangeAmplifyEvent(QStringLiteral("x")));
  QTest::qWait(150);
  EXPECT_EQ(stateChanges_, before);
  EXPECT_TRUE(panel().showGenAgain);

  // A factor different from the current 4 is applied again and clears the flag.
  bloc().add(ChangeAmplifyEvent(QStringLiteral("2x")));
  ASSERT_TRUE(waitUntil([&] { return panel().aiParams.amplify == 2; }));
  EXPECT_FALSE(panel().showGenAgain);
}

TEST_F(IndexSettingsTest, TheAdvancedWindowOpensOnlyForAReadyEngine) {
  startBloc();  // no engine yet
  WindowCallRecorder calls;
  bloc().add(IndexAdvancedEvent{});
  // The toast text is compared exactly as the bloc shows it.
  ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("AI引擎未连接，请先连接引擎"); }));
  EXPECT_FALSE(hub_->isShowing(multi_window::EnumWindow::AI_SD_ADVANCE.id()));

  useServerEngine();
  // Gaining focus starts a connection check against the server engine that was just chosen.
  event_wrapper::sendEvent(OnFocusEvent(true));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->connState == AIConnState::connected; }));
  chooseOperation(AIOperateKey::repaint);
  bloc().add(IndexAdvancedEvent{});
  const auto started = calls.waitFor(QStringLiteral("fake_started"));
  ASSERT_TRUE(started);
  EXPECT_EQ(started->fromWindowId, 20);
  // The arguments carry the operation chosen just before, as `currentOperate`.
  EXPECT_EQ(startArgumentsOf(*started), (Json{{"currentOperate", "repaint"}}));
}

TEST_F(IndexSettingsTest, ThePromptEditorOpensWithTheWordsAndOnlyItsAnswerRewritesThePrompts) {
  startBloc();
  WindowCallRecorder calls;
  // A full-width comma separates the two words, and `promptArr` below still holds `sky` and `sea`,
  // so the split accepts that comma.
  panel().aiParams.prompt = QStringLiteral("sky，sea");
  panel().aiParams.negativePrompt = QStringLiteral("blur");
  // With the negative type chosen, the editor opens with `isNegative` true.
  panel().aiParams.promptType = PromptType::negative_prompt;
  const auto started = openPromptEditor(calls);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->fromWindowId, 50);
  const Json args = startArgumentsOf(*started);
  EXPECT_EQ(args.value("isNegative", Json()), true);
  EXPECT_EQ(args.value("openFrom", Json()), 1);
  ASSERT_EQ(args.value("promptArr", Json()).size(), 2u);
  EXPECT_EQ(args["promptArr"][0]["key"], "sky");
  EXPECT_EQ(args["promptArr"][1]["key"], "sea");
  EXPECT_EQ(args["negativePromptArr"][0]["key"], "blur");
  // Opening the editor sets the flag in state and stores it as the text `true`.
  EXPECT_TRUE(bloc().state()->isClickPromptEdit);
  EXPECT_EQ(stored(IndexBloc::kClickPromptEditKey), QStringLiteral("true"));

  // Makes the given window send `refresh_prompt` to window 0, with the message dumped to JSON text
  // and `openFrom` set as asked.
  const auto answer = [&](int fromWindow, int openFrom) {
    const Json message =
        Json{{"promptArr",
              Json::array({Json{{"id", 1}, {"level", 0}, {"key", "a"}}, Json{{"id", 2}, {"level", 0}, {"key", "b"}}})},
             {"negativePromptArr", Json::array({Json{{"id", 3}, {"level", 0}, {"key", "ugly"}}})},
             {"openFrom", openFrom}};
    hub_->invokeMethod(fromWindow, QStringLiteral("fake_send"),
                       Json{{"to", 0}, {"method", "refresh_prompt"}, {"arguments", message.dump()}});
  };
  // From the editor, but for another screen: nothing changes.
  answer(50, 2);
  // Waits until the message has been delivered, so the unchanged prompt after the pause shows that
  // it was ignored rather than not yet read.
  ASSERT_TRUE(calls.waitFor(QStringLiteral("refresh_prompt")));
  QTest::qWait(100);
  EXPECT_EQ(panel().aiParams.prompt, QStringLiteral("sky，sea"));

  // `openFrom` 1 matches the value sent when the editor was opened, so this answer is taken: the
  // words are joined with a plain comma into `a,b`, and the negative list gives `ugly`.
  answer(50, 1);
  ASSERT_TRUE(waitUntil([&] { return panel().aiParams.prompt == QStringLiteral("a,b"); }));
  EXPECT_EQ(panel().aiParams.negativePrompt, QStringLiteral("ugly"));
  EXPECT_EQ(bloc().state()->promptEditCtrl->text(), QStringLiteral("a,b"));
  EXPECT_EQ(bloc().state()->negativePromptEditCtrl->text(), QStringLiteral("ugly"));
  EXPECT_EQ(bloc().state()->promptArr.size(), 2);
}

TEST_F(IndexSettingsTest, RefreshPromptFromAnyOtherWindowIsIgnored) {
  useServerEngine();
  startBloc();
  WindowCallRecorder calls;
  // Style fusion opens window 40, which then claims to be the editor.
  chooseOperation(AIOperateKey::art_fusion);
  generate();
  ASSERT_TRUE(calls.waitFor(QStringLiteral("fake_started")));
  panel().aiParams.prompt = QStringLiteral("mine");
  // The message names window 50, but it is sent by window 40; the unchanged prompt shows that the
  // actual sender decides, not the message's own `windowId`.
  const Json message = Json{{"promptArr", Json::array({Json{{"id", 1}, {"level", 0}, {"key", "injected"}}})},
                            {"openFrom", 1},
                            {"windowId", 50}};
  hub_->invokeMethod(40, QStringLiteral("fake_send"),
                     Json{{"to", 0}, {"method", "refresh_prompt"}, {"arguments", message.dump()}});
  const auto received = calls.waitFor(QStringLiteral("refresh_prompt"));
  ASSERT_TRUE(received);
  EXPECT_EQ(received->fromWindowId, 40);
  QTest::qWait(100);
  EXPECT_EQ(panel().aiParams.prompt, QStringLiteral("mine"));
  EXPECT_TRUE(bloc().state()->promptArr.isEmpty());
}

TEST_F(IndexSettingsTest, ABrokenRefreshPromptChangesNothing) {
  startBloc();
  panel().aiParams.prompt = QStringLiteral("kept");
  // The second item is a bare string rather than an object, and the first item has no `level`.
  const Json badItem =
      Json{{"promptArr", Json::array({Json{{"id", 1}, {"key", "a"}}, Json("not a word")})}, {"openFrom", 1}};
  // Many keys in the inner text are refused by the bounded parser, not parsed for seconds; 4 MiB of
  // them is refused by its length alone, unread.
  for (const Json& arguments : {Json("not json {"), Json(badItem.dump()), Json(42), Json(textOfManyKeys(200 << 10)),
                                Json(textOfManyKeys(4 << 20))}) {
    // Sent as bus events from window 50, the editor's window in the test above, so only the
    // content of each message can cause its refusal; 200 << 10 is 204800 bytes and 4 << 20 is
    // 4194304.
    event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(50, QStringLiteral("refresh_prompt"), arguments));
  }
  QTest::qWait(150);
  EXPECT_EQ(panel().aiParams.prompt, QStringLiteral("kept"));
  EXPECT_TRUE(bloc().state()->promptArr.isEmpty());
  // The key-count refusal and the length refusal are the two log lines checked.
  EXPECT_TRUE(logged(QStringLiteral("refresh_prompt cannot be read: a JSON object holds more than")));
  EXPECT_TRUE(logged(QStringLiteral("refresh_prompt cannot be read: a JSON text of")));

  // The longest prompt the editor makes (700 one-letter words, in both lists) still gets through.
  Json words = Json::array();
  // 700 entries in both lists, each with a `name` and a one-letter `key`.
  for (int i = 0; i < 700; ++i) words.push_back(Json{{"id", i}, {"level", 0}, {"name", "word"}, {"key", "w"}});
  const Json longest = Json{{"promptArr", words}, {"negativePromptArr", words}, {"openFrom", 1}};
  event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(50, QStringLiteral("refresh_prompt"), longest.dump()));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->promptArr.size() == 700; }));
}

TEST_F(IndexSettingsTest, RefreshPromptBeyondTheEditorsBoundsIsRefused) {
  startBloc();
  panel().aiParams.prompt = QStringLiteral("kept");
  const QString shown = bloc().state()->promptEditCtrl->text();
  // The log texts expected at the end name 700 as this bound.
  const int most = kPromptEditorMaxChars;
  const auto words = [](int count, const std::string& key, const std::string& name = "word") {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(Json{{"id", i}, {"level", 0}, {"name", name}, {"key", key}});
    return list;
  };
  struct Case {
    const char* what;
    Json message;
    bool asText;
  };
  // Each case breaks exactly one bound: one word too many, a key or a name one character too long,
  // or 5000 words each at the full key length; `asText` sends the message as dumped text or as an
  // object, so both forms are checked.
  const Case cases[] = {
      {"a word too many, as text", Json{{"promptArr", words(most + 1, "w")}}, true},
      {"a word too many, as an object", Json{{"negativePromptArr", words(most + 1, "w")}}, false},
      {"a key too long", Json{{"promptArr", words(1, std::string(most + 1, 'k'))}}, false},
      {"a name too long", Json{{"negativePromptArr", words(1, "w", std::string(most + 1, 'n'))}}, true},
      {"many long words", Json{{"promptArr", words(5000, std::string(most, 'k'))}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json message = c.message;
    // `openFrom` 1 is added to every case so that only the bound decides whether it is refused.
    message["openFrom"] = 1;
    const Json arguments = c.asText ? Json(message.dump()) : message;
    event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(50, QStringLiteral("refresh_prompt"), arguments));
    QTest::qWait(50);
    EXPECT_EQ(panel().aiParams.prompt, QStringLiteral("kept"));
    EXPECT_EQ(bloc().state()->promptEditCtrl->text(), shown);
    EXPECT_TRUE(bloc().state()->promptArr.isEmpty());
    EXPECT_TRUE(bloc().state()->negativePromptArr.isEmpty());
  }
  // Only two of the refusal messages are checked by their exact text.
  EXPECT_TRUE(logged(QStringLiteral("refresh_prompt cannot be read: promptArr holds more than 700 words")));
  EXPECT_TRUE(logged(QStringLiteral("refresh_prompt cannot be read: negativePromptArr holds a word longer than 700")));

  // At the bounds in both lists: taken as sent.
  const std::string longest(most, 'k');
  // `promptArr` holds `most` words whose keys and names are each `most` characters long;
  // `negativePromptArr` holds `most` one-letter words.
  const Json atBounds = Json{{"promptArr", words(most, longest, std::string(most, 'n'))},
                             {"negativePromptArr", words(most, "u")},
                             {"openFrom", 1}};
  event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(50, QStringLiteral("refresh_prompt"), atBounds));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->promptArr.size() == most; }));
  EXPECT_EQ(bloc().state()->negativePromptArr.size(), most);
  // Like the editor's own text, the prompt holds their first 700 characters.
  EXPECT_EQ(panel().aiParams.prompt, QString::fromStdString(longest));
  EXPECT_EQ(bloc().state()->promptEditCtrl->text(), panel().aiParams.prompt);
  // The 700 words `u` joined would be 1399 characters (700 letters and 699 commas); the prompt is
  // cut to 700, which starts with `u,u,`.
  EXPECT_EQ(panel().aiParams.negativePrompt.size(), most);
  EXPECT_TRUE(panel().aiParams.negativePrompt.startsWith(QStringLiteral("u,u,")));
}

TEST_F(IndexSettingsTest, EngineListAndAdvancedMessages) {
  startBloc();
  EXPECT_EQ(bloc().state()->connState, AIConnState::disconnected);
  useServerEngine();
  panel().showGenAgain = true;
  // An engine-list message from window 10 starts a new check, which now connects and clears
  // `showGenAgain`.
  event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(10, QStringLiteral("refresh_engine_connect"), Json()));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->connState == AIConnState::connected; }));
  EXPECT_FALSE(panel().showGenAgain);

  panel().showGenAgain = true;
  // An `advanced_changed` message from window 20 also clears `showGenAgain`.
  event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(20, QStringLiteral("advanced_changed"), Json()));
  ASSERT_TRUE(waitUntil([&] { return !panel().showGenAgain; }));
}

TEST_F(IndexSettingsTest, ConnectionChecksFollowTheCurrentEngine) {
  startBloc();
  EXPECT_EQ(bloc().state()->connState, AIConnState::disconnected);

  // A WebUI that does not answer: disconnected.
  ai_engine::AIEngineItemEntity dead =
      ai_engine::AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), QStringLiteral("8"));
  // The engine's address uses a port that refuses connections, so its check fails.
  dead.stableDiffusionCfg = ai_engine::StableDiffusionConnCfg::defCfg(
      QStringLiteral("http://127.0.0.1:%1").arg(fake_http::FakeHttpServer::refusedPort()));
  base::runToCompletion(ai_engine::AIEngineManager::instance().add(dead));
  event_wrapper::sendEvent(OnFocusEvent(true));
  // After the focus event the added engine with id 8 becomes the current one; the check has ended
  // once its cancel token is cleared.
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->curEngineCfg && bloc().state()->curEngineCfg->id == "8"; }));
  ASSERT_TRUE(waitUntil([&] { return !bloc().state()->connCancelToken; }));
  EXPECT_EQ(bloc().state()->connState, AIConnState::disconnected);

  // Losing the focus checks nothing.
  useServerEngine();
  // Losing focus starts no check, so the current engine is still 8 even though the server engine
  // was chosen just before.
  event_wrapper::sendEvent(OnFocusEvent(false));
  QTest::qWait(100);
  EXPECT_EQ(bloc().state()->curEngineCfg->id, "8");
  event_wrapper::sendEvent(OnFocusEvent(true));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->connState == AIConnState::connected; }));
  // Gaining focus again moves to the server engine, id -9, and connects.
  EXPECT_EQ(bloc().state()->curEngineCfg->id, "-9");
}

TEST_F(IndexSettingsTest, ANewerCheckLeavesTheOlderOneConnectingUntilItEnds) {
  if (skipWithoutStandIn()) GTEST_SKIP() << "needs the stand-in WebUI's delayed answer";
  useWebUiEngine();
  startBloc();
  // The model list answers after an 800 ms delay, which keeps the first check running while the
  // second one starts.
  webui_.setFault(QStringLiteral("/sdapi/v1/sd-models"), fake_sd_webui::Fault::Delay, 800);
  event_wrapper::sendEvent(OnFocusEvent(true));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->connCancelToken != nullptr; }));
  const auto first = bloc().state()->connCancelToken;
  event_wrapper::sendEvent(OnFocusEvent(true));
  // The second focus event cancels the first check's token, yet the state stays `connecting` until
  // the newer check connects.
  ASSERT_TRUE(waitUntil([&] { return first->isCancelled(); }));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->connState == AIConnState::connecting; }));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->connState == AIConnState::connected; }));
}

TEST_F(IndexSettingsTest, AFailedCheckCancelsTheRunningGeneration) {
  useServerEngine();
  startBloc();
  // A task info reply with progress 10 keeps the generation running while the engine changes.
  service_.setData(QString::fromLatin1(ApiPath::aiTaskInfo), Json{{"progress", 10}, {"time", 0}});
  bloc().add(AICreateEvent{});
  ASSERT_TRUE(waitUntil([&] { return panel().genState == EnumAIState::Generating; }));

  ai_engine::AIEngineItemEntity dead =
      ai_engine::AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), QStringLiteral("8"));
  dead.stableDiffusionCfg = ai_engine::StableDiffusionConnCfg::defCfg(
      QStringLiteral("http://127.0.0.1:%1").arg(fake_http::FakeHttpServer::refusedPort()));
  base::runToCompletion(ai_engine::AIEngineManager::instance().add(dead));
  // The check against the refused port fails, which returns the panel to Normal, ends the
  // generation and sends exactly one task deletion request.
  event_wrapper::sendEvent(OnFocusEvent(true));
  ASSERT_TRUE(waitUntil([&] { return bloc().state()->connState == AIConnState::disconnected; }));
  ASSERT_TRUE(waitForState(EnumAIState::Normal));
  EXPECT_FALSE(bloc().lastGeneration()->isActive());
  ASSERT_TRUE(waitUntil([&] { return requestCount(ApiPath::aiTaskDel) == 1; }));
}

TEST_F(IndexSettingsTest, PhotoshopFocusOnMacMovesTheMainWindow) {
  startBloc();
  auto& window = plateform_adapter::WindowManager::instance();
  // A `stat` of 1 keeps the main window always on top, 0 ends that, 2 minimizes it and 3 (sent
  // below) restores it.
  event_wrapper::sendEvent(MacPsFocusEvent(QStringLiteral(R"({"stat": 1})")));
  ASSERT_TRUE(waitUntil([&] { return window.isAlwaysOnTop(); }));
  event_wrapper::sendEvent(MacPsFocusEvent(QStringLiteral(R"({"stat": 0})")));
  ASSERT_TRUE(waitUntil([&] { return !window.isAlwaysOnTop(); }));
  event_wrapper::sendEvent(MacPsFocusEvent(QStringLiteral(R"({"stat": 2})")));
  ASSERT_TRUE(waitUntil([&] { return window.window()->windowState().testFlag(Qt::WindowMinimized); }));
  // `stat` 7, text that is not JSON and the 4 MiB object all leave the window minimized.
  event_wrapper::sendEvent(MacPsFocusEvent(QStringLiteral(R"({"stat": 7})")));
  event_wrapper::sendEvent(MacPsFocusEvent(QStringLiteral("not json")));
  // Any local process can send this event: 4 MiB of keys is refused, and the log keeps only its start.
  const std::string hostile = textOfManyKeys(4 << 20);
  event_wrapper::sendEvent(MacPsFocusEvent(QString::fromStdString(hostile)));
  QTest::qWait(100);
  EXPECT_TRUE(window.window()->windowState().testFlag(Qt::WindowMinimized));
  // The two refusals are the text that is not JSON and the 4 MiB object; `stat` 7 is logged by its
  // value, as checked at the end.
  const QStringList refused = logLines().filter(QStringLiteral("Photoshop focus event without a state"));
  ASSERT_EQ(refused.size(), 2);
  // The logged refusal gives the full length in characters but keeps the line under 400
  // characters.
  EXPECT_TRUE(refused[1].contains(QStringLiteral("(%1 characters)").arg(hostile.size()))) << refused[1].toStdString();
  EXPECT_LT(refused[1].size(), 400);
  event_wrapper::sendEvent(MacPsFocusEvent(QStringLiteral(R"({"stat": 3})")));
  ASSERT_TRUE(waitUntil([&] { return !window.window()->windowState().testFlag(Qt::WindowMinimized); }));
  EXPECT_TRUE(logged(QStringLiteral("---mac-焦点状态=7")));
}

}  // namespace
}  // namespace index_test
