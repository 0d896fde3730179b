// The advanced settings window as a real lumetra process: the test plays the main window (its hub
// starts the window by launchMultiWindow) and, as another window would, saves a different field of the
// same engine settings file while the real window has unsaved edits; the real window is driven through
// the preloaded UI driver.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/cloud/assets_manager.h"
#include "app/multi_window/hub/enum_window.h"
#include "app/multi_window/hub/launch_multi_window.h"
#include "app/multi_window/hub/multi_window_hub.h"
#include "app/multi_window/hub/multi_window_service.h"
#include "app/multi_window/hub/on_multi_window_event.h"
#include "app/multi_window/hub/window_message_handler.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_driver/ui_driver_client.h"

namespace {

constexpr int kWaitMs = 60000;

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SdAdvanceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The window's user folder is its own for this test; the window inherits the environment.
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    const QProcessEnvironment driver = ui_driver::driverEnvironment(dir_.filePath(QStringLiteral("driver")));
    for (const char* key : {"LUMETRA_UI_DRIVER", "LD_PRELOAD"}) {
      qputenv(key, driver.value(QString::fromLatin1(key)).toUtf8());
    }
    usr_ = dir_.filePath(QStringLiteral("data/Lumetra/lumetra/Usr"));
    QDir().mkpath(usr_);
    auto assets = std::make_shared<cloud::AssetsManager>();
    assets->usrPath = usr_;
    services_factory::registerInstance<cloud::AssetsManager>(assets);

    const QString wrapper = dir_.filePath(QStringLiteral("tool_window.sh"));
    QFile script(wrapper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nexec '%1' \"$@\" >>'%2/tool-'\"$2\"'.out' 2>&1\n")
                     .arg(QStringLiteral(LUMETRA_EXECUTABLE), dir_.path())
                     .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    multi_window::HubOptions options;
    options.serverName = dir_.filePath(QStringLiteral("hub"));
    options.executable = wrapper;
    hub_ = std::make_shared<multi_window::MultiWindowHub>(options);
    ASSERT_TRUE(hub_->listen()) << hub_->errorString().toStdString();
    services_factory::registerInstance<multi_window::MultiWindowService>(hub_);
    multi_window::installWindowMessageHandler();
    subscription_ = event_wrapper::registerGlobalEvent<multi_window::OnMultiWindowEvent>(
        [this](const multi_window::OnMultiWindowEvent& e) { received_.push_back(e); });
  }

  void TearDown() override {
    hub_->closeAllWindows();
    base::processEventsUntil([&] { return hub_->subWindowIds().isEmpty(); }, kWaitMs);
    subscription_.cancel();
    qunsetenv("LUMETRA_UI_DRIVER");
    qunsetenv("LD_PRELOAD");
    qputenv("XDG_DATA_HOME", savedDataHome_);
  }

  bool mainReceived(const QString& method, int from) const {
    for (const auto& e : received_) {
      if (e.method == method && e.fromWindowId == from) return true;
    }
    return false;
  }
  QByteArray toolOutput() const { return fileBytes(dir_.filePath(QStringLiteral("tool-20.out"))); }

  QTemporaryDir dir_;
  base::WindowScope scope_;
  QByteArray savedDataHome_;
  QString usr_;
  std::shared_ptr<multi_window::MultiWindowHub> hub_;
  std::vector<multi_window::OnMultiWindowEvent> received_;
  event_wrapper::Subscription subscription_;
};

TEST_F(SdAdvanceProcessTest, TheRealWindowSavesItsEditsOnCloseAndKeepsAnotherWindowsSave) {
  QSignalSpy registered(hub_.get(), &multi_window::MultiWindowHub::windowRegistered);
  base::runToCompletion(
      multi_window::launchMultiWindow(multi_window::EnumWindow::AI_SD_ADVANCE, Json{{"currentOperate", "repaint"}}),
      kWaitMs);
  ASSERT_TRUE(base::processEventsUntil([&] { return registered.count() == 1; }, kWaitMs)) << toolOutput().toStdString();
  ASSERT_TRUE(
      base::processEventsUntil([&] { return mainReceived(QStringLiteral("disable_main_control"), 20); }, kWaitMs));

  ui_driver::UiDriverClient window;
  ASSERT_TRUE(window.connectTo(dir_.filePath(QStringLiteral("driver-w20")), kWaitMs)) << toolOutput().toStdString();
  // Without any engine the window makes the built-in server engine current and edits its settings.
  ASSERT_TRUE(window.waitFor(QStringLiteral("samplingStepField"), kWaitMs).ok) << toolOutput().toStdString();
  EXPECT_EQ(window.read(QStringLiteral("samplingStepField")).value, "30");
  EXPECT_EQ(window.read(QStringLiteral("picDiffField")).value, "0.75");
  ASSERT_TRUE(window.type(QStringLiteral("samplingStepField"), QStringLiteral("77")).ok);
  EXPECT_EQ(window.read(QStringLiteral("samplingStepField")).value, "77");
  ASSERT_TRUE(base::processEventsUntil([&] { return mainReceived(QStringLiteral("advanced_changed"), 20); }, kWaitMs));

  // Another window saves other fields of the same engine's settings meanwhile.
  auto entry = std::make_shared<ai_engine::AIEngineItemEntity>(ai_engine::AIEngineItemEntity::newDefEntity(
      true, QString::fromLatin1(ai_engine::AIEngineItemEntity::kEngineServer),
      QString::fromLatin1(ai_engine::AIEngineItemEntity::kTrialEngineId)));
  auto other = ai_engine::AIFactory::obtainEngine(entry);
  auto cfg = base::runToCompletion(other->loadConfig(true), kWaitMs);
  cfg->advance(QStringLiteral("repaint"))->text_strength = 13;
  cfg->advance(QStringLiteral("text_to_pic"))->sampling = QStringLiteral("Heun");
  base::runToCompletion(other->flushConfig(), kWaitMs);
  const QString settings = other->_getCfgFile();
  ASSERT_TRUE(QFile::exists(settings));

  ASSERT_TRUE(window.click(QStringLiteral("toolWindowClose")).ok);
  ASSERT_TRUE(base::processEventsUntil([&] { return !hub_->isShowing(20); }, kWaitMs)) << toolOutput().toStdString();

  const Json saved = Json::parse(fileBytes(settings).toStdString(), nullptr, false);
  ASSERT_TRUE(saved.is_object()) << fileBytes(settings).toStdString();
  EXPECT_EQ(saved["advanceds"]["repaint"]["sampling_step"], 77);
  EXPECT_EQ(saved["advanceds"]["repaint"]["text_strength"], 13);
  EXPECT_EQ(saved["advanceds"]["text_to_pic"]["sampling"], "Heun");
  EXPECT_EQ(saved["advanceds"]["repaint"]["model"], "Lumetra-Model");
}

}  // namespace
