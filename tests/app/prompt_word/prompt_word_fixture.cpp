/*
 * Builds the test harness for the prompt-word editor window. SetUp first starts the main window's
 * gRPC event server with chosen categories and the account service serving a first word page. It
 * then creates the tool window's scope with a user folder in the temporary directory, sets the
 * platform, language and network parameters, builds a 1271 by 900 root with an overlay, and sets
 * up a local-socket hub whose end registers the tool window client. Tests open a bloc or a page,
 * drive it, and read back what left the window: hub calls, account-service requests and fields,
 * toast text and usage events. TearDown makes the tool scope current before destroying the page,
 * client and root, then removes the environment secret.
 */
#include "tests/app/prompt_word/prompt_word_fixture.h"

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/cloud/assets_manager.h"
#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/window_secret.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/hub/multi_window_service.h"
#include "app/multi_window/hub/window_message_handler.h"
#include "app/net/net_x_manager.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/platform/platform_manager.h"
#include "app/utils/toast_view.h"
#include "app/utils/uix.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"

namespace prompt_word_test {
namespace {

// A method name used only by hubCalls to mark the end of everything sent before it.
const QString kMarker = QStringLiteral("test_marker");

// The network manager's source for main-window parameters: it asks the main window over the window
// channel and returns its answer, which may be empty.
QCoro::Task<std::optional<Json>> mainParams() { co_return co_await ps_link::GrpcWindowChannel::getCommonParams(); }

}  // namespace

Json PromptWordFixture::defaultCategories() {
  return Json::array({Json{{"id", 1},
                           {"name", "A"},
                           {"sub", Json::array({Json{{"id", 11}, {"name", "a1"}}, Json{{"id", 12}, {"name", "a2"}}})}},
                      Json{{"id", 2}, {"name", "B"}, {"sub", Json::array()}},
                      Json{{"id", 3}, {"name", "C"}, {"sub", Json::array({Json{{"id", 31}, {"name", "c1"}}})}}});
}

// For example, wordPage(100, 2, 20) gives ids 100 and 101 with keys w100 and w101 and names 名100
// and 名101, under a page size of 20.
Json PromptWordFixture::wordPage(int firstId, int count, int pageSize) {
  Json list = Json::array();
  for (int id = firstId; id < firstId + count; ++id) {
    list.push_back(
        Json{{"id", id}, {"level", 0}, {"name", "名" + std::to_string(id)}, {"key", "w" + std::to_string(id)}});
  }
  return Json{{"list", list}, {"page_size", pageSize}};
}

void PromptWordFixture::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  MainWindowFixture::SetUp();
  categories_ = std::make_shared<CategoryProvider>();
  categories_->categories = defaultCategories();
  // The same provider object is installed for event data and kept in provider_, so a test that
  // edits categories_->categories changes what promptTypeList returns.
  ps_link::PsEventDataProvider::install(categories_);
  provider_ = categories_;
  // A fresh window secret is set here and taken up by adoptToolWindowSecret inside the tool scope;
  // TearDown removes it and calls that function again.
  qputenv(ps_link::kWindowSecretEnvironmentVariable, ps_link::createWindowSecret().toUtf8());
  service_.start();
  service_.pointBuildConfigHere();
  service_.setData(QString::fromLatin1(ApiPath::promptList), wordPage(100, 2, 20));

  // The tool window's scope with kWindowId 50 exists from here on, and TearDown makes it current
  // again before cleaning up.
  toolScope_ = std::make_unique<base::WindowScope>(kWindowId);
  ps_link::adoptToolWindowSecret();
  // The event client connects to the loopback address on port_.
  ps_link::RegisterPsEventClient(ps_link::NewGrpcChannel(grpc_test::kLoopback, port_));
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = dir_.filePath("Usr");
  QDir().mkpath(assets->usrPath);
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  services_factory::registerInstance<platform::PlatformManager>(
      std::make_shared<platform::PlatformManager>(OsKind::linux));
  // Each awaited setup step is bounded by kWaitMs, which is 30000 ms.
  base::runToCompletion(l10n::I18N::LoadLangCfg(), kWaitMs);
  NetXManager::current().setOs(OsKind::windows);
  base::runToCompletion(NetXManager::current().initParams(), kWaitMs);
  NetXManager::current().setMainParamsSource(&mainParams);

  registerUIX();
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
  root_ = std::make_unique<QWidget>();
  root_->resize(1271, 900);
  auto* layout = new QVBoxLayout(root_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  // Toasts appear on this overlay, and toastText and clearToast read it.
  overlay_ = installOverlay(root_.get());
  root_->show();
  // Waiting for exposure makes sure the root is really shown before the client attaches it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));

  // The hub listens on a socket name inside the temporary directory, and the client connects to
  // its full server name as tool window 50.
  ASSERT_TRUE(hubServer_.listen(dir_.filePath("hub")));
  client_ =
      std::make_shared<multi_window::ToolWindowClient>(kWindowId, hubServer_.fullServerName(), QStringLiteral("t-50"));
  services_factory::registerInstance<multi_window::MultiWindowService>(client_);
  multi_window::installWindowMessageHandler();
  client_->attachWindow(root_.get());
  client_->start();
  ASSERT_TRUE(base::processEventsUntil([&] { return hubServer_.hasPendingConnections(); }, kWaitMs));
  hubSide_ = hubServer_.nextPendingConnection();
  // The hub's registered reply marks the window as registered, and SetUp waits until the client
  // has handled it, so every test starts with a registered client.
  hubSide_->write(multi_window::encodeFrame(Json{{"type", "registered"}, {"windowId", kWindowId}}));
  ASSERT_TRUE(base::processEventsUntil([&] { return client_->isRegistered(); }, kWaitMs));
}

// The tool scope is made current first so that cleanup runs in the window's own scope. page_ is
// deleted before root_ so that the root no longer holds it as a child to delete again.
void PromptWordFixture::TearDown() {
  toolScope_->makeCurrent();
  delete page_;
  page_ = nullptr;
  client_.reset();
  root_.reset();
  toolScope_.reset();
  qunsetenv(ps_link::kWindowSecretEnvironmentVariable);
  ps_link::adoptToolWindowSecret();
  MainWindowFixture::TearDown();
}

// No view is built here, so the bloc gets the window controller by hand and its close callback
// only counts into closeCount_. It is returned once the init event has brought viewStat to INITED
// and the queue has settled.
std::unique_ptr<prompt_word::PromptWordEditBloc> PromptWordFixture::openBloc(const Json& arguments) {
  router_wrapper::RouteSettings settings{QStringLiteral("PROMPT_WORD"), arguments};
  auto bloc = std::make_unique<prompt_word::PromptWordEditBloc>(settings);
  // What the view does at its first drawing.
  bloc->state()->windowController = client_->windowController(kWindowId);
  bloc->setCloseWindow([this] { ++closeCount_; });
  bloc->add(prompt_word::PromptWordEditInitEvent{});
  // A timeout is recorded as a failure, but the bloc is still returned to the test.
  EXPECT_TRUE(waitUntil([&] { return bloc->state()->viewStat == bramble::ViewStat::INITED; }));
  settle();
  return bloc;
}

prompt_word::PromptWordEditPage* PromptWordFixture::openPage(const Json& arguments) {
  router_wrapper::RouteSettings settings{QStringLiteral("PROMPT_WORD"), arguments};
  // The page is added to root_'s layout, which draws it; page_ keeps it so TearDown can delete it.
  page_ = new prompt_word::PromptWordEditPage(client_->windowController(kWindowId), settings);
  page_->bloc()->setCloseWindow([this] { ++closeCount_; });
  root_->layout()->addWidget(page_);
  EXPECT_TRUE(waitUntil([&] { return page_->bloc()->state()->viewStat == bramble::ViewStat::INITED; }));
  settle();
  return page_;
}

bool PromptWordFixture::waitUntil(const std::function<bool()>& done, int ms) {
  return base::processEventsUntil(done, ms);
}

// Five rounds of processEvents let events posted during earlier rounds run as well, with no
// condition to wait for.
void PromptWordFixture::settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Appends what arrived on the hub's side to reader_ and reads frames until the marker call
// appears. Frames that are not calls are skipped, and each call before the marker is kept with its
// target, method and arguments. Reading stops at the marker, so any later frames stay in reader_
// for the next look.
std::vector<HubCall> PromptWordFixture::hubCalls() {
  // A marker call follows everything sent so far on the same connection.
  multi_window::multiWindowService().invokeMethod(0, kMarker);
  std::vector<HubCall> calls;
  bool marked = false;
  base::processEventsUntil(
      [&] {
        reader_.append(hubSide_->readAll());
        Json frame;
        QString error;
        while (!marked && reader_.next(frame, error) == multi_window::FrameReader::Status::frame) {
          if (frame.value("type", "") != "call") continue;
          const QString method = QString::fromStdString(frame.value("method", ""));
          if (method == kMarker) {
            marked = true;
          } else {
            // A missing to field reads as -1, and missing arguments read as null.
            calls.push_back({frame.value("to", -1), method, frame.value("arguments", Json())});
          }
        }
        return marked;
      },
      kWaitMs);
  EXPECT_TRUE(marked);
  return calls;
}

// Sends a call as if from window 0 and flushes it, so the frame leaves before the test waits for
// its effect.
void PromptWordFixture::deliver(const QString& method, const Json& arguments) {
  hubSide_->write(multi_window::encodeFrame(
      Json{{"type", "call"}, {"from", 0}, {"method", method.toStdString()}, {"arguments", arguments}}));
  hubSide_->flush();
}

int PromptWordFixture::requestCount(const char* apiPath) const {
  return static_cast<int>(service_.requestsTo(QString::fromLatin1(apiPath)).size());
}

// Gives the value of key in the last request to apiPath, or an empty string when that field is
// absent.
QString PromptWordFixture::lastField(const char* apiPath, const QString& key) const {
  for (const auto& [name, value] : service_.lastFields(QString::fromLatin1(apiPath))) {
    if (name == key) return value;
  }
  return QString();
}

// Returns empty unless a toast exists and is visible, so a hidden toast reads as none.
QString PromptWordFixture::toastText() const {
  ToastView* toast = overlay_->toast();
  return toast && toast->isVisible() ? toast->text() : QString();
}

void PromptWordFixture::clearToast() {
  if (ToastView* toast = overlay_->toast()) toast->hide();
}

// A log entry with no value appears as "event=".
QStringList PromptWordFixture::usageEvents() const {
  QStringList events;
  for (const auto& log : categories_->aliLogs) events << log.event + QLatin1Char('=') + log.value.value_or(QString());
  return events;
}

}  // namespace prompt_word_test
