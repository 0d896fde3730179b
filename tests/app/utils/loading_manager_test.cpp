#include <QTest>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/ui_services/loading_manager.h"
#include "app/widgets/ui_services/loading_view.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "tests/app/utils/overlay_fixture.h"
#include "tests/app/utils/qt_printers.h"

namespace {
class LoadingManagerTest : public OverlayFixture {
 protected:
  LoadingManager& loading() { return LoadingManager::instance(); }
  bool isLoadingOnTop() const { return qobject_cast<LoadingView*>(overlay->topDialogView()) != nullptr; }
};
}  // namespace

TEST_F(LoadingManagerTest, ShowTwiceHideOnceShowsOneOverlayThenClosesIt) {
  EXPECT_FALSE(loading().showing);
  loading().showLoading();
  loading().showLoading();
  EXPECT_TRUE(loading().showing);
  ASSERT_EQ(overlay->dialogCount(), 1);
  EXPECT_TRUE(isLoadingOnTop());
  // It fills the window over a transparent mask.
  EXPECT_EQ(overlay->topDialogView()->geometry(), QRect(0, 0, 400, 700));
  loading().hideLoading();
  EXPECT_FALSE(loading().showing);
  EXPECT_EQ(overlay->dialogCount(), 0);
}

TEST_F(LoadingManagerTest, TapOnTheMaskClosesTheOverlayAndClearsShowing) {
  loading().showLoading();
  tapAt(QPoint(200, 350));  // the middle, where the dots are: the view lets taps through to the mask
  EXPECT_EQ(overlay->dialogCount(), 0);
  EXPECT_FALSE(loading().showing);
  // Not stuck: the next request shows the overlay again.
  loading().showLoading();
  EXPECT_EQ(overlay->dialogCount(), 1);
  EXPECT_TRUE(loading().showing);
}

TEST_F(LoadingManagerTest, AnyCloseOfTheOverlayClearsShowing) {
  loading().showLoading();
  base::runToCompletion(UIX::of().closeDialog());
  EXPECT_FALSE(loading().showing);
}

TEST_F(LoadingManagerTest, HideLeavesADialogOpenedAboveTheOverlay) {
  loading().showLoading();
  const DialogId other = UIX::of().showDialog(new QWidget);
  loading().hideLoading();
  EXPECT_FALSE(loading().showing);
  EXPECT_TRUE(UIX::of().isDialogOpen(other));
  EXPECT_EQ(overlay->dialogCount(), 1);
  EXPECT_FALSE(isLoadingOnTop());
}

TEST_F(LoadingManagerTest, HideAfterTheOverlayWasTappedAwayLeavesOtherDialogs) {
  loading().showLoading();
  tapAt(QPoint(10, 10));
  const DialogId other = UIX::of().showDialog(new QWidget);
  loading().hideLoading();
  EXPECT_TRUE(UIX::of().isDialogOpen(other));
  // Without any overlay of its own, hide closes nothing either.
  loading().hideLoading();
  EXPECT_TRUE(UIX::of().isDialogOpen(other));
}

TEST_F(LoadingManagerTest, OverlayGoingAwayWithItsWindowClearsShowing) {
  loading().showLoading();
  root.reset();
  EXPECT_FALSE(loading().showing);
}

TEST(LoadingViewPaint, SixDotsInTheLoadingBlueOnATransparentBox) {
  base::WindowScope scope;
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
  LoadingView view;
  view.resize(100, 100);
  view.setPhase(0.5);  // every dot at full size
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(image.pixelColor(50, 50).alpha(), 0);  // the hexagon's centre stays empty
  int dots = 0;
  for (int i = 0; i < 6; ++i) {
    const double angle = -M_PI / 2 + i * M_PI / 3;
    const QPoint at(int(std::lround(50 + 12 * std::cos(angle))), int(std::lround(50 + 12 * std::sin(angle))));
    if (image.pixel(at) == 0xFF39B0FA) ++dots;
  }
  EXPECT_EQ(dots, 6);
  // Between cycles no dot shows.
  view.setPhase(1.0);
  image.fill(Qt::transparent);
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(50, 38).alpha(), 0);
}

TEST_F(LoadingManagerTest, DotsMoveWhileShown) {
  loading().showLoading();
  auto* view = qobject_cast<LoadingView*>(overlay->topDialogView());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isAnimating());
  const double start = view->phase();
  EXPECT_TRUE(base::processEventsUntil([&] { return view->phase() != start; }));
  loading().hideLoading();
  EXPECT_FALSE(view->isAnimating());
}
