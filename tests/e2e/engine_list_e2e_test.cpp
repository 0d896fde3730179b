// The engine list window as a real lumetra process under a main window played by this test: the
// main window opens it, hears it start, and after a switch in it finds the new engine in the
// shared engine list when the window tells it to look.
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_manager.h"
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
#include "foundation/services_wrapper/services_factory.h"
#include "testing/fake_sd_webui/fake_sd_webui.h"
#include "testing/ui_driver/ui_driver_client.h"
#include "tests/e2e/lumetra_process.h"
#include "tests/e2e/tool_window_hub.h"

namespace {

using ai_engine::AIEngineItemEntity;
using e2e::kWaitMs;

bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class EngineListE2eTest : public e2e::ToolWindowHubTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webui_.start());
    e2e::ToolWindowHubTest::SetUp();
    // The tool window keeps its files where this main window keeps them: one data folder for both.
    ASSERT_TRUE(QDir().mkpath(usrPath()));
    auto assets = std::make_shared<cloud::AssetsManager>();
    assets->usrPath = usrPath();
    services_factory::registerInstance<cloud::AssetsManager>(assets);
  }
  // Only the window's own process is driven and pointed at the data folder, not the shell around it.
  QProcessEnvironment toolWindowEnvironment() const override { return drivenEnvironment(); }

  void writeEngines() {
    AIEngineItemEntity trial =
        AIEngineItemEntity::newDefEntity(true, QStringLiteral("server"), QString::fromLatin1("-9"));
    AIEngineItemEntity local = AIEngineItemEntity::newDefEntity(false, QStringLiteral("stable_diffusion"), "a");
    local.stableDiffusionCfg->host = webui_.baseUrl();
    const Json list = Json{{"list", Json::array({trial.toJson(), local.toJson()})}};
    ASSERT_TRUE(writeBytes(usrPath() + QStringLiteral("/ai_cfg.json"), QByteArray::fromStdString(list.dump())));
    ai_engine::StableDiffusionGlobalCfg cfg = ai_engine::StableDiffusionGlobalCfg::defCfg();
    cfg.stable_diffusion.host = webui_.baseUrl();
    ASSERT_TRUE(writeBytes(usrPath() + QStringLiteral("/stable_diffusion_a.json"),
                           QByteArray::fromStdString(cfg.toJson().dump())));
  }

  int receivedCount(const QString& method) const { return ToolWindowHubTest::receivedCount(method, 10); }

  fake_sd_webui::FakeSdWebUi webui_;
};

TEST_F(EngineListE2eTest, TheMainWindowOpensTheEngineListAndFollowsASwitchMadeInIt) {
  writeEngines();
  ai_engine::AIEngineManager& engines = ai_engine::AIEngineManager::instance();
  ASSERT_EQ(base::runToCompletion(engines.getCurrent())->id, QStringLiteral("-9"));

  QSignalSpy registered(hub.get(), &multi_window::MultiWindowHub::windowRegistered);
  base::runToCompletion(multi_window::launchMultiWindow(multi_window::EnumWindow::AI_ENGINE_LIST), kWaitMs);
  ASSERT_TRUE(base::processEventsUntil([&] { return registered.count() == 1; }, kWaitMs))
      << toolOutput(10).toStdString();
  EXPECT_EQ(registered.at(0).at(0).toInt(), 10);
  ASSERT_TRUE(base::processEventsUntil([&] { return receivedCount("disable_main_control") == 1; }, kWaitMs))
      << toolOutput(10).toStdString();

  ui_driver::UiDriverClient window;
  ASSERT_TRUE(window.connectTo(driverName() + QStringLiteral("-w10"), kWaitMs)) << toolOutput(10).toStdString();
  // Cards in stored order: the built-in engine, then the WebUI entry.
  ASSERT_TRUE(window.waitFor(QStringLiteral("engineListItem#1"), kWaitMs).ok) << toolOutput(10).toStdString();
  ASSERT_TRUE(window.waitFor(QStringLiteral("connState"), kWaitMs).ok) << "the current card shows its state";
  const int refreshesBefore = receivedCount("refresh_engine_connect");

  const ui_driver::Reply tapped = window.click(QStringLiteral("engineListItem#1"));
  ASSERT_TRUE(tapped.ok) << tapped.value.toStdString();
  EXPECT_EQ(tapped.value, QStringLiteral("engineListItem")) << "the press went to what lay over the card";
  // What the main window does on each "refresh_engine_connect": it reads the shared engine list again.
  // Some of them (the window's focus) may come before the switch is stored.
  std::optional<AIEngineItemEntity> current;
  int seen = refreshesBefore;
  QDeadlineTimer deadline(kWaitMs);
  while (!deadline.hasExpired() && !(current && current->id == QLatin1String("a"))) {
    if (!base::processEventsUntil([&] { return receivedCount("refresh_engine_connect") > seen; },
                                  static_cast<int>(deadline.remainingTime())))
      break;
    seen = receivedCount("refresh_engine_connect");
    current = base::runToCompletion(engines.getCurrent());
  }
  ASSERT_TRUE(current.has_value()) << toolOutput(10).toStdString();
  EXPECT_EQ(current->id, QStringLiteral("a"));
  EXPECT_EQ(current->stableDiffusionCfg->host, webui_.baseUrl());
  // The new engine was tested by its card in the window.
  ASSERT_TRUE(base::processEventsUntil(
      [&] {
        for (const auto& r : webui_.requests())
          if (r.path == QLatin1String("/sdapi/v1/sd-models")) return true;
        return false;
      },
      kWaitMs));
}

}  // namespace
