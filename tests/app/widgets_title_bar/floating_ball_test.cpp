#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QTest>

#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/title_bar/floating_ball_wrapper.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;

namespace {

using Resized = std::vector<std::pair<QSizeF, bool>>;

QCoro::Task<void> recordResize(Resized* into, QSizeF size, bool frameless) {
  into->emplace_back(size, frameless);
  co_return;
}

class FloatingBallTest : public widgets_test::WidgetTest {
 protected:
  void TearDown() override {
    GlobalConst::windowMode() = WindowMode::window;
    WidgetTest::TearDown();
  }
};

}  // namespace

TEST_F(FloatingBallTest, ModeOrderIsPartOfTheDesign) {
  EXPECT_EQ(static_cast<int>(WindowMode::floating), 0);
  EXPECT_EQ(static_cast<int>(WindowMode::exchanging), 1);
  EXPECT_EQ(static_cast<int>(WindowMode::window), 2);
  EXPECT_EQ(GlobalConst::windowMode(), WindowMode::window);
}

TEST_F(FloatingBallTest, ContentFollowsTheMode) {
  // The ball keeps its logical size whatever the design scale.
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(2.0);
  auto* page = new QWidget();
  std::unique_ptr<FloatingBallWrapper> wrapper(FloatingBallWrapper::wrapPage(page));
  wrapper->resize(330, 633);
  wrapper->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(wrapper.get()));
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(wrapper->ball(), nullptr);

  GlobalConst::windowMode() = WindowMode::exchanging;
  wrapper->sync();
  EXPECT_FALSE(page->isVisible());
  EXPECT_EQ(wrapper->ball(), nullptr);
  EXPECT_EQ(widgets_test::inkPixels(widgets_test::render(wrapper.get()), wrapper->rect(), Qt::transparent), 0);

  GlobalConst::windowMode() = WindowMode::floating;
  wrapper->sync();
  wrapper->resize(100, 100);
  ASSERT_NE(wrapper->ball(), nullptr);
  EXPECT_TRUE(wrapper->ball()->isVisible());
  EXPECT_EQ(wrapper->ball()->size(), QSize(70, 70));
  auto* image = wrapper->ball()->findChild<AssetImage*>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->assetPath(), I18N::img(LangImgKey::floating));
  EXPECT_EQ(wrapper->page(), page);

  GlobalConst::windowMode() = WindowMode::window;
  wrapper->sync();
  EXPECT_TRUE(page->isVisible());
}

TEST_F(FloatingBallTest, TappingTheBallAsksForTheWindowDraggingItDoesNot) {
  int folds = 0;
  auto subscription = event_wrapper::registerGlobalEvent<ToolBarFloatingEvent>([&](const auto&) { ++folds; });
  GlobalConst::windowMode() = WindowMode::floating;
  std::unique_ptr<FloatingBallWrapper> wrapper(FloatingBallWrapper::wrapPage(new QWidget()));
  wrapper->resize(100, 100);
  wrapper->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(wrapper.get()));
  QWidget* ball = wrapper->ball();
  ASSERT_NE(ball, nullptr);

  QDateTime now = QDateTime::currentDateTime();
  widget_collections::base_button_tap::setClock([&] { return now = now.addSecs(5); });
  const QPoint centre = ball->rect().center();
  QTest::mousePress(ball, Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseMove(ball, centre + QPoint(20, 0));
  QTest::mouseRelease(ball, Qt::LeftButton, Qt::NoModifier, centre + QPoint(20, 0));
  base::processEventsUntil([] { return false; }, 50);
  EXPECT_EQ(folds, 0);

  widgets_test::tap(ball);
  EXPECT_TRUE(base::processEventsUntil([&] { return folds == 1; }));
  subscription.cancel();
}

TEST_F(FloatingBallTest, SwitchingSizesTheWindowForTheBallAndBack) {
  EXPECT_EQ(FloatingModeSwitch::after(WindowMode::window),
            (FloatingModeSwitch::Sizing{WindowMode::floating, QSizeF(100, 100), true}));
  EXPECT_EQ(FloatingModeSwitch::after(WindowMode::floating),
            (FloatingModeSwitch::Sizing{WindowMode::window, QSizeF(330, 633), false}));

  int exchanges = 0;
  auto subscription =
      event_wrapper::registerGlobalEvent<WindowOrFloatingExchangeEvent>([&](const auto&) { ++exchanges; });
  std::vector<WindowMode> drawn;
  Resized resized;
  auto resize = [&resized](QSizeF size, bool frameless) { return recordResize(&resized, size, frameless); };

  base::runToCompletion(FloatingModeSwitch::exchange([&] { drawn.push_back(GlobalConst::windowMode()); }, resize));
  EXPECT_EQ(drawn, (std::vector<WindowMode>{WindowMode::exchanging, WindowMode::floating}));
  EXPECT_EQ(resized, (Resized{{QSizeF(100, 100), true}}));

  base::runToCompletion(FloatingModeSwitch::exchange([&] { drawn.push_back(GlobalConst::windowMode()); }, resize));
  EXPECT_EQ(GlobalConst::windowMode(), WindowMode::window);
  EXPECT_EQ(resized.back(), (std::pair<QSizeF, bool>{QSizeF(330, 633), false}));
  EXPECT_TRUE(base::processEventsUntil([&] { return exchanges == 2; }));
  subscription.cancel();
}
