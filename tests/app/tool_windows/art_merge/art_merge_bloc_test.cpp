// The style-fusion window's bloc over its real peers: generations on the stand-in WebUI with its
// ControlNet units, style pictures from a file host under the style-image base, the Photoshop
// plug-in stand-in for inserts, and the main window's event server for usage events.
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTest>

#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/manager/art_style_manager.h"
#include "app/manager/usr_path.h"
#include "app/tool_windows/art_merge/art_fusion_utils.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "tests/app/tool_windows/art_merge/art_merge_fixture.h"

namespace art_merge_test {
namespace {

using art_merge::ArtFusionUtils;
using l10n::I18N;
using l10n::LangKey;

// Builds a server-side style with a fixed id of 7. The extra data defaults to an empty object,
// which carries no prompt.
PicItem serverStyle(const QString& img, std::int64_t version, Json extra = Json::object()) {
  PicItem item;
  item.img = img;
  item.res_version = version;
  item.id = 7;
  item.extra_data = std::move(extra);
  return item;
}

// Collects the keys in the order the Json iterates them, which the key-order test compares against
// a fixed list.
std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  return keys;
}

int generationRequests(const fake_sd_webui::FakeSdWebUi& webui) {
  int count = 0;
  for (const auto& r : webui.requests()) count += r.path == QLatin1String("/sdapi/v1/txt2img") ? 1 : 0;
  return count;
}

// The save dialog as the test answers it: the offered name is kept, the prepared answer given.
QCoro::Task<std::optional<QString>> pickFrom(const std::optional<QString>* answer, QString* proposed, QString name) {
  *proposed = std::move(name);
  // The answer is read through the pointer when the coroutine runs, so the test can change it
  // between save attempts.
  co_return *answer;
}

class ArtMergeBlocTest : public ArtMergeFixture {
 protected:
  void chooseStyle(const PicItem& item) {
    // A single processEvents may not deliver everything the event triggers, which is why callers
    // that need the result wait for it.
    event_wrapper::sendEvent(ChangeMoreStylePic(item));
    QCoreApplication::processEvents();
  }
  // Opens the window and picks a style. A mismatch is only an EXPECT, so the bloc is still
  // returned and can be closed.
  std::unique_ptr<RecordingArtMergeBloc> openWithStyle(const PicItem& item) {
    auto bloc = openWindow(launchArguments());
    chooseStyle(item);
    EXPECT_TRUE(waitUntil([&] { return bloc->artState().moreStyleItem->img == item.img; }));
    return bloc;
  }
};

// The build config is saved first and restored at the end, because the test points the style-image
// base at a test host.
TEST(ArtFusionUtilsTest, StylePictureAddresses) {
  BuildConfig saved = BuildConfig::get();
  BuildConfig::mutableForTests().styleImageBase = QStringLiteral("https://pics.example");
  struct Case {
    const char* name;
    QString img;
    std::int64_t version;
    bool localPick;
    QString address;
  };
  // Plain names go under /lumetra/mix_style/ with ?v=version added, and a blank is
  // percent-encoded. A full address is kept as it stands only when its scheme, host and port match
  // the style host, where case does not matter and 443 counts as the https default. Any other
  // address, drive path, parent-folder name or name with a colon gives an empty address. The
  // user's own picks pass through unchanged.
  const std::vector<Case> cases = {
      {"server name", "abc.png", 3, false, "https://pics.example/lumetra/mix_style/abc.png?v=3"},
      {"server name with a blank", "two words.png", 1, false,
       "https://pics.example/lumetra/mix_style/two%20words.png?v=1"},
      {"empty name", "", 0, false, "https://pics.example/lumetra/mix_style/?v=0"},
      {"address on the style host", "https://pics.example/lumetra/mix_style/s.png?v=2", 3, false,
       "https://pics.example/lumetra/mix_style/s.png?v=2"},
      {"address on the style host, any case", "HTTPS://PICS.example:443/a.png", 3, false,
       "HTTPS://PICS.example:443/a.png"},
      {"address on another host", "https://cdn.example/s.png", 3, false, ""},
      {"address on a host that only starts like the style host", "https://pics.example.evil/s.png", 3, false, ""},
      {"address on another port of the style host", "https://pics.example:8443/s.png", 3, false, ""},
      {"address with a user before the style host", "https://pics.example@evil.example/s.png", 3, false, ""},
      {"plain http to another host", "http://169.254.169.254/latest", 3, false, ""},
      {"server drive path", "D:\\pics\\a.png", 3, false, ""},
      {"server lower-case drive path", "d:\\pics\\a.png", 3, false, ""},
      {"server name leaving the folder", "../../secret.png", 3, false, ""},
      {"server name with a colon", "c:evil.png", 3, false, ""},
      {"own pick, drive path", "D:\\pics\\a.png", 0, true, "D:\\pics\\a.png"},
      {"own pick, unix path", "/home/u/p.png", 0, true, "/home/u/p.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ArtFusionUtils::FormateImgUrl(c.img, c.version, c.localPick), c.address);
    // The strip and the sheet must agree on a server style's address, so both build it one way.
    if (!c.localPick) EXPECT_EQ(ArtStyleManager::stylePictureUrl(c.img, c.version), c.address);
  }
  // No assertion comes before this line, so the config is always restored, even when a case fails.
  BuildConfig::mutableForTests() = saved;
}

TEST(ArtFusionUtilsTest, SuccessUsageValueNamesTheStyle) {
  struct Case {
    QString img;
    QString value;
  };
  // The usage value names the file's base name up to its first dot: "ink.png?v=3" gives "ink" and
  // "oil.v2.jpg" gives "oil". A local path is logged as custom_style, followed by a closing brace,
  // exactly as the code produces it.
  const std::vector<Case> cases = {
      {"https://pics.example/lumetra/mix_style/ink.png?v=3", "success msg-art_fusion-pid-ink"},
      {"https://pics.example/lumetra/mix_style/oil.v2.jpg", "success msg-art_fusion-pid-oil"},
      {"C:\\Users\\u\\p.png", "success msg-art_fusion-pid-custom_style}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.img.toStdString());
    EXPECT_EQ(art_merge::ArtMergeBloc::successUsageValue(c.img, "art_fusion"), c.value);
  }
}

TEST_F(ArtMergeBlocTest, TheFusionRequestCarriesTheStyleInItsKeyOrder) {
  // The style carries its own weight of 0.6, but the request sends 1.0, so the weight does not
  // come from the style's extra data.
  auto bloc = openWithStyle(serverStyle("ink.png", 3, Json{{"prompt", "ink wash"}, {"weight", 0.6}}));
  // The main window's prompt is not the fusion's: the style's own prompt replaces it.
  panel().aiParams.prompt = QStringLiteral("a cat");
  ASSERT_TRUE(generate(*bloc));
  ASSERT_TRUE(bloc->lastRequest);
  const Json& map = *bloc->lastRequest;
  // The comparison is order-sensitive: a key that is added, missing or moved fails the test.
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"img", "ai", "mask", "prompt", "negative_prompt", "upscaling_resize",
                                                   "upscaler_1", "resize_mode", "folder_id", "threshold_b", "weight",
                                                   "module", "img1", "w", "h"}));
  EXPECT_EQ(map["prompt"], "ink wash");
  // 55 fits the rule checked in the next test, threshold_b = 255 − detail, with a detail of 200.
  EXPECT_EQ(map["threshold_b"], 55);
  EXPECT_TRUE(map["threshold_b"].is_number_integer());
  EXPECT_EQ(map["weight"], 1.0);
  EXPECT_TRUE(map["weight"].is_number_float());
  EXPECT_EQ(map["module"], "canny");
  // The style picture is addressed on the file host under the style base, with the version
  // appended as ?v=3.
  EXPECT_EQ(map["img1"], files_.url(kStyleBase + "/lumetra/mix_style/ink.png").toStdString() + "?v=3");
  EXPECT_EQ(map["w"], 64);
  EXPECT_EQ(map["h"], 64);
  EXPECT_EQ(map["folder_id"], "1000");
  // The window's own operation, whatever the main window has chosen.
  EXPECT_EQ(bloc->artState().params.type, AIOperateKey::art_fusion);

  // The WebUI took both ControlNet units, the style picture fetched from the style host.
  EXPECT_EQ(generationRequests(webui_), 1);
  // The file host must actually have served the style picture, not just been named in the request.
  EXPECT_TRUE(files_.requestedPaths().contains(kStyleBase + "/lumetra/mix_style/ink.png"));
  EXPECT_TRUE(QFile::exists(bloc->artState().params.output_folder + "ai.png"));
  bloc->close();
}

TEST_F(ArtMergeBlocTest, DetailStrengthAndModelBecomeThresholdAndModule) {
  struct Case {
    int detail;
    int thresholdB;
    ArtFusionModel model;
    const char* module;
  };
  // threshold_b is 255 minus the detail: 200 gives 55, 255 gives 0, and 1 gives 254. Each model
  // maps to its own module name.
  const std::vector<Case> cases = {{200, 55, ArtFusionModel::Canny, "canny"},
                                   {255, 0, ArtFusionModel::SoftEdge, "softedge_pidinet"},
                                   {1, 254, ArtFusionModel::Depth, "depth"}};
  auto bloc = openWithStyle(serverStyle("ink.png", 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    // The strengths and model are set directly on the shared manager, bypassing the dialog, and
    // each generation reads them from there.
    ArtStyleManager::instance().threshold = c.detail;
    ArtStyleManager::instance().model = c.model;
    ArtStyleManager::instance().weight = 1.5;
    ASSERT_TRUE(generate(*bloc));
    EXPECT_EQ((*bloc->lastRequest)["threshold_b"], c.thresholdB);
    EXPECT_EQ((*bloc->lastRequest)["module"], c.module);
    EXPECT_EQ((*bloc->lastRequest)["weight"], 1.5);
    // A style without a prompt sends none.
    EXPECT_EQ((*bloc->lastRequest)["prompt"], "");
  }
  bloc->close();
}

TEST_F(ArtMergeBlocTest, TheFirstStyleOfThePanelIsUsedByItsAddressAndNamedInTheUsageEvent) {
  auto bloc = openWindow(launchArguments());
  SetInitPic first;
  first.picItem = serverStyle("ink.png", 3, Json{{"prompt", "ink wash"}});
  // The initial picture is given as its full address on the style host, and the bloc stores that
  // address as the style's img.
  first.url = ArtStyleManager::stylePictureUrl(first.picItem);
  event_wrapper::sendEvent(first);
  ASSERT_TRUE(waitUntil([&] { return bloc->artState().moreStyleItem->img == first.url; }));
  ASSERT_TRUE(generate(*bloc));
  // The address passes through unchanged, which is consistent with the rule that an address
  // already on the style host is kept as it is.
  EXPECT_EQ((*bloc->lastRequest)["img1"], first.url.toStdString());
  // Only the picture was taken over: the initial item's empty extra data gives no prompt.
  EXPECT_EQ((*bloc->lastRequest)["prompt"], "");
  // Even from a full address, the usage event names the style by its file's base name.
  ASSERT_TRUE(waitUntil([&] { return mainUsage().contains("generate|success msg-art_fusion-pid-ink"); }))
      << mainUsage().join(", ").toStdString();
  // The result is a fusion record, first in the file.
  ASSERT_TRUE(waitUntil([&] { return !ArtStyleManager::instance().getHistoryList().isEmpty(); }));
  // The newest record is at the front of the history and carries this generation's pid.
  EXPECT_EQ(ArtStyleManager::instance().getHistoryList().front().pid, bloc->artState().params.pid);
  bloc->close();
}

// A locally picked picture is sent by its disk path, and its usage value is the custom one.
TEST_F(ArtMergeBlocTest, TheUsersOwnPictureIsReadFromDiskAndLoggedAsCustom) {
  PicItem own;
  own.img = writePicture("own style.png", Qt::yellow);
  own.res_version = 0;
  own.id = 0;
  own.isLocalPick = true;
  auto bloc = openWithStyle(own);
  ASSERT_TRUE(generate(*bloc));
  EXPECT_EQ((*bloc->lastRequest)["img1"], own.img->toStdString());
  EXPECT_TRUE(waitUntil([&] { return mainUsage().contains("generate|success msg-art_fusion-pid-custom_style}"); }))
      << mainUsage().join(", ").toStdString();
  bloc->close();
}

// Each refused name gets a fresh window. The refusal must show the failure toast, leave the
// generation state Normal, and send neither a txt2img call nor a file fetch.
TEST_F(ArtMergeBlocTest, AStyleThatIsNoPlainNameIsRefusedBeforeAnyRequest) {
  // An empty name is no style at all: the panel's first style did not load, or was refused itself.
  for (const QString& name : {QStringLiteral("D:\\pics\\a.png"), QStringLiteral("../ori.png"), QString()}) {
    SCOPED_TRACE(name.toStdString());
    clearToast();
    auto bloc = openWithStyle(serverStyle(name, 1));
    // The file host's request count is taken after opening, so only fetches caused by the
    // generation attempt would raise it.
    const int filesBefore = files_.requests().size();
    bloc->onDoTaskAgain(false);
    ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), I18N::text(LangKey::tip_ai_create_fail));
    EXPECT_EQ(panel().genState, EnumAIState::Normal);
    EXPECT_EQ(generationRequests(webui_), 0);
    EXPECT_EQ(files_.requests().size(), filesBefore);
    EXPECT_FALSE(bloc->artState().result);
    bloc->close();
  }
}

TEST_F(ArtMergeBlocTest, ASelectionWithoutATwoNumberSizeOpensButIsNotGenerated) {
  // Only a size that is an array of exactly two numbers allows a generation. Each of these shapes
  // must still let the window reach INITED.
  const std::vector<std::pair<const char*, Json>> cases = {
      {"no size", Json::array()},
      {"one number", Json::array({512})},
      {"texts", Json::array({"a", "b"})},
      {"three numbers", Json::array({1, 2, 3})},
  };
  for (const auto& [name, size] : cases) {
    SCOPED_TRACE(name);
    clearToast();
    auto bloc = openWindow(launchArguments(size));
    EXPECT_EQ(bloc->state()->viewStat, bramble::ViewStat::INITED);
    chooseStyle(serverStyle("ink.png", 3));
    bloc->onDoTaskAgain(false);
    ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), I18N::text(LangKey::tip_ai_create_fail));
    EXPECT_EQ(panel().genState, EnumAIState::Normal);
    EXPECT_EQ(generationRequests(webui_), 0);
    bloc->close();
  }
  // No launch arguments at all: the window still starts, and refuses in the same way.
  auto bare = openWindow(Json());
  EXPECT_EQ(bare->state()->viewStat, bramble::ViewStat::INITED);
  clearToast();
  bare->onDoTaskAgain(false);
  ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(generationRequests(webui_), 0);
  bare->close();
}

// The plug-in's answer code decides the outcome. Code 0 logs a failure with its message and leaves
// the window as it is, while code 1 logs success and minimizes the window.
TEST_F(ArtMergeBlocTest, InsertOutcomes) {
  auto bloc = openWithStyle(serverStyle("ink.png", 3));
  ASSERT_TRUE(generate(*bloc));
  // The params are copied once, so both insert attempts send the same generation.
  const Params params = bloc->artState().params;

  plugin_.setAnswerCode(0, QStringLiteral("no document"));
  base::runToCompletion(bloc->onDoInsertPsEvents(params), kWaitMs);
  ASSERT_TRUE(waitUntil([&] { return ownUsage().contains("insert|fail-msg-no document"); }))
      << ownUsage().join(", ").toStdString();
  EXPECT_FALSE(root_->isMinimized());

  plugin_.setAnswerCode(1);
  base::runToCompletion(bloc->onDoInsertPsEvents(params), kWaitMs);
  ASSERT_TRUE(waitUntil([&] { return ownUsage().contains("insert|success"); })) << ownUsage().join(", ").toStdString();
  EXPECT_TRUE(waitUntil([&] { return root_->isMinimized(); }));
  // Neither outcome went to the main window's log.
  for (const QString& event : mainUsage()) EXPECT_FALSE(event.startsWith("insert|"));
  bloc->close();
}

TEST_F(ArtMergeBlocTest, SavingCopiesFirstAndTellsTheOutcome) {
  std::optional<QString> answer;
  QString proposed;
  // The save-dialog hook captures the name the bloc proposes and returns whatever answer the test
  // prepared.
  auto bloc =
      openWindow(launchArguments(), [&](QString name) { return pickFrom(&answer, &proposed, std::move(name)); });
  ImageListItem item;
  item.pid = "1000";
  item.params = bloc->artState().params;
  writePicture("ai.png", Qt::cyan);

  // Cancelled: nothing copied.
  answer = std::nullopt;
  bloc->add(art_merge::DownloadFusionPicEvent(item));
  ASSERT_TRUE(waitUntil([&] { return mainUsage().contains("save_pic|fail"); }));
  EXPECT_EQ(toastText(), I18N::text(LangKey::save_pic_cancel));
  // The proposed file name starts with "lumetra_" and ends in ".png".
  EXPECT_TRUE(proposed.startsWith("lumetra_") && proposed.endsWith(".png")) << proposed.toStdString();

  // A folder that does not exist: the copy fails, and success is never claimed.
  provider_->aliLogs.clear();
  clearToast();
  answer = dir_.filePath("missing/out.png");
  bloc->add(art_merge::DownloadFusionPicEvent(item));
  ASSERT_TRUE(waitUntil([&] { return mainUsage().contains("save_pic|fail"); }));
  EXPECT_EQ(toastText(), I18N::text(LangKey::save_pic_fail));
  // A failed copy must never be followed by a success event.
  EXPECT_FALSE(mainUsage().contains("save_pic|success"));

  // Chosen: the copy is there before the success is told.
  provider_->aliLogs.clear();
  answer = dir_.filePath("saved.png");
  bloc->add(art_merge::DownloadFusionPicEvent(item));
  ASSERT_TRUE(waitUntil([&] { return mainUsage().contains("save_pic|success"); }));
  QFile saved(*answer);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  QFile source(item.aiImg());
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  // The saved file must match the source picture byte for byte.
  EXPECT_EQ(saved.readAll(), source.readAll());
  EXPECT_EQ(toastText(), I18N::text(LangKey::save_pic_succ));
  bloc->close();
}

// The window's state starts from the launch arguments, flips with each toggle event, and follows
// the panel's tab and history events.
TEST_F(ArtMergeBlocTest, WindowStateFollowsTheToggleEventsAndThePanelsEvents) {
  auto bloc = openWindow(launchArguments());
  const auto& s = bloc->artState();
  EXPECT_EQ(s.viewStat, bramble::ViewStat::INITED);
  EXPECT_FALSE(s.isDragResizeEnabled);
  EXPECT_EQ(s.oriImg, exportDir_ + "ori.png");
  EXPECT_EQ(s.params.pid, "1000");

  // Pointer in, pointer out: each toggle is back where it began.
  bloc->add(art_merge::ChangeCompareStateEvent{});
  ASSERT_TRUE(waitUntil([&] { return bloc->artState().compareState == 1; }));
  bloc->add(art_merge::ChangeCompareStateEvent{});
  ASSERT_TRUE(waitUntil([&] { return bloc->artState().compareState == 0; }));
  bloc->add(art_merge::ChangeOnMouseStateEvent{});
  bloc->add(art_merge::ChangeResultLayerOnMouseStateEvent{});
  ASSERT_TRUE(
      waitUntil([&] { return bloc->artState().onMouseState == 1 && bloc->artState().resultLayerOnMouseState == 1; }));

  ImageListItem record;
  record.pid = "777";
  ChangeIndexCurrentTabState tab;
  tab.index = 1;
  event_wrapper::sendEvent(tab);
  event_wrapper::sendEvent(ChangeHistoryCurrentImgItem(record));
  ASSERT_TRUE(waitUntil([&] { return ArtStyleManager::instance().currentHistoryItem.has_value(); }));
  EXPECT_EQ(ArtStyleManager::instance().currentTab, 1);
  // The current pid is set by hand so the test can check that a generation clears it.
  ArtStyleManager::instance().currentPid = "777";

  // A generation lets the chosen record go, so the pane follows the generation.
  chooseStyle(serverStyle("ink.png", 3));
  ASSERT_TRUE(generate(*bloc));
  EXPECT_FALSE(ArtStyleManager::instance().currentHistoryItem);
  EXPECT_TRUE(ArtStyleManager::instance().currentPid.isEmpty());
  EXPECT_TRUE(bloc->artState().result);
  bloc->close();
}

// The history holds at most 50 records, with the newest at the front.
TEST_F(ArtMergeBlocTest, TheFiftyFirstFusionDropsTheOldestRecord) {
  ArtStyleManager& manager = ArtStyleManager::instance();
  // The prefilled pids run from 0 to 49. After the generation, the back reads "1", which shows
  // that "0", the oldest, was dropped to keep 50.
  for (int i = 0; i < 50; ++i) {
    ImageListItem old;
    old.pid = QString::number(i);
    base::runToCompletion(manager.insertHistory(old), kWaitMs);
  }
  ASSERT_EQ(manager.getHistoryList().size(), 50);
  auto bloc = openWithStyle(serverStyle("ink.png", 3));
  ASSERT_TRUE(generate(*bloc));
  ASSERT_TRUE(waitUntil([&] { return manager.getHistoryList().front().pid == "1000"; }));
  const QList<ImageListItem> list = manager.getHistoryList();
  EXPECT_EQ(list.size(), 50);
  EXPECT_EQ(list.back().pid, "1");
  bloc->close();
}

// A record the file cannot take (another window holds its lock past the wait) stays in this
// window's list, and the designer hears it was not saved.
TEST_F(ArtMergeBlocTest, AFusionRecordThatCannotBeWrittenStaysListedAndIsReported) {
  ArtStyleManager& manager = ArtStyleManager::instance();
  // Removing the file first leaves "old" as the only stored record.
  QFile::remove(usrPath() + QStringLiteral("/mix_history.json"));
  ImageListItem old;
  old.pid = QStringLiteral("old");
  ASSERT_TRUE(base::runToCompletion(manager.insertHistory(old), kWaitMs));
  // A short lock timeout makes the write give up quickly while the other lock is held.
  manager.setLockTimeoutMs(50);
  QLockFile otherWindow(usrPath() + QStringLiteral("/mix_history.json.lock"));
  // A zero wait takes the lock at once, or fails the test here.
  ASSERT_TRUE(otherWindow.tryLock(0));
  auto bloc = openWithStyle(serverStyle("ink.png", 3));
  ASSERT_TRUE(generate(*bloc));
  ASSERT_TRUE(waitUntil([&] { return bloc->toasts.contains(I18N::text(LangKey::fusion_record_not_saved)); }))
      << bloc->toasts.join(QLatin1Char('|')).toStdString();
  // The list is read from the file again at each redraw.
  QList<ImageListItem> list = manager.getHistoryList();
  // Both records are listed, even though only "old" made it into the file.
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.front().pid, "1000");
  EXPECT_EQ(list.back().pid, "old");

  // Deleting it takes it out of the list; the file kept only what it held.
  otherWindow.unlock();
  // With the lock released, deleting the unsaved record succeeds and leaves only the stored one.
  EXPECT_TRUE(base::runToCompletion(manager.deleteHistoryItem(list.front()), kWaitMs));
  list = manager.getHistoryList();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list.front().pid, "old");
  bloc->close();
}

}  // namespace
}  // namespace art_merge_test
