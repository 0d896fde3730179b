/*
 * Builds a tool window beside the base fixture's main window and plays the hub's end of its local
 * socket. SetUp runs in order: temporary folder, base fixture, main window's pieces, the secret in
 * the environment, the tool window's services and language tables, a shown root with its overlay,
 * and last the hub connection, which needs the root. TearDown undoes this with the tool scope made
 * current first and the main scope last. hubCalls and deliver exchange frames over hubSide_, the
 * accepted socket, and reader_ keeps bytes between reads, so a frame split across reads completes
 * on a later pass.
 */
#include "tests/support/tool_window_fixture.h"

#include <QDir>
#include <QTest>

#include "app/cloud/assets_manager.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/window_secret.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/window_message_handler.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/platform/platform_manager.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"

namespace window_test {
namespace {
// A call the window makes with this method name is taken as the marker and ends a read early.
const QString kMarker = QStringLiteral("test_marker");
}

void ToolWindowFixture::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  // The Usr folder exists before the assets manager is pointed at it.
  QDir().mkpath(tempUsrPath());
  MainWindowFixture::SetUp();
  // Later steps rely on the base fixture's provider and scope, so a fatal failure there stops
  // setup.
  if (HasFatalFailure()) return;
  provider_->generating = false;
  // Runs before toolScope_ exists, while the main window's scope is still current.
  setUpMainWindow();
  if (HasFatalFailure()) return;
  // As a tool window the hub starts: it knows the main window's secret from its environment.
  qputenv(ps_link::kWindowSecretEnvironmentVariable, ps_link::createWindowSecret().toUtf8());

  toolScope_ = std::make_unique<base::WindowScope>(windowId_);
  // Reads the secret placed in the environment just above; TearDown clears the variable and adopts
  // again.
  ps_link::adoptToolWindowSecret();
  // Dials the base fixture's event server on loopback port_.
  ps_link::RegisterPsEventClient(ps_link::NewGrpcChannel(grpc_test::kLoopback, port_));
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = tempUsrPath();
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  services_factory::registerInstance<platform::PlatformManager>(
      std::make_shared<platform::PlatformManager>(platformOs()));
  base::runToCompletion(l10n::I18N::LoadLangCfg(), kWaitMs);

  registerUIX();
  // A factor of 1.0 keeps widget sizes in the same pixels as rootSize_.
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
  root_ = std::make_unique<QWidget>();
  root_->resize(rootSize_);
  overlay_ = installOverlay(root_.get());
  root_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
  // Comes last because attachWindow needs root_; virtual, so a fixture with a real hub replaces
  // it.
  connectToHub();
}

void ToolWindowFixture::connectToHub() {
  // The name lies inside the temporary folder, so each run listens on its own socket.
  ASSERT_TRUE(hubServer_.listen(dir_.filePath(QStringLiteral("hub"))));
  // Window 3 gets the client name "t-3".
  client_ = std::make_shared<multi_window::ToolWindowClient>(windowId_, hubServer_.fullServerName(),
                                                             QStringLiteral("t-%1").arg(windowId_));
  services_factory::registerInstance<multi_window::MultiWindowService>(client_);
  // What the window's view installs before its first drawing.
  multi_window::installWindowMessageHandler();
  client_->attachWindow(root_.get());
  client_->start();
  ASSERT_TRUE(waitUntil([&] { return hubServer_.hasPendingConnections(); }));
  hubSide_ = hubServer_.nextPendingConnection();
  // The client counts as registered only after this frame carrying its id arrives.
  hubSide_->write(multi_window::encodeFrame(Json{{"type", "registered"}, {"windowId", windowId_}}));
  ASSERT_TRUE(waitUntil([&] { return client_->isRegistered(); }));
}

void ToolWindowFixture::TearDown() {
  // The client and root are released while the tool scope is current.
  if (toolScope_) toolScope_->makeCurrent();
  client_.reset();
  root_.reset();
  toolScope_.reset();
  qunsetenv(ps_link::kWindowSecretEnvironmentVariable);
  ps_link::adoptToolWindowSecret();
  // mainScope_ is null when the base fixture's setup stopped early; tearDownMainWindow runs only
  // when it is set.
  if (mainScope_) {
    mainScope_->makeCurrent();
    tearDownMainWindow();
  }
  MainWindowFixture::TearDown();
}

std::vector<HubCall> ToolWindowFixture::hubCalls() {
  // A marker call follows everything sent so far on the same connection: once it has arrived, so has
  // every earlier call.
  multi_window::multiWindowService().invokeMethod(0, kMarker);
  std::vector<HubCall> calls;
  bool marked = false;
  waitUntil([&] {
    reader_.append(hubSide_->readAll());
    Json frame;
    QString error;
    // Stops at the marker: frames after it stay in reader_ for the next look.
    while (!marked && reader_.next(frame, error) == multi_window::FrameReader::Status::frame) {
      if (frame.value("type", "") != "call") continue;
      const QString method = QString::fromStdString(frame.value("method", ""));
      if (method == kMarker) {
        marked = true;
      } else {
        // A call frame without "to" is recorded with -1.
        calls.push_back({frame.value("to", -1), method, frame.value("arguments", Json())});
      }
    }
    return marked;
  });
  // After kWaitMs without the marker this records a failure and returns the calls read so far.
  EXPECT_TRUE(marked);
  return calls;
}

QStringList ToolWindowFixture::callsToMain() {
  QStringList methods;
  for (const HubCall& call : hubCalls()) {
    // Window 0 is the main window, matching deliver's default sender.
    if (call.to == 0) methods << call.method;
  }
  return methods;
}

void ToolWindowFixture::deliver(const QString& method, const Json& arguments, int from) {
  hubSide_->write(multi_window::encodeFrame(
      Json{{"type", "call"}, {"from", from}, {"method", method.toStdString()}, {"arguments", arguments}}));
  // Flushing sends the frame without waiting for the event loop to write it.
  hubSide_->flush();
}

}  // namespace window_test
