/*
 * Stands up everything an art-merge window needs inside one test process and releases it
 * afterwards. SetUp starts loopback servers for the style images, usage log, plugin, hub and web
 * UI. It registers the matching clients and managers with the service factory, then writes the
 * original picture, the engine settings and config.json. openWindow builds a recording bloc on the
 * ART_MERGE route and waits until it reports connected; generate then drives one generation
 * through it. exportDir_ is only known once the PS client is registered, so launchArguments and
 * writePicture depend on SetUp having got that far.
 */
#include "tests/app/art_merge/art_merge_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/ai_engine/stable_diffusion_conn_cfg.h"
#include "app/cloud/assets_manager.h"
#include "app/global/build_config.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/jsx_client.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/window_secret.h"
#include "app/l10n/i18n.h"
#include "app/manager/ali_log.h"
#include "app/manager/art_style_manager.h"
#include "app/multi_window/hub/multi_window_service.h"
#include "app/multi_window/hub/window_controller.h"
#include "app/multi_window/hub/window_message_handler.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/platform/platform_manager.h"
#include "app/ps/ps_client.h"
#include "app/utils/toast_view.h"
#include "app/utils/uix.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"

namespace art_merge_test {
namespace {

// Every set-up task waits at most kWaitMs, so one server that never answers cannot hold the whole
// run.
template <class T>
T run(QCoro::Task<T>&& task) {
  return base::runToCompletion(std::move(task), kWaitMs);
}

// Fixed device answers handed to the usage logger below, so the app info it reports does not vary
// with the machine running the test.
class ArtMergeDevice : public DeviceInfoSource {
 public:
  OsKind os() const override { return OsKind::windows; }
  WindowsDeviceInfo windowsInfo() const override { return {10, "2009", "00330-80000-00000-AA123"}; }
  MacDeviceInfo macInfo() const override { return {}; }
};

// A solid-colour PNG, 48x48 unless a size is given; it serves as both the hosted style images and
// the pictures in the export folder.
QByteArray pngBytes(QColor colour, QSize size = {48, 48}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

void ArtMergeFixture::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  // Saved before anything changes the build config (the style-image base and release mode below),
  // so TearDown can put the whole struct back.
  savedConfig_ = BuildConfig::get();
  MainWindowFixture::SetUp();
  provider_->generating = false;
  provider_->operate = QStringLiteral("repaint");
  // The secret is placed in the environment before adoptToolWindowSecret runs further down;
  // TearDown unsets it and adopts again, leaving the next test with no secret.
  qputenv(ps_link::kWindowSecretEnvironmentVariable, ps_link::createWindowSecret().toUtf8());

  files_.start();
  // Both style images are served under kStyleBase, and the build config's styleImageBase is then
  // pointed at this host's URL for that base.
  files_.addFile(kStyleBase + QStringLiteral("/lumetra/mix_style/ink.png"), pngBytes(Qt::darkBlue));
  files_.addFile(kStyleBase + QStringLiteral("/lumetra/mix_style/two words.png"), pngBytes(Qt::darkGreen));
  BuildConfig::mutableForTests().styleImageBase = files_.url(kStyleBase);
  BuildConfig::mutableForTests().isReleaseMode = false;

  // The tool window's scope uses id 40, the same id later given to the hub client, to the
  // registered frame and to the window controller in openWindow.
  toolScope_ = std::make_unique<base::WindowScope>(40);
  ps_link::adoptToolWindowSecret();
  ps_link::RegisterPsEventClient(ps_link::NewGrpcChannel(grpc_test::kLoopback, port_));
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = dir_.filePath("Usr");
  QDir().mkpath(assets->usrPath);
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  services_factory::registerInstance<platform::PlatformManager>(
      std::make_shared<platform::PlatformManager>(OsKind::linux));
  run(l10n::I18N::LoadLangCfg());

  logService_.start();
  logService_.pointBuildConfigHere();
  // Fixed clock and device; the last argument is 24 * 3600 * 1000 = 86,400,000 ms, one day.
  auto usage = std::make_shared<AliLog>(
      std::make_shared<ArtMergeDevice>(), [] { return std::int64_t(1700000000); }, 24 * 3600 * 1000);
  run(usage->UpdateAppInfo());
  services_factory::registerInstance<AliLog>(usage);

  ASSERT_TRUE(plugin_.start());
  ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(grpc_test::kLoopback, plugin_.port()));
  // The PS client logs in with a fixed BaseInfo (version_jsx 20), polls every 20 ms and allows
  // 3000 ms per callback.
  BaseInfo login;
  login.version_jsx = 20;
  RegisterPSClient(PsLoginSource{[login] { return login; }, [] { return QString(); }},
                   PSClientTimings{.pollIntervalMs = 20, .callbackDeadlineMs = 3000});
  // Asked for pid "1000", the same pid launchArguments puts in its params, so the window and the
  // fixture use one folder.
  exportDir_ = run(services_factory::of<PSClient>().getOutputFolder(QStringLiteral("1000")));

  registerUIX();
  widgets::registerImageLoaderX();
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
  root_ = std::make_unique<QWidget>();
  root_->resize(1271, 900);
  overlay_ = installOverlay(root_.get());
  root_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));

  // The fixture acts as the hub. It listens on a local name, waits for the client's connection and
  // answers with a registered frame for window 40. Only then does the client count as registered.
  ASSERT_TRUE(hubServer_.listen(dir_.filePath("hub")));
  client_ = std::make_shared<multi_window::ToolWindowClient>(40, hubServer_.fullServerName(), QStringLiteral("t-40"));
  services_factory::registerInstance<multi_window::MultiWindowService>(client_);
  multi_window::installWindowMessageHandler();
  client_->attachWindow(root_.get());
  client_->start();
  ASSERT_TRUE(base::processEventsUntil([&] { return hubServer_.hasPendingConnections(); }, kWaitMs));
  hubSide_ = hubServer_.nextPendingConnection();
  hubSide_->write(multi_window::encodeFrame(Json{{"type", "registered"}, {"windowId", 40}}));
  ASSERT_TRUE(base::processEventsUntil([&] { return client_->isRegistered(); }, kWaitMs));

  // One model on the web UI; entry "7" points at it, and the settings file named after that id
  // gets the same host.
  ASSERT_TRUE(webui_.start());
  webui_.setModels({QStringLiteral("alpha.safetensors [aaaa1111]")});
  auto entry = ai_engine::AIEngineItemEntity::newDefEntity(
      true, QString::fromLatin1(ai_engine::AIEngineItemEntity::kEngineStableDiffusion), QStringLiteral("7"));
  entry.stableDiffusionCfg = ai_engine::StableDiffusionConnCfg::defCfg(webui_.baseUrl());
  run(ai_engine::AIEngineManager::instance().add(entry));
  ai_engine::StableDiffusionGlobalCfg cfg = ai_engine::StableDiffusionGlobalCfg::defCfg();
  cfg.stable_diffusion.host = webui_.baseUrl();
  QFile file(dir_.filePath("Usr/stable_diffusion_7.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(cfg.toJson().dump()));
  file.close();

  // The original picture named by both img and origin_file_name in launchArguments.
  writePicture(QStringLiteral("ori.png"), Qt::darkRed);
  // The selection's configuration, as the index screen leaves it in the export folder.
  QFile config(exportDir_ + QStringLiteral("config.json"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Uses the default size_ai, so tests that pass another size must write their own config.
  config.write(QByteArray::fromStdString(launchArguments()["psConfig"].dump()));
}

void ArtMergeFixture::TearDown() {
  // The tool scope is made current before the scheduler is cancelled and the client and window are
  // released. It is reset only after them, and the base TearDown runs before the saved build
  // config returns.
  toolScope_->makeCurrent();
  AIPanelManager::instance().schedulerX.cancel();
  client_.reset();
  root_.reset();
  toolScope_.reset();
  qunsetenv(ps_link::kWindowSecretEnvironmentVariable);
  ps_link::adoptToolWindowSecret();
  MainWindowFixture::TearDown();
  BuildConfig::mutableForTests() = savedConfig_;
}

// Builds an art-fusion launch: the params name files in the export folder, and psConfig puts a
// 64x64 selection at (10,10) to (74,74) in a 200x200 document. sizeAi is copied unchanged into
// size_ai.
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
  configJson["size_ai"] = sizeAi;
  configJson["pos_ui_size"] = Json::array({341, 682});
  return Json{{"img", (exportDir_ + "ori.png").toStdString()}, {"params", params.toJson()}, {"psConfig", configJson}};
}

std::unique_ptr<RecordingArtMergeBloc> ArtMergeFixture::openWindow(const Json& arguments, ::SaveTargetPicker picker) {
  router_wrapper::RouteSettings settings{QStringLiteral("ART_MERGE"), arguments};
  ai_base::BaseAITimings timings{20, 60, 10, 20};
  // A bloc with a picker gets it; without one the bloc's own constructor decides.
  auto bloc = picker ? std::make_unique<RecordingArtMergeBloc>(settings, timings, std::move(picker))
                     : std::make_unique<RecordingArtMergeBloc>(settings, timings);
  // What the view does at its first drawing.
  bloc->state()->windowController = client_->windowController(40);
  bloc->add(art_merge::ArtMergeInitEvent{});
  // EXPECT rather than ASSERT, so the bloc is still returned if it never connects and the caller's
  // checks run.
  EXPECT_TRUE(waitFor([&] { return bloc->state()->connState == ai_base::AIConnState::connected; }));
  return bloc;
}

bool ArtMergeFixture::waitFor(const std::function<bool()>& condition, int waitMs) {
  return base::processEventsUntil(condition, waitMs);
}

// True only when a request was built, the panel has left the generating state and it stopped at
// PushImage; false on a timeout or any other end state.
bool ArtMergeFixture::generate(RecordingArtMergeBloc& bloc) {
  // Against loopback stand-ins in this thread a whole generation can run within one wait's turn of the
  // event loop, so the generating state is not waited for: the request it builds marks that it ran.
  bloc.lastRequest.reset();
  bloc.onDoTaskAgain(false);
  if (!waitFor([&] { return bloc.lastRequest.has_value() && !panel().isStateGenerating(); })) return false;
  return panel().genState == EnumAIState::PushImage;
}

QStringList ArtMergeFixture::mainUsage() const {
  QStringList events;
  // Each event as "event|value", with an empty value when none was logged.
  for (const auto& log : provider_->aliLogs) events << log.event + QLatin1Char('|') + log.value.value_or(QString());
  return events;
}

QStringList ArtMergeFixture::ownUsage() const {
  QStringList events;
  // The log server's fields e and ev joined as "e|ev".
  for (const auto& event : logService_.events()) events << event.value("e") + QLatin1Char('|') + event.value("ev");
  return events;
}

QString ArtMergeFixture::toastText() const {
  ToastView* toast = overlay_->toast();
  // Empty when no toast exists or it is hidden, so a toast hidden by clearToast reads the same as
  // none.
  return toast && toast->isVisible() ? toast->text() : QString();
}

void ArtMergeFixture::clearToast() {
  if (ToastView* toast = overlay_->toast()) toast->hide();
}

QString ArtMergeFixture::writePicture(const QString& name, QColor colour, QSize size) const {
  const QString path = exportDir_ + name;
  QFile file(path);
  // An empty path means the file could not be opened; an existing file is overwritten.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
  file.write(pngBytes(colour, size));
  return path;
}

}  // namespace art_merge_test
