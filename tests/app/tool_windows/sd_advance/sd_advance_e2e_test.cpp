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
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/multi_window/multi_window_hub.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/multi_window/window_message_handler.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_driver/ui_driver_client.h"
#include "tests/e2e/tool_window_hub.h"

namespace {

using e2e::kWaitMs;

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SdAdvanceProcessTest : public e2e::ToolWindowHubTest {
 protected:
  void SetUp() override {
    e2e::ToolWindowHubTest::SetUp();
    // The window's user folder is its own for this test, and this process reads and writes the same one.
    QDir().mkpath(usrPath());
    auto assets = std::make_shared<cloud::AssetsManager>();
    assets->usrPath = usrPath();
    services_factory::registerInstance<cloud::AssetsManager>(assets);
  }
  QProcessEnvironment toolWindowEnvironment() const override { return drivenEnvironment(); }

  QByteArray toolOutput() const { return ToolWindowHubTest::toolOutput(20); }
};

TEST_F(SdAdvanceProcessTest, TheRealWindowSavesItsEditsOnCloseAndKeepsAnotherWindowsSave) {
  QSignalSpy registered(hub.get(), &multi_window::MultiWindowHub::windowRegistered);
  base::runToCompletion(
      multi_window::launchMultiWindow(multi_window::EnumWindow::AI_SD_ADVANCE, Json{{"currentOperate", "repaint"}}),
      kWaitMs);
  ASSERT_TRUE(base::processEventsUntil([&] { return registered.count() == 1; }, kWaitMs)) << toolOutput().toStdString();
  ASSERT_TRUE(
      base::processEventsUntil([&] { return mainReceived(QStringLiteral("disable_main_control"), 20); }, kWaitMs));

  ui_driver::UiDriverClient window;
  ASSERT_TRUE(window.connectTo(driverName() + QStringLiteral("-w20"), kWaitMs)) << toolOutput().toStdString();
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

  const ui_driver::Reply closed = window.click(QStringLiteral("toolWindowClose"));
  ASSERT_TRUE(closed.ok) << closed.value.toStdString();
  EXPECT_EQ(closed.value, QStringLiteral("toolWindowClose")) << "the press went to what lay over the button";
  ASSERT_TRUE(base::processEventsUntil([&] { return !hub->isShowing(20); }, kWaitMs)) << toolOutput().toStdString();

  const Json saved = Json::parse(fileBytes(settings).toStdString(), nullptr, false);
  ASSERT_TRUE(saved.is_object()) << fileBytes(settings).toStdString();
  EXPECT_EQ(saved["advanceds"]["repaint"]["sampling_step"], 77);
  EXPECT_EQ(saved["advanceds"]["repaint"]["text_strength"], 13);
  EXPECT_EQ(saved["advanceds"]["text_to_pic"]["sampling"], "Heun");
  EXPECT_EQ(saved["advanceds"]["repaint"]["model"], "Lumetra-Model");
}

}  // namespace
