#include "tests/app/tool_windows/art_merge/art_merge_fixture.h"

#include <QFile>

#include "app/ps/ps_client.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"

namespace art_merge_test {

void ArtMergeFixture::SetUp() {
  // This is saved before anything changes the build config, so TearDown can restore it as it was
  // before the overrides made further down.
  savedConfig_ = BuildConfig::get();
  ToolWindowFixture::SetUp();
  // Stops here after a fatal failure in the base setup, because every later step builds on it.
  if (HasFatalFailure()) return;
  provider_->operate = QStringLiteral("repaint");

  files_.start();
  files_.addFile(kStyleBase + QStringLiteral("/lumetra/mix_style/ink.png"), window_test::pngBytes(Qt::darkBlue));
  files_.addFile(kStyleBase + QStringLiteral("/lumetra/mix_style/two words.png"), window_test::pngBytes(Qt::darkGreen));
  BuildConfig::mutableForTests().styleImageBase = files_.url(kStyleBase);
  BuildConfig::mutableForTests().isReleaseMode = false;

  window_test::startUsageLog(logService_);
  ASSERT_TRUE(window_test::connectPlugin(plugin_, 3000));
  // This pid, "1000", is the same one launchArguments puts in its params. File names are appended
  // to this folder with no separator in between.
  exportDir_ = base::runToCompletion(services_factory::of<PSClient>().getOutputFolder(QStringLiteral("1000")), kWaitMs);
  widgets::registerImageLoaderX();

  ASSERT_TRUE(webui_.start());
  webui_.setModels({QStringLiteral("alpha.safetensors [aaaa1111]")});
  window_test::addWebUiEngine(tempUsrPath(), QStringLiteral("7"), webui_.baseUrl());

  writePicture(QStringLiteral("ori.png"), Qt::darkRed);
  // The selection's configuration, as the index screen leaves it in the export folder.
  QFile config(exportDir_ + QStringLiteral("config.json"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Only the "psConfig" part of the default launch arguments is written, with "size_ai" set to
  // [64, 64].
  config.write(QByteArray::fromStdString(launchArguments()["psConfig"].dump()));
}

void ArtMergeFixture::TearDown() {
  if (toolScope_) toolScope_->makeCurrent();
  AIPanelManager::instance().schedulerX.cancel();
  ToolWindowFixture::TearDown();
  // The config is restored after the base teardown, so nothing in that teardown sees the overrides
  // from SetUp.
  BuildConfig::mutableForTests() = savedConfig_;
}

Json ArtMergeFixture::launchArguments(const Json& sizeAi) const {
  Params params;
  params.pid = QStringLiteral("1000");
  params.type = AIOperateKey::art_fusion;
  params.output_folder = exportDir_;
  params.origin_file_name = QStringLiteral("ori.png");
  params.mask_file_name = QStringLiteral("mask.jpg");
  params.ai_file_name = QStringLiteral("ai.png");
  params.config_file_name = QStringLiteral("config.json");
  PSConfig config;
  config.doc_size = {200, 200};
  config.bounds = {10, 10, 74, 74};
  config.size = {64, 64};
  config.pos_lt_final = {10, 10};
  config.pos_rb_final = {74, 74};
  Json configJson = config.toJson();
  // "size_ai" is the only value the caller picks. The 64×64 selection sits at (10,10)-(74,74) in a
  // 200×200 document, since 10 + 64 = 74.
  configJson["size_ai"] = sizeAi;
  configJson["pos_ui_size"] = Json::array({341, 682});
  // "img" names the source picture that SetUp writes. exportDir_ is read here, so this call only
  // gives a full path after SetUp has filled it.
  return Json{{"img", (exportDir_ + "ori.png").toStdString()}, {"params", params.toJson()}, {"psConfig", configJson}};
}

std::unique_ptr<RecordingArtMergeBloc> ArtMergeFixture::openWindow(const Json& arguments, ::SaveTargetPicker picker) {
  router_wrapper::RouteSettings settings{QStringLiteral("ART_MERGE"), arguments};
  ai_base::BaseAITimings timings{20, 60, 10, 20};
  // With an empty picker the bloc is built through the constructor that takes no picker.
  auto bloc = picker ? std::make_unique<RecordingArtMergeBloc>(settings, timings, std::move(picker))
                     : std::make_unique<RecordingArtMergeBloc>(settings, timings);
  // What the view does at its first drawing.
  bloc->state()->windowController = client_->windowController(windowId_);
  bloc->add(art_merge::ArtMergeInitEvent{});
  // This is an EXPECT, not an ASSERT, so the bloc is returned even if the engine never reached the
  // connected state.
  EXPECT_TRUE(waitUntil([&] { return bloc->state()->connState == ai_base::AIConnState::connected; }));
  return bloc;
}

bool ArtMergeFixture::generate(RecordingArtMergeBloc& bloc) {
  // Against loopback stand-ins in this thread a whole generation can run within one wait's turn of the
  // event loop, so the generating state is not waited for: the request it builds marks that it ran.
  bloc.lastRequest.reset();
  // lastRequest is cleared first, so a value seen by the wait can only come from this run.
  bloc.onDoTaskAgain(false);
  if (!waitUntil([&] { return bloc.lastRequest.has_value() && !panel().isStateGenerating(); })) return false;
  // Success means the panel ended in PushImage. Any other state it settles in counts as no result.
  return panel().genState == EnumAIState::PushImage;
}

QStringList ArtMergeFixture::mainUsage() const { return window_test::usageAt(*provider_, QLatin1Char('|')); }

QStringList ArtMergeFixture::ownUsage() const { return window_test::usageAt(logService_); }

QString ArtMergeFixture::writePicture(const QString& name, QColor colour, QSize size) const {
  const QString path = exportDir_ + name;
  QFile file(path);
  // If the file cannot be opened for writing, an empty path is returned and nothing is written.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
  file.write(window_test::pngBytes(colour, size));
  return path;
}

}  // namespace art_merge_test
