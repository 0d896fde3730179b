#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include "app/ai/ai_operate_key.h"
#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/cloud/cloud_account_provider.h"
#include "app/global/build_config.h"
#include "app/multi_window/multi_window_hub.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/ui/index/index_bloc.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "testing/fake_account_service/fake_account_service.h"
#include "testing/fake_file_host/fake_file_host.h"
#include "testing/fake_log_service/fake_log_service.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"
#include "testing/fake_sd_webui/fake_sd_webui.h"
#include "testing/fake_upload/fake_upload_server.h"

namespace index_test {

// Bounds a broken run only; the tests wait for what they expect, never for a time.
inline constexpr int kWaitMs = 30000;
// The AI file the file host serves as the server engine's result.
inline const QString kServerOutput = QStringLiteral("out-1");
inline const QString kServerTask = QStringLiteral("task-1");
// Set to use a real WebUI instead of the stand-in (see README).
inline constexpr const char* kWebUiUrlVariable = "LUMETRA_TEST_WEBUI_URL";

// The login state cloud storage reads: an upload token the upload stand-in accepts and the file
// host as the download domain.
class IndexCloudAccount : public cloud::CloudAccountProvider {
 public:
  Json token = Json::object();
  Json getQiniuToken() const override { return token; }
  void setQiniuToken(const Json& value) override { token = value; }
  QString getUUID() const override { return QStringLiteral("uuid-index"); }
  Json storedLoginQiniuToken() const override { return token; }
  QCoro::Task<std::optional<Json>> fetchQiniuToken() override;
};

// Records the calls other windows made on this one (OnMultiWindowEvent on the bus).
class WindowCallRecorder {
 public:
  WindowCallRecorder();
  ~WindowCallRecorder();
  std::vector<multi_window::OnMultiWindowEvent> events() const { return events_; }
  // The first call of that method, waiting for it.
  std::optional<multi_window::OnMultiWindowEvent> waitFor(const QString& method, int waitMs = kWaitMs);

 private:
  std::vector<multi_window::OnMultiWindowEvent> events_;
  event_wrapper::Subscription subscription_;
};

// The main window as the index screen sees it, with every outside peer a real stand-in on
// loopback: the Photoshop plug-in over gRPC writing real callback files, a Stable Diffusion WebUI
// (or a real one from LUMETRA_TEST_WEBUI_URL), the account service, the upload host, the file
// host for results, the usage-log endpoint, and the window hub whose tool windows are the fake
// tool-window program. The user folder starts empty in every test.
class IndexFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The WebUI the local engine talks to: a real one when the variable is set.
  static QString externalWebUiUrl();
  bool usesStandInWebUi() const { return externalWebUiUrl().isEmpty(); }
  // Skips the current test when it needs the stand-in's fault injection or its records.
  bool skipWithoutStandIn();

  // Makes the engine entry current and writes its settings (the WebUI's address for the local one).
  void useWebUiEngine();
  void useServerEngine();
  // One Photoshop installation in the user's list, current.
  void configurePhotoshop(const QString& dir = QStringLiteral("/opt/photoshop"));

  // A bloc as the page makes it: created, then its init event; waits for the connection check.
  void startBloc(IndexTimings timings = fastTimings());
  static IndexTimings fastTimings();
  IndexBloc& bloc() { return *bloc_; }
  AIPanelManager& panel() { return AIPanelManager::instance(); }

  // Selects the operation the way the dropdown does, by its label.
  void chooseOperation(AIOperateKey key);
  // Presses generate and waits until the generation is over and the panel is idle again.
  void generate();
  bool waitIdle(int waitMs = kWaitMs);
  bool waitUntil(const std::function<bool()>& condition, int waitMs = kWaitMs);
  bool waitForState(EnumAIState state, int waitMs = kWaitMs);

  // The commands the plug-in received, by name ("probe" for the check that Photoshop answers).
  QStringList commandsSeen() const;
  // The states the panel went through since the last clear (from its own log lines).
  QStringList statesSeen() const;
  void clearLog();
  QStringList logLines() const;
  bool logged(const QString& fragment) const;
  // The dialogs open over the window, bottom first, by class name.
  QStringList dialogsShown() const;
  void closeDialogs();
  QString toastText() const;
  // The usage events that reached the log endpoint as "e|ev".
  QStringList usageEvents() const;
  bool waitForUsage(const QString& entry, int waitMs = kWaitMs);
  // The requests of an account-service API path.
  int requestCount(const char* apiPath) const;

  base::WindowScope scope_{0};
  BuildConfig savedConfig_;
  fake_account_service::FakeAccountService service_;
  std::unique_ptr<fake_upload::FakeUploadServer> upload_;
  fake_file_host::FakeFileHost files_;
  fake_log_service::FakeLogService logService_;
  fake_ps_plugin::FakeJsxPlugin plugin_;
  fake_sd_webui::FakeSdWebUi webui_;
  std::shared_ptr<IndexCloudAccount> account_;
  QTemporaryDir dir_;
  std::unique_ptr<QWidget> root_;
  OverlayHost* overlay_ = nullptr;
  std::shared_ptr<multi_window::MultiWindowHub> hub_;
  std::unique_ptr<IndexBloc> bloc_;
  int stateChanges_ = 0;
};

// The launch arguments a fake tool window was started with ("args" of its start text).
Json startArgumentsOf(const multi_window::OnMultiWindowEvent& started);

}  // namespace index_test
