#include "tests/app/sd_advance/sd_advance_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/ai_engine/stable_diffusion_conn_cfg.h"
#include "app/cloud/assets_manager.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/window_secret.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/hub/multi_window_service.h"
#include "app/multi_window/hub/window_controller.h"
#include "app/multi_window/hub/window_message_handler.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/platform/platform_manager.h"
#include "app/utils/toast_view.h"
#include "app/utils/uix.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"

namespace sd_advance_test {

namespace {
const QString kMarker = QStringLiteral("test_marker");
}

void SdAdvanceFixture::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  MainWindowFixture::SetUp();
  provider_->generating = false;
  qputenv(ps_link::kWindowSecretEnvironmentVariable, ps_link::createWindowSecret().toUtf8());

  toolScope_ = std::make_unique<base::WindowScope>(20);
  ps_link::adoptToolWindowSecret();
  ps_link::RegisterPsEventClient(ps_link::NewGrpcChannel(grpc_test::kLoopback, port_));
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = dir_.filePath("Usr");
  QDir().mkpath(assets->usrPath);
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  auto platformManager = std::make_shared<platform::PlatformManager>(OsKind::linux);
  services_factory::registerInstance<platform::PlatformManager>(platformManager);
  base::runToCompletion(l10n::I18N::LoadLangCfg(), kWaitMs);

  registerUIX();
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
  root_ = std::make_unique<QWidget>();
  root_->resize(726, 491);
  overlay_ = installOverlay(root_.get());
  root_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));

  ASSERT_TRUE(hubServer_.listen(dir_.filePath("hub")));
  client_ = std::make_shared<multi_window::ToolWindowClient>(20, hubServer_.fullServerName(), QStringLiteral("t-20"));
  services_factory::registerInstance<multi_window::MultiWindowService>(client_);
  // What the window's view installs before its first drawing.
  multi_window::installWindowMessageHandler();
  client_->attachWindow(root_.get());
  client_->start();
  ASSERT_TRUE(base::processEventsUntil([&] { return hubServer_.hasPendingConnections(); }, kWaitMs));
  hubSide_ = hubServer_.nextPendingConnection();
  hubSide_->write(multi_window::encodeFrame(Json{{"type", "registered"}, {"windowId", 20}}));
  ASSERT_TRUE(base::processEventsUntil([&] { return client_->isRegistered(); }, kWaitMs));

  ASSERT_TRUE(webui_.start());
  webui_.setModels({QStringLiteral("alpha.safetensors [aaaa1111]"), QStringLiteral("beta.safetensors [bbbb2222]")});
  entry_ = ai_engine::AIEngineItemEntity::newDefEntity(
      true, QString::fromLatin1(ai_engine::AIEngineItemEntity::kEngineStableDiffusion), QStringLiteral("7"));
  entry_.stableDiffusionCfg = ai_engine::StableDiffusionConnCfg::defCfg(webui_.baseUrl());
  base::runToCompletion(ai_engine::AIEngineManager::instance().add(entry_), kWaitMs);
  ai_engine::StableDiffusionGlobalCfg cfg = ai_engine::StableDiffusionGlobalCfg::defCfg();
  cfg.stable_diffusion.host = webui_.baseUrl();
  QFile file(settingsPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(cfg.toJson().dump()));
}

void SdAdvanceFixture::TearDown() {
  toolScope_->makeCurrent();
  client_.reset();
  root_.reset();
  toolScope_.reset();
  qunsetenv(ps_link::kWindowSecretEnvironmentVariable);
  ps_link::adoptToolWindowSecret();
  MainWindowFixture::TearDown();
}

std::unique_ptr<sd_advance::SdAdvanceBloc> SdAdvanceFixture::openWindow(const QString& operation) {
  router_wrapper::RouteSettings settings{QStringLiteral("AI_SD_ADVANCE"), nullptr};
  if (!operation.isEmpty()) settings.arguments = Json{{"currentOperate", operation.toStdString()}};
  auto bloc = std::make_unique<sd_advance::SdAdvanceBloc>(settings);
  // What the view does at its first drawing.
  bloc->state()->windowController = client_->windowController(20);
  bloc->add(sd_advance::SdAdvanceInitEvent{});
  EXPECT_TRUE(waitInited(*bloc));
  return bloc;
}

bool SdAdvanceFixture::waitInited(sd_advance::SdAdvanceBloc& bloc) {
  return base::processEventsUntil([&] { return bloc.state()->viewStat == bramble::ViewStat::INITED; }, kWaitMs);
}

void SdAdvanceFixture::settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QStringList SdAdvanceFixture::callsToMain() {
  // A marker call follows everything sent so far on the same connection: once it has arrived, so has
  // every earlier call.
  multi_window::multiWindowService().invokeMethod(0, kMarker);
  QStringList calls;
  bool marked = false;
  base::processEventsUntil(
      [&] {
        reader_.append(hubSide_->readAll());
        Json frame;
        QString error;
        while (!marked && reader_.next(frame, error) == multi_window::FrameReader::Status::frame) {
          if (frame.value("type", "") != "call" || frame.value("to", -1) != 0) continue;
          const QString method = QString::fromStdString(frame.value("method", ""));
          if (method == kMarker) {
            marked = true;
          } else {
            calls << method;
          }
        }
        return marked;
      },
      kWaitMs);
  EXPECT_TRUE(marked);
  return calls;
}

void SdAdvanceFixture::deliver(const QString& method, const Json& arguments) {
  hubSide_->write(multi_window::encodeFrame(
      Json{{"type", "call"}, {"from", 10}, {"method", method.toStdString()}, {"arguments", arguments}}));
  hubSide_->flush();
}

QString SdAdvanceFixture::settingsPath() const { return dir_.filePath("Usr/stable_diffusion_7.json"); }

Json SdAdvanceFixture::settingsFile() const {
  QFile file(settingsPath());
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(file.readAll().toStdString(), nullptr, false);
}

Json SdAdvanceFixture::advanceInFile(const QString& operation) const {
  const Json json = settingsFile();
  if (!json.is_object() || !json.contains("advanceds")) return nullptr;
  const Json& advanceds = json["advanceds"];
  return advanceds.value(operation.toStdString(), Json());
}

QString SdAdvanceFixture::toastText() const {
  ToastView* toast = overlay_->toast();
  return toast && toast->isVisible() ? toast->text() : QString();
}

void SdAdvanceFixture::clearToast() {
  if (ToastView* toast = overlay_->toast()) toast->hide();
}

}  // namespace sd_advance_test
