/*
 * Tests the wrapper that swaps a page for a floating ball, and the mode switch that moves the main
 * window between window, exchanging and floating modes. Each test writes the global window mode
 * directly. It then either calls sync() on the wrapper or runs FloatingModeSwitch::exchange, and
 * checks which child is visible, what is painted, which bus events arrive and which sizings are
 * requested. Resize requests are captured by recordResize rather than applied. The fixture puts
 * the global mode back to window after every test, which the first test relies on.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QTest>

#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/plateform_adapter/window_manager.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/title_bar/floating_ball_wrapper.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;

namespace {

using Resized = std::vector<FloatingModeSwitch::Sizing>;

// Stands in for the resize callback that exchange awaits. It records each requested Sizing in
// order and finishes at once, so a test can compare the whole sequence.
QCoro::Task<void> recordResize(Resized* into, FloatingModeSwitch::Sizing next) {
  into->push_back(next);
  co_return;
}

class FloatingBallTest : public widgets_test::WidgetTest {
 protected:
  // Tests assign GlobalConst::windowMode() as a global. Resetting it here keeps one test's mode
  // from leaking into the next, and ModeOrderIsPartOfTheDesign expects window at start.
  void TearDown() override {
    GlobalConst::windowMode() = WindowMode::window;
    WidgetTest::TearDown();
  }
};

}  // namespace

// Pins the numeric value of each WindowMode, so reordering the enumerators fails here.
TEST_F(FloatingBallTest, ModeOrderIsPartOfTheDesign) {
  EXPECT_EQ(static_cast<int>(WindowMode::floating), 0);
  EXPECT_EQ(static_cast<int>(WindowMode::exchanging), 1);
  EXPECT_EQ(static_cast<int>(WindowMode::window), 2);
  EXPECT_EQ(GlobalConst::windowMode(), WindowMode::window);
}

TEST_F(FloatingBallTest, ContentFollowsTheMode) {
  // The ball keeps its logical size whatever the design scale.
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(2.0);
  // In window mode the wrapped page is shown and no ball exists yet.
  auto* page = new QWidget();
  std::unique_ptr<FloatingBallWrapper> wrapper(FloatingBallWrapper::wrapPage(page));
  wrapper->resize(330, 633);
  wrapper->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(wrapper.get()));
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(wrapper->ball(), nullptr);

  // In exchanging mode neither the page nor a ball is drawn: not one rendered pixel is far from
  // transparent.
  GlobalConst::windowMode() = WindowMode::exchanging;
  wrapper->sync();
  EXPECT_FALSE(page->isVisible());
  EXPECT_EQ(wrapper->ball(), nullptr);
  EXPECT_EQ(widgets_test::inkPixels(widgets_test::render(wrapper.get()), wrapper->rect(), Qt::transparent), 0);

  GlobalConst::windowMode() = WindowMode::floating;
  wrapper->sync();
  // The wrapper is 100 x 100 and the factor is 2, yet the ball stays 70 x 70.
  wrapper->resize(100, 100);
  ASSERT_NE(wrapper->ball(), nullptr);
  EXPECT_TRUE(wrapper->ball()->isVisible());
  EXPECT_EQ(wrapper->ball()->size(), QSize(70, 70));
  // The ball's picture is the current language's image for the floating key.
  auto* image = wrapper->ball()->findChild<AssetImage*>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->assetPath(), I18N::img(LangImgKey::floating));
  EXPECT_EQ(wrapper->page(), page);

  // The wrapper keeps the same page through every mode, so returning to window shows it again.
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
  // Each read of the tap clock moves five seconds on, so the later tap is not dropped for
  // following the drag too closely.
  widget_collections::base_button_tap::setClock([&] { return now = now.addSecs(5); });
  const QPoint centre = ball->rect().center();
  QTest::mousePress(ball, Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseMove(ball, centre + QPoint(20, 0));
  QTest::mouseRelease(ball, Qt::LeftButton, Qt::NoModifier, centre + QPoint(20, 0));
  // The predicate never holds, so this just delivers queued events for 50 ms before checking that
  // the drag published nothing.
  base::processEventsUntil([] { return false; }, 50);
  EXPECT_EQ(folds, 0);

  widgets_test::tap(ball);
  EXPECT_TRUE(base::processEventsUntil([&] { return folds == 1; }));
  subscription.cancel();
}

TEST_F(FloatingBallTest, SwitchingSizesTheWindowForTheBallAndBackToTheSizeItFoldedAt) {
  using Sizing = FloatingModeSwitch::Sizing;
  // A window that start-up sized for a 2560 x 1440 screen and the designer then made larger.
  const FloatingModeSwitch::Folded folded{QSizeF(520, 950), QSizeF(467, 896)};
  // From window mode, the switch asks for a 100 x 100 floating window with the flag true and an
  // empty second size. From floating mode, it gives back the folded pair unchanged.
  EXPECT_EQ(FloatingModeSwitch::after(WindowMode::window, folded),
            (Sizing{WindowMode::floating, QSizeF(100, 100), true, QSizeF()}));
  EXPECT_EQ(FloatingModeSwitch::after(WindowMode::floating, folded),
            (Sizing{WindowMode::window, QSizeF(520, 950), false, QSizeF(467, 896)}));
  // Nothing folded here yet: the size start-up gives the main window on this screen.
  const double scale = plateform_adapter::ScreenAdapter2::instance().screenScale();
  // With nothing folded, both sizes are 350 x 672 times the screen scale; at scale 2 that is 700 x
  // 1344.
  EXPECT_EQ(FloatingModeSwitch::after(WindowMode::floating, std::nullopt),
            (Sizing{WindowMode::window, QSizeF(350, 672) * scale, false, QSizeF(350, 672) * scale}));

  QWidget window;
  window.setMinimumSize(467, 896);
  window.resize(520, 950);
  // Exchange reads the folded size and minimum from the attached window, 520 x 950 and 467 x 896,
  // matching `folded`. It is detached with nullptr at the end.
  plateform_adapter::WindowManager::instance().attach(&window);
  int exchanges = 0;
  auto subscription =
      event_wrapper::registerGlobalEvent<WindowOrFloatingExchangeEvent>([&](const auto&) { ++exchanges; });
  std::vector<WindowMode> drawn;
  Resized resized;
  auto resize = [&resized](Sizing next) { return recordResize(&resized, next); };

  // Folding runs the draw callback twice, first in exchanging mode and then in floating mode, and
  // requests exactly one resize.
  base::runToCompletion(FloatingModeSwitch::exchange([&] { drawn.push_back(GlobalConst::windowMode()); }, resize));
  EXPECT_EQ(drawn, (std::vector<WindowMode>{WindowMode::exchanging, WindowMode::floating}));
  EXPECT_EQ(resized, (Resized{{WindowMode::floating, QSizeF(100, 100), true, QSizeF()}}));
  EXPECT_EQ(FloatingModeSwitch::lastFolded(), folded);

  base::runToCompletion(FloatingModeSwitch::exchange([&] { drawn.push_back(GlobalConst::windowMode()); }, resize));
  EXPECT_EQ(GlobalConst::windowMode(), WindowMode::window);
  EXPECT_EQ(resized.back(), (Sizing{WindowMode::window, QSizeF(520, 950), false, QSizeF(467, 896)}));
  // Each exchange publishes one WindowOrFloatingExchangeEvent. Delivery may come later, so the
  // count is awaited rather than read at once.
  EXPECT_TRUE(base::processEventsUntil([&] { return exchanges == 2; }));
  subscription.cancel();
  plateform_adapter::WindowManager::instance().attach(nullptr);
}
