// One window's generation state: the slow-task timer that follows it, the tip beside the button,
// the derived sizes of the panel and the probe of Photoshop's plug-in.
#include "app/ai_engine/panel/ai_panel_manager.h"

#include <gtest/gtest.h>
#include <QTcpServer>

#include "app/event/global_events.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/jsx_client.h"
#include "app/l10n/i18n.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/log_x.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"

namespace {

const QString kSlowTip = QStringLiteral("生成时间过长，可取消后重新生成");
const QString kSpeedTip = QStringLiteral("想要更快生成速度");

class AIPanelManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogX::setPlatformOutput(false);
    log_wrapper::ConsoleStorage::shared().enabled = true;
    refreshes_ = event_wrapper::registerGlobalEvent<TimerRefresh>([this](const TimerRefresh&) { ++refreshCount_; });
  }
  void TearDown() override { refreshes_.cancel(); }

  bool logged(const QString& fragment) const {
    for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
      if (item.message.contains(fragment)) return true;
    }
    return false;
  }

  base::WindowScope scope_{0};
  event_wrapper::Subscription refreshes_;
  int refreshCount_ = 0;
};

TEST_F(AIPanelManagerTest, StartsIdleWithTheSpeedTip) {
  AIPanelManager manager;
  EXPECT_EQ(manager.genState, EnumAIState::Normal);
  EXPECT_EQ(manager.speedTip, kSpeedTip);
  EXPECT_FALSE(manager.serverTimer);
  EXPECT_FALSE(manager.aiTaskInfo());
  EXPECT_FALSE(manager.aiTaskDetail);
  EXPECT_EQ(manager.aiParams.operation, AIOperateKey::text_to_pic);
  EXPECT_EQ(manager.aiParams.promptType, PromptType::prompt);
  EXPECT_EQ(manager.aiParams.amplify, 2);
  EXPECT_FALSE(manager.aiParams.pid.isEmpty());
}

TEST_F(AIPanelManagerTest, ANewServerTaskStartsWithoutTheProgressOfTheOneBefore) {
  AIPanelManager manager;
  manager.setAiTaskInfo(ai_engine::AiTaskInfo{QStringLiteral("t1"), QStringLiteral("a.png")});
  manager.aiTaskDetail = ai_engine::AiTaskDetail{.total = 7, .progress = 100, .sort = 0, .time = 42};

  manager.setAiTaskInfo(ai_engine::AiTaskInfo{QStringLiteral("t2"), QStringLiteral("b.png")});
  ASSERT_TRUE(manager.aiTaskInfo());
  EXPECT_EQ(manager.aiTaskInfo()->task_id, QStringLiteral("t2"));
  EXPECT_FALSE(manager.aiTaskDetail);  // its total and time would go out in t2's first poll

  manager.aiTaskDetail = ai_engine::AiTaskDetail{.total = 3};
  manager.setAiTaskInfo(std::nullopt);
  EXPECT_FALSE(manager.aiTaskInfo());
  EXPECT_FALSE(manager.aiTaskDetail);
}

TEST_F(AIPanelManagerTest, TheSlowTaskTimerRunsOncePerGenerationFromTheFirstSorting) {
  AIPanelManager manager(20);
  manager.setGenState(EnumAIState::Uploading);
  EXPECT_FALSE(manager.serverTimer);

  manager.setGenState(EnumAIState::Sorting);
  QTimer* first = manager.serverTimer.get();
  ASSERT_TRUE(first);
  manager.setGenState(EnumAIState::Sorting);  // every poll with a known wait comes back here
  EXPECT_EQ(manager.serverTimer.get(), first);

  ASSERT_TRUE(base::processEventsUntil([&] { return refreshCount_ > 0; }));
  EXPECT_EQ(refreshCount_, 1);
  EXPECT_EQ(manager.speedTip, kSlowTip);

  // Progress reports bring the usual tip back but never a second count.
  manager.setGenState(EnumAIState::Generating);
  EXPECT_EQ(manager.speedTip, kSpeedTip);
  manager.setGenState(EnumAIState::Sorting);
  EXPECT_EQ(manager.serverTimer.get(), first);
  EXPECT_FALSE(first->isActive());
  EXPECT_EQ(manager.speedTip, kSpeedTip);

  manager.setGenState(EnumAIState::Normal);
  EXPECT_FALSE(manager.serverTimer);
  manager.setGenState(EnumAIState::Sorting);  // the next generation counts afresh
  ASSERT_TRUE(manager.serverTimer);
  EXPECT_TRUE(manager.serverTimer->isActive());
}

TEST_F(AIPanelManagerTest, EndingBeforeTheCountStopsItAndSetsTheIdleTip) {
  struct Case {
    AIOperateKey operation;
    QString tip;
  };
  const Case cases[] = {{AIOperateKey::repaint, kSpeedTip},
                        {AIOperateKey::non_destructive, I18N::text(LangKey::generate_long_time)}};
  for (const Case& c : cases) {
    AIPanelManager manager;
    manager.aiParams.operation = c.operation;
    manager.setGenState(EnumAIState::Sorting);
    ASSERT_TRUE(manager.serverTimer);
    EXPECT_EQ(manager.serverTimer->interval(), 60000);
    manager.speedTip = kSlowTip;  // whatever showed, the end of a generation resets it
    manager.setGenState(EnumAIState::Normal);
    EXPECT_FALSE(manager.serverTimer);
    EXPECT_EQ(manager.speedTip, c.tip);
    EXPECT_EQ(manager.genState, EnumAIState::Normal);
  }
  EXPECT_TRUE(logged(QStringLiteral("setGenState new： EnumAIState.Normal   old: EnumAIState.Sorting")));
}

TEST_F(AIPanelManagerTest, OnlyEngineWorkCountsAsGenerating) {
  const std::pair<EnumAIState, bool> cases[] = {{EnumAIState::Normal, false},    {EnumAIState::GetImage, false},
                                                {EnumAIState::PushImage, false}, {EnumAIState::Generating, true},
                                                {EnumAIState::Uploading, true},  {EnumAIState::Sorting, true}};
  AIPanelManager manager;
  for (const auto& [state, generating] : cases) {
    manager.setGenState(state);
    EXPECT_EQ(manager.isStateGenerating(), generating) << enumAIStateText(state).toStdString();
  }
}

TEST_F(AIPanelManagerTest, EachWindowHasItsOwnManager) {
  AIPanelManager& main = AIPanelManager::instance();
  EXPECT_EQ(&main, &AIPanelManager::instance());
  main.setGenState(EnumAIState::Generating);
  {
    base::WindowScope tool(30);
    EXPECT_NE(&AIPanelManager::instance(), &main);
    EXPECT_EQ(AIPanelManager::instance().genState, EnumAIState::Normal);
  }
}

TEST(AIParamsEntityTest, SizesAndSelectionFollowTheOperation) {
  struct Case {
    AIOperateKey operation;
    bool followSelection;
    int width, height;
    bool needRect;
  };
  const Case cases[] = {
      {AIOperateKey::text_to_pic, false, 1024, 640, false},   {AIOperateKey::text_to_pic, true, 300, 200, true},
      {AIOperateKey::repaint, false, 300, 200, true},         {AIOperateKey::similarity_graph, false, 300, 200, true},
      {AIOperateKey::expand_pic, false, 300, 200, false},     {AIOperateKey::expand_pic, true, 300, 200, false},
      {AIOperateKey::non_destructive, false, 300, 200, true}, {AIOperateKey::art_fusion, false, 300, 200, true},
  };
  for (const Case& c : cases) {
    AIParamsEntity params;
    params.operation = c.operation;
    params.followSelection = c.followSelection;
    params.width = 1024;
    params.height = 640;
    params.selectionSize = {300, 200};
    SCOPED_TRACE(aiOperateKeyName(c.operation).toStdString() + (c.followSelection ? " following" : ""));
    EXPECT_EQ(params.generateWidth(), c.width);
    EXPECT_EQ(params.generateHeight(), c.height);
    EXPECT_EQ(params.needRect(), c.needRect);
  }
}

quint16 unusedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

TEST_F(AIPanelManagerTest, PhotoshopCountsAsStartedWhenThePlugInTakesTheProbe) {
  fake_ps_plugin::FakeJsxPlugin plugin;
  ASSERT_TRUE(plugin.start());
  ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(QStringLiteral("127.0.0.1"), plugin.port()));
  AIPanelManager manager;

  EXPECT_TRUE(base::runToCompletion(manager.checkPSIsStarted(), 20000));
  EXPECT_EQ(plugin.scripts(), QStringList{"jsCode"});
  EXPECT_TRUE(logged(QStringLiteral("检查PS启动状态：true")));
}

TEST_F(AIPanelManagerTest, PhotoshopCountsAsClosedWhenNothingAnswersOrNoClientExists) {
  AIPanelManager manager;
  EXPECT_FALSE(base::runToCompletion(manager.checkPSIsStarted(), 20000));
  EXPECT_TRUE(logged(QStringLiteral("检查PS启动状态异常：")));

  ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(QStringLiteral("127.0.0.1"), unusedPort()));
  EXPECT_FALSE(base::runToCompletion(manager.checkPSIsStarted(), 30000));
  EXPECT_TRUE(logged(QStringLiteral("检查PS启动状态：false")));
}

}  // namespace
