// The canvas-extension window's bloc against real peers: the WebUI stand-in takes the extension
// request, the plug-in stand-in takes the insert, files are real in the window's export folder.
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/l10n/i18n.h"
#include "app/manager/extend_image_manager.h"
#include "app/manager/global_data_manager.h"
#include "app/manager/usr_path.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/tool_windows/crop_image/crop_inputs.h"
#include "app/tool_windows/crop_image/edit_data_access.h"
#include "app/tool_windows/crop_image/editor/crop_capture.h"
#include "app/tool_windows/crop_image/editor/crop_frame_editor.h"
#include "app/tool_windows/crop_image/editor/edit_data.h"
#include "app/tool_windows/crop_image/extend_image_panel_bloc.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "tests/app/tool_windows/crop_image/crop_image_fixture.h"

namespace crop_image_test {
namespace {

using crop_image::CropImageOptions;
using l10n::I18N;

const QSize kSource(300, 200);

Json readJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Json();
  return Json::parse(file.readAll().toStdString(), nullptr, false);
}

QImage base64Image(const Json& text) {
  if (!text.is_string()) return {};
  return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(text.get<std::string>())));
}

bool isDark(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isLight(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

class CropImageBlocTest : public CropImageFixture {
 protected:
  void SetUp() override {
    CropImageFixture::SetUp();
    if (HasFatalFailure()) return;
    makeSource(kSource);
  }
};

TEST_F(CropImageBlocTest, AGenerationSendsTheCropMaskAndCanvasAndKeepsTheResult) {
  startBloc(launchArgs(kSource));
  ExtendImageManager::instance().prompt = QStringLiteral("sea,sky");
  ExtendImageManager::instance().negativePrompt = QStringLiteral("blur");
  const std::optional<crop_image::CropGeometry> geometry = crop_image::geometryOf(*state().editData);
  ASSERT_TRUE(geometry);
  const int target = crop_image::targetResolution(geometry->outSize);

  ASSERT_TRUE(generateAndWait());
  ASSERT_EQ(panel().genState, EnumAIState::PushImage);
  ASSERT_EQ(generations().size(), 1u);

  // The configuration the Photoshop script reads: the window's fields set, the script's others kept.
  const Json config = readJson(folder_ + "config.json");
  ASSERT_TRUE(config.is_object());
  EXPECT_DOUBLE_EQ(config["zoom"].get<double>(), target / geometry->outSize.width());
  const int w = config["size_ai"][0].get<int>();
  const int h = config["size_ai"][1].get<int>();
  EXPECT_EQ(w, target);
  // The extended canvas in document pixels: the launch cut is the picture's 300 x 200.
  ASSERT_EQ(config["size_expend"].size(), 2u);
  EXPECT_NEAR(config["size_expend"][0].get<double>(), geometry->cropRect.width() * 300 / geometry->imgRect.width(),
              1e-6);
  EXPECT_NEAR(config["size_expend"][1].get<double>(), geometry->cropRect.height() * 200 / geometry->imgRect.height(),
              1e-6);
  ASSERT_TRUE(config["extra_data"].is_object());
  EXPECT_EQ(config["extra_data"].size(), 3u);
  for (const char* key : {"offset", "scale", "anchor"}) EXPECT_TRUE(config["extra_data"].contains(key)) << key;
  EXPECT_EQ(config["type"], "expand_pic");

  // The files: the frame holds the whole picture, so the crop is the whole source; mask and canvas
  // are the frame at the target width, black (resp. the picture) where the picture lies.
  const QImage crop = readImage(folder_ + "extend_ori.png");
  EXPECT_EQ(crop.size(), kSource);
  QFile cropFile(folder_ + "extend_ori.png");
  ASSERT_TRUE(cropFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(cropFile.read(3).startsWith("\xFF\xD8")) << "JPEG data whatever the name says";
  const QImage mask = readImage(folder_ + "mask.jpg");
  const QImage canvas = readImage(folder_ + "extend.jpg");
  EXPECT_EQ(mask.size(), QSize(w, h));
  EXPECT_EQ(canvas.size(), QSize(w, h));
  EXPECT_TRUE(isDark(mask.pixel(w / 2, h / 2)));
  EXPECT_TRUE(isLight(mask.pixel(1, 1)));
  EXPECT_GT(qRed(canvas.pixel(w / 3, h / 2)), 180) << "the red half of the picture";
  EXPECT_GT(qBlue(canvas.pixel(2 * w / 3, h / 2)), 180) << "the blue half of the picture";

  // What the WebUI received: the window's size and prompts, no default negative prompt added, the
  // canvas and mask in the inpaint unit and the crop in the reference unit.
  const Json body = Json::parse(generations()[0].body.toStdString());
  EXPECT_EQ(body["width"], w);
  EXPECT_EQ(body["height"], h);
  EXPECT_EQ(body["prompt"], "sea,sky");
  EXPECT_EQ(body["negative_prompt"], "blur");
  const Json& units = body["alwayson_scripts"]["controlnet"]["args"];
  EXPECT_EQ(base64Image(units[0]["input_image"]).size(), QSize(w, h));
  EXPECT_EQ(base64Image(units[0]["mask"]).size(), QSize(w, h));
  EXPECT_EQ(base64Image(units[1]["input_image"]).size(), kSource);

  // Kept first in the history, shown on the history tab, and written to the history file.
  ASSERT_TRUE(state().currentChooseItem);
  EXPECT_EQ(state().currentChooseItem->pid, "1000");
  EXPECT_EQ(state().currentState, 1);
  EXPECT_TRUE(QFileInfo::exists(folder_ + "ai.png"));
  ASSERT_TRUE(waitUntil([] {
    const Json history = readJson(usrPath() + "/extends_history.json");
    return history.is_object() && history["list"].size() == 1 && history["list"][0]["pid"] == "1000";
  }));
  EXPECT_TRUE(waitUntil([&] { return mainWindowUsage().contains("generate|success msg-expand_pic"); }));
}

// A frame far narrower than its target is drawn many times enlarged: only the frame is rendered, so
// even the narrowest one the editor allows gives its mask and canvas at the target width.
TEST_F(CropImageBlocTest, ANarrowFrameIsCapturedAtItsTargetWidth) {
  for (const int framePx : {120, 10}) {
    SCOPED_TRACE(framePx);
    startBloc(launchArgs(kSource));
    // Centred on the picture, so the frame straddles the red and blue halves.
    ASSERT_TRUE(state().editData->setTargetSize(framePx, framePx));
    ASSERT_TRUE(generateAndWait());
    ASSERT_EQ(panel().genState, EnumAIState::PushImage) << logLines().join("\n").toStdString();
    // A generation after a shown result works in a folder of its own.
    const QString folder = state().params.output_folder;
    const QImage mask = readImage(folder + "mask.jpg");
    const QImage canvas = readImage(folder + "extend.jpg");
    ASSERT_EQ(mask.size(), QSize(512, 512));
    ASSERT_EQ(canvas.size(), QSize(512, 512));
    for (const QPoint p : {QPoint(2, 2), QPoint(256, 256), QPoint(509, 509), QPoint(2, 509)}) {
      EXPECT_TRUE(isDark(mask.pixel(p))) << "the frame lies inside the picture";
    }
    for (const int y : {20, 256, 490}) {
      const QRgb left = canvas.pixel(100, y);
      const QRgb right = canvas.pixel(412, y);
      EXPECT_TRUE(qRed(left) > 200 && qBlue(left) < 60) << "the red half at y " << y;
      EXPECT_TRUE(qBlue(right) > 200 && qRed(right) < 60) << "the blue half at y " << y;
    }
    closeDialogs();
    cropBloc_->close();
    cropBloc_.reset();
  }
}

// However narrow the frame the editor allows, the request is one the WebUI makes, the same either way
// round, in whole cells; both captures are exactly the size asked.
TEST_F(CropImageBlocTest, ANarrowTallOrWideFrameAsksForAPictureTheWebUIMakes) {
  struct Case {
    QSizeF frame;  // output pixels
    QSize request;
  };
  const Case cases[] = {
      {QSizeF(500, 1000), QSize(1024, 2048)}, {QSizeF(12, 957), QSize(64, 2048)},  {QSizeF(957, 12), QSize(2048, 64)},
      {QSizeF(10, 2048), QSize(64, 2048)},    {QSizeF(2048, 10), QSize(2048, 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame.width()) + "x" + std::to_string(c.frame.height()));
    startBloc(launchArgs(kSource));
    const std::size_t before = generations().size();
    ASSERT_TRUE(state().editData->setTargetSize(c.frame.width(), c.frame.height()));
    ASSERT_TRUE(generateAndWait());
    ASSERT_EQ(panel().genState, EnumAIState::PushImage) << logLines().join("\n").toStdString();
    ASSERT_EQ(generations().size(), before + 1);
    const Json body = Json::parse(generations().back().body.toStdString());
    const QSize asked(body["width"].get<int>(), body["height"].get<int>());
    EXPECT_EQ(asked, c.request);
    const QString folder = state().params.output_folder;
    EXPECT_EQ(readImage(folder + "mask.jpg").size(), asked);
    EXPECT_EQ(readImage(folder + "extend.jpg").size(), asked);
    const Json config = readJson(folder + "config.json");
    EXPECT_NEAR(config["zoom"].get<double>(), asked.width() / c.frame.width(), 1e-9);
    EXPECT_EQ(config["size_ai"], Json::array({asked.width(), asked.height()}));
    closeDialogs();
    cropBloc_->close();
    cropBloc_.reset();
  }
}

// The picture the editor shows is the cut the selection script exported, the selection with its
// padding: the crop of it is measured in its own pixels, not the selection's.
TEST_F(CropImageBlocTest, TheCropOfAPaddedSelectionIsTakenInThePicturesPixels) {
  Json args = launchArgs(kSource);
  // A 280 x 180 selection with 10 pixels of padding: the picture is the 300 x 200 cut.
  args["psConfig"]["size"] = Json::array({280, 180});
  startBloc(args);
  ASSERT_TRUE(generateAndWait());
  ASSERT_EQ(panel().genState, EnumAIState::PushImage);
  // The untouched frame holds the whole picture, so the crop is all of it.
  EXPECT_EQ(readImage(folder_ + "extend_ori.png").size(), kSource);
}

TEST_F(CropImageBlocTest, GeneratingAgainCapturesNothingAndUsesThePreviousInputs) {
  startBloc(launchArgs(kSource));
  ASSERT_TRUE(generateAndWait());
  ASSERT_EQ(panel().genState, EnumAIState::PushImage);
  const Json firstConfig = readJson(folder_ + "config.json");
  // A capture now would show another frame: moving the frame must not reach the second request.
  state().editData->cropRect = state().editData->cropRect->adjusted(-40, 0, 0, 0);

  ASSERT_TRUE(generateAndWait(true));
  ASSERT_EQ(generations().size(), 2u);
  const QString second = state().params.output_folder;
  EXPECT_NE(second, folder_);
  EXPECT_EQ(readJson(second + "config.json"), firstConfig);
  const Json a = Json::parse(generations()[0].body.toStdString());
  const Json b = Json::parse(generations()[1].body.toStdString());
  EXPECT_EQ(a["alwayson_scripts"]["controlnet"]["args"][0]["mask"],
            b["alwayson_scripts"]["controlnet"]["args"][0]["mask"]);
  EXPECT_EQ(a["width"], b["width"]);
  EXPECT_TRUE(waitUntil([] { return ExtendImageManager::instance().data.list.size() == 2; }));
}

struct BrokenInputCase {
  const char* name;
  // Ruins one input before the generation starts.
  std::function<void(CropImageFixture&, CropImageOptions&)> ruin;
  QString toast;
};

TEST_F(CropImageBlocTest, ABrokenInputEndsTheGenerationWithoutCallingTheEngine) {
  const std::vector<BrokenInputCase> cases = {
      {"capture gives nothing",
       [](CropImageFixture&, CropImageOptions& o) {
         o.capturer = [](crop_image::CaptureJob) -> QCoro::Task<std::optional<QImage>> { co_return std::nullopt; };
       },
       QStringLiteral("截图失败")},
      {"capture is an empty picture",
       [](CropImageFixture&, CropImageOptions& o) {
         o.capturer = [](crop_image::CaptureJob) -> QCoro::Task<std::optional<QImage>> { co_return QImage(); };
       },
       QStringLiteral("截图失败")},
      {"source does not decode",
       [](CropImageFixture& f, CropImageOptions&) {
         QFile file(f.folder_ + "ori.png");
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         file.write("garbage");
       },
       QString()},
  };
  for (const BrokenInputCase& c : cases) {
    SCOPED_TRACE(c.name);
    makeSource(kSource);
    QFile::remove(folder_ + "mask.jpg");
    QFile::remove(folder_ + "extend.jpg");
    QFile::remove(folder_ + "config.json");
    CropImageOptions options = fastOptions();
    c.ruin(*this, options);
    startBloc(launchArgs(kSource), options);
    ASSERT_TRUE(generateAndWait());
    EXPECT_EQ(panel().genState, EnumAIState::Normal);
    EXPECT_TRUE(generations().empty());
    EXPECT_EQ(dialogsShown(), QStringList{"AiFailDialog"});
    if (!c.toast.isEmpty()) {
      EXPECT_EQ(toastText(), c.toast);
    }
    EXPECT_FALSE(QFileInfo::exists(folder_ + "config.json")) << "no placement for a generation that did not run";
    EXPECT_TRUE(ExtendImageManager::instance().isEmpty());
    closeDialogs();
    cropBloc_->close();
    cropBloc_.reset();
  }
}

TEST_F(CropImageBlocTest, LaunchArgumentsWithoutTwoSizesGiveNoEditorAndRefuseToGenerate) {
  const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases = {
      {"no psConfig", [](Json& a) { a.erase("psConfig"); }},
      {"no params and no psConfig", [](Json& a) { a = Json::object(); }},
      {"size with one number", [](Json& a) { a["psConfig"]["size"] = Json::array({300}); }},
      {"size_ai missing", [](Json& a) { a["psConfig"].erase("size_ai"); }},
      {"size as texts",
       [](Json& a) {
         a["psConfig"]["size"] = Json::array({"300", "200"});
       }},
      {"size zero wide",
       [](Json& a) {
         a["psConfig"]["size"] = Json::array({0, 200});
       }},
      {"arguments not a map", [](Json& a) { a = "text"; }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    Json args = launchArgs(kSource);
    change(args);
    startBloc(args);
    EXPECT_FALSE(state().hasUsableConfig);
    EXPECT_FALSE(crop_image::hasFrame(*state().editData));
    ASSERT_TRUE(generateAndWait());
    EXPECT_EQ(panel().genState, EnumAIState::Normal);
    EXPECT_TRUE(generations().empty());
    EXPECT_EQ(toastText(), I18N::text(l10n::LangKey::tip_ai_create_fail));
    EXPECT_TRUE(dialogsShown().isEmpty()) << "the toast says it once";
    cropBloc_->close();
    cropBloc_.reset();
  }
}

TEST_F(CropImageBlocTest, TheEditorHasItsConfigurationBeforeAnyRedrawCanLayItOut) {
  router_wrapper::RouteSettings settings{QStringLiteral("CROP_IMG"), launchArgs(kSource)};
  cropBloc_ = std::make_unique<crop_image::CropImageBloc>(settings, fastOptions());
  std::vector<bramble::ViewStat> drawn;
  QObject::connect(cropBloc_.get(), &bramble::BlocBase::stateChanged, [&] {
    drawn.push_back(cropBloc_->state()->viewStat);
    // What the view does on a drawn INITED state: lay the editor out.
    if (cropBloc_->state()->viewStat == bramble::ViewStat::INITED) {
      crop_image::layoutEditor(*state().editData, QSizeF(800, 500));
    }
  });
  cropBloc_->add(crop_image::CropImageInitEvent{});
  // A redraw asked for while the start checks the engine.
  cropBloc_->refresh();
  ASSERT_TRUE(waitUntil([&] { return cropBloc_->state()->viewStat == bramble::ViewStat::INITED; }));
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn.front(), bramble::ViewStat::LOADING) << "the early redraw still shows the loading view";
  EXPECT_TRUE(state().editData->psConfig.isSet());
  EXPECT_TRUE(crop_image::hasFrame(*state().editData));
}

struct SaveCase {
  const char* name;
  std::function<std::optional<QString>(const QString& dir)> choose;
  QString usage;
  l10n::LangKey toast;
  bool written;
};

TEST_F(CropImageBlocTest, SavingAResultCopiesBeforeItReportsSuccess) {
  QTemporaryDir target;
  const std::vector<SaveCase> cases = {
      {"saved", [](const QString& d) { return d + "/mine.png"; }, "save_pic|success", l10n::LangKey::save_pic_succ,
       true},
      {"cancelled", [](const QString&) { return std::nullopt; }, "save_pic|fail", l10n::LangKey::save_pic_cancel,
       false},
      {"folder missing", [](const QString& d) { return d + "/no/such/folder/mine.png"; }, "save_pic|fail",
       l10n::LangKey::save_pic_fail, false},
  };
  makeSource(kSource);
  QFile::copy(folder_ + "ori.png", folder_ + "ai.png");
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    provider_->aliLogs.clear();
    const std::optional<QString> chosen = c.choose(target.path());
    QString proposed;
    CropImageOptions options = fastOptions();
    options.picker = [chosen, &proposed](QString name) -> QCoro::Task<std::optional<QString>> {
      proposed = name;
      co_return chosen;
    };
    startBloc(launchArgs(kSource), options);
    ImageListItem item{"1000", state().params, false, *state().psConfig};
    bloc().add(crop_image::DownloadPicEvent(item));
    ASSERT_TRUE(waitUntil([&] { return !mainWindowUsage().isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(mainWindowUsage(), QStringList{c.usage});
    EXPECT_EQ(toastText(), I18N::text(c.toast));
    EXPECT_TRUE(QRegularExpression("^lumetra_[0-9]+\\.png$").match(proposed).hasMatch()) << proposed.toStdString();
    if (c.written) {
      EXPECT_EQ(readImage(*chosen).size(), kSource);
    }
    cropBloc_->close();
    cropBloc_.reset();
  }
}

TEST_F(CropImageBlocTest, InsertingTheShownResultPushesItsParamsAndMinimisesNothingWithoutAWindow) {
  startBloc(launchArgs(kSource));
  ASSERT_TRUE(generateAndWait());
  ASSERT_TRUE(state().currentChooseItem);
  base::runToCompletion(bloc().insertHistoryToPS(), index_test::kWaitMs);
  EXPECT_TRUE(commandsSeen().contains("pushImage"));
  EXPECT_TRUE(waitForUsage("insert|success"))
      << usageEvents().join(" ").toStdString() << " / " << commandsSeen().join(" ").toStdString();
}

// The frame, wherever the user left it, lands in the document where it lies over the picture: the
// window writes the placement and the plug-in stand-in places with the product's own script.
TEST_F(CropImageBlocTest, InsertingAnExtensionPlacesTheFrameWhereItLiesOverThePicture) {
  startBloc(launchArgs(kSource));
  crop_image::EditData& data = *state().editData;
  data.dragAnchor = crop_image::AnchorType::right;
  data.cropDragStart = QPointF(0, 0);
  data.cropRectBeforeDrag = *data.cropRect;
  crop_image::_moveUpdate([] {}, data, crop_image::AnchorType::right, QPointF(90, 0));
  data.onCropDragEnd();
  // The launch arguments put the picture's cut at 10,20 in the document, 300 x 200.
  const QRectF img = data.imgRect.get();
  const QRectF frame = *data.cropRect;
  const double kx = 300 / img.width();
  const double ky = 200 / img.height();
  const QPoint topLeft(qRound(10 + (frame.left() - img.left()) * kx), qRound(20 + (frame.top() - img.top()) * ky));
  const QPoint bottomRight(qRound(10 + (frame.right() - img.left()) * kx),
                           qRound(20 + (frame.bottom() - img.top()) * ky));
  const QRect expected(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));

  ASSERT_TRUE(generateAndWait());
  ASSERT_TRUE(state().currentChooseItem);
  base::runToCompletion(bloc().insertHistoryToPS(), index_test::kWaitMs);
  ASSERT_TRUE(waitForUsage("insert|success")) << commandsSeen().join(" ").toStdString();
  ASSERT_FALSE(plugin_.placements().empty());
  const QRect placed = plugin_.placements().back();
  EXPECT_LE(std::abs(placed.left() - expected.left()), 1) << placed.x() << "," << placed.y();
  EXPECT_LE(std::abs(placed.top() - expected.top()), 1);
  EXPECT_LE(std::abs(placed.width() - expected.width()), 1) << placed.width() << " vs " << expected.width();
  EXPECT_LE(std::abs(placed.height() - expected.height()), 1) << placed.height() << " vs " << expected.height();
}

TEST_F(CropImageBlocTest, DeletingARecordMovesTheShownRecordOnlyWhenNeeded) {
  startBloc(launchArgs(kSource));
  ExtendImageManager& history = ExtendImageManager::instance();
  auto record = [&](const char* pid) { return ImageListItem{pid, state().params, false, *state().psConfig}; };
  for (const char* pid : {"1", "2", "3"}) base::runToCompletion(history.insertHistory(record(pid)));
  state().currentChooseItem = record("2");
  int emitted = 0;
  QObject::connect(cropBloc_.get(), &bramble::BlocBase::stateChanged, [&] { ++emitted; });

  base::runToCompletion(bloc().deleteImg(record("1")));
  QTest::qWait(50);
  EXPECT_EQ(emitted, 0) << "another record's deletion leaves the window alone";
  EXPECT_EQ(state().currentChooseItem->pid, "2");

  // A different object with the shown pid is the shown record.
  base::runToCompletion(bloc().deleteImg(record("2")));
  EXPECT_EQ(state().currentChooseItem->pid, "3");
  ASSERT_TRUE(waitUntil([&] { return emitted > 0; }));

  state().currentState = 1;
  base::runToCompletion(bloc().deleteImg(record("3")));
  EXPECT_EQ(state().currentState, 0);
  EXPECT_FALSE(state().currentChooseItem);
}

// The engine check reads the engine's settings file; a damaged one must not keep the window on its
// loading page.
TEST_F(CropImageBlocTest, AFailingEngineCheckStillOpensTheWindowAsNotConnected) {
  QFile settings(usrPath() + "/stable_diffusion_7.json");
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
  settings.write("{ not json");
  settings.close();
  startBloc(launchArgs(kSource));
  EXPECT_EQ(state().connState, ai_base::AIConnState::disconnected);
  EXPECT_TRUE(state().engineCfg) << "the default settings stand in";
  EXPECT_TRUE(crop_image::geometryOf(*state().editData)) << "the editor is laid out";
}

TEST_F(CropImageBlocTest, SmallEventsGuideTabsAndResultHover) {
  startBloc(launchArgs(kSource));
  EXPECT_EQ(state().userGuide(), 0) << "a fresh global_data.json";
  bloc().add(crop_image::ClickUserGuidEvent{});
  ASSERT_TRUE(waitUntil([&] { return state().userGuide() == 2; }));
  bloc().add(crop_image::ClickUserGuidEvent{});
  ASSERT_TRUE(waitUntil([&] { return state().userGuide() == 4; }));
  EXPECT_TRUE(waitUntil([] { return readJson(usrPath() + "/global_data.json").value("crop_user_guide", 0) == 4; }));

  bloc().add(crop_image::ChangeResultLayerOnMouseStateEvent{});
  ASSERT_TRUE(waitUntil([&] { return state().resultLayerOnMouseState == 1; }));
  bloc().add(crop_image::ChangeResultLayerOnMouseStateEvent{});
  ASSERT_TRUE(waitUntil([&] { return state().resultLayerOnMouseState == 0; }));

  // A tab change keeps the shown record while idle and drops it during a generation.
  state().currentChooseItem = ImageListItem{"9", state().params, false, *state().psConfig};
  bloc().add(crop_image::SelectTabEvent(1));
  ASSERT_TRUE(waitUntil([&] { return state().currentState == 1; }));
  EXPECT_TRUE(state().currentChooseItem);
  panel().setGenState(EnumAIState::Generating);
  bloc().add(crop_image::SelectTabEvent(0));
  ASSERT_TRUE(waitUntil([&] { return state().currentState == 0; }));
  EXPECT_FALSE(state().currentChooseItem);
  panel().setGenState(EnumAIState::Normal);
}

TEST_F(CropImageBlocTest, ThePanelTakesPromptsOnlyFromThePromptWordEditor) {
  crop_image::ExtendImagePanelBloc panelBloc(router_wrapper::RouteSettings{});
  panelBloc.add(crop_image::ExtendImagePanelInitEvent{});
  ExtendImageManager& manager = ExtendImageManager::instance();
  manager.prompt = QStringLiteral("old");
  manager.negativePrompt = QStringLiteral("older");
  const std::string answer =
      R"json({"promptArr":[{"id":1,"level":0,"name":"海","key":"sea"},{"id":2,"level":1,"name":"天","key":"(sky:1.1)"}],)json"
      R"json("negativePromptArr":[]})json";
  // 4 MiB of keys in the inner text: refused by the bounded parser, not parsed for seconds.
  std::string manyKeys = "{";
  for (int i = 0; manyKeys.size() + 16 < (4u << 20); ++i) manyKeys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  manyKeys += "}";
  struct Sender {
    int window;
    Json arguments;
    bool taken;
  };
  const std::vector<Sender> senders = {
      {0, Json(answer), false},   // the main window
      {40, Json(answer), false},  // another tool window
      {50, Json("not json"), false}, {50, Json(R"({"promptArr":[5]})"), false},
      {50, Json(manyKeys), false},   {50, Json(), false},
      {50, Json(answer), true},
  };
  for (const Sender& s : senders) {
    event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(s.window, QStringLiteral("refresh_prompt"), s.arguments));
    QTest::qWait(30);
    if (!s.taken) {
      EXPECT_EQ(manager.prompt, "old") << s.window << " " << s.arguments.dump();
      EXPECT_EQ(manager.negativePrompt, "older");
    }
  }
  EXPECT_EQ(manager.prompt, "sea,(sky:1.1)");
  EXPECT_EQ(manager.negativePrompt, "") << "an empty list empties the prompt";
  EXPECT_EQ(panelBloc.state()->promptController->text, "sea,(sky:1.1)");
  ASSERT_EQ(panelBloc.state()->promptWords.size(), 2);
  EXPECT_EQ(panelBloc.state()->promptWords[1].level, 1);

  // The box: full-width commas are stored as commas, the box keeps what was typed; the tabs swap.
  panelBloc.promptTyped(QStringLiteral("a，b"));
  EXPECT_EQ(manager.prompt, "a,b");
  EXPECT_EQ(panelBloc.state()->promptController->text, "a，b");
  panelBloc.showPrompt(true);
  EXPECT_EQ(panelBloc.state()->promptController->text, "");
  panelBloc.promptTyped(QStringLiteral("dark"));
  panelBloc.showPrompt(true);
  EXPECT_EQ(panelBloc.state()->promptController->text, "dark") << "the open tab does nothing";
  panelBloc.showPrompt(false);
  EXPECT_EQ(panelBloc.state()->promptController->text, "a,b");
  // Clearing during a generation changes nothing.
  panel().setGenState(EnumAIState::Generating);
  panelBloc.clearPrompt();
  EXPECT_EQ(manager.prompt, "a,b");
  panel().setGenState(EnumAIState::Normal);
  panelBloc.clearPrompt();
  EXPECT_EQ(manager.prompt, "");
  EXPECT_TRUE(panelBloc.state()->promptWords.isEmpty());
  panelBloc.close();
}

}  // namespace
}  // namespace crop_image_test
