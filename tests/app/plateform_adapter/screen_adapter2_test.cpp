#include <gtest/gtest.h>

#include "app/plateform_adapter/screen_adapter2.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

using plateform_adapter::ScreenAdapter2;

namespace {
class FakeScreen : public plateform_adapter::ScreenInfo {
 public:
  FakeScreen(std::optional<QSizeF> size, double ratio = 1.0) : size_(size), ratio_(ratio) {}
  std::optional<QSizeF> primaryDisplaySize() const override { return size_; }
  double devicePixelRatio() const override { return ratio_; }
  std::optional<QSizeF> size_;
  double ratio_;
};

class ScreenAdapterTest : public ::testing::Test {
 protected:
  base::WindowScope scope;
  ScreenAdapter2& adapter = ScreenAdapter2::instance();
  void useDisplay(std::optional<QSizeF> size, double ratio = 1.0) {
    adapter.setScreenInfo(std::make_shared<FakeScreen>(size, ratio));
  }
};
}  // namespace

TEST(ScreenScale, FollowsTheRuleForEachDisplayShape) {
  struct Case {
    QSizeF display;
    QSizeF window;
    double scale;
  } cases[] = {
      {{1920, 1056}, {350, 672}, 1.0},
      {{2560, 1440}, {350, 672}, (2560.0 / 1920 + 1440.0 / 1056) / 2},
      {{1366, 1056}, {350, 672}, 1366.0 / 1920},
      {{1920, 1200}, {350, 672}, 1200.0 / 1056},                  // only the height differs, the width has room
      {{1920, 900}, {350, 672}, 900.0 / 1056},                    // smaller height: that ratio
      {{2400, 1056}, {580.8, 800}, 1056.0 / (800 * 1.25 + 200)},  // wider, but the height is short
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ScreenAdapter2::scaleFor(c.display, c.window, 1920, 1056), c.scale, 1e-9)
        << c.display.width() << "x" << c.display.height();
}

TEST_F(ScreenAdapterTest, MainWindowOnTheDesignScreen) {
  useDisplay(QSizeF(1920, 1056));
  adapter.setUiFactor(0.7);
  base::runToCompletion(adapter.initialize(QSizeF(350, 672)));
  EXPECT_DOUBLE_EQ(adapter.screenScale(), 1.0);
  const QSizeF size = base::runToCompletion(adapter.calScaledWindowSize(QSizeF(350, 672), false));
  EXPECT_EQ(size, QSizeF(350, 672));
  EXPECT_NEAR(size.width() * 1.2, 420, 1e-9);
  EXPECT_NEAR(size.height() * 1.2, 806.4, 1e-9);
  EXPECT_NEAR(sd(16), 11.2, 1e-9);
}

TEST_F(ScreenAdapterTest, ToolWindowSizeIsInLogicalPixelsWhateverThePixelRatio) {
  useDisplay(QSizeF(1920, 1056), 1.0);
  const QSizeF engineList = base::runToCompletion(adapter.calScaledWindowSize(QSizeF(726 * 0.8, 491 * 0.8), true));
  EXPECT_NEAR(engineList.width(), 580.8, 1e-9);
  EXPECT_NEAR(engineList.height(), 392.8, 1e-9);
  EXPECT_NEAR(engineList.width() * 1.2, 696.96, 1e-9);
  EXPECT_NEAR(engineList.height() * 1.2, 471.36, 1e-9);
  // Qt geometry is already in device-independent pixels: a 200 % screen draws the same logical size
  // with twice the pixels, so the ratio must not enlarge the window again.
  for (double ratio : {1.5, 2.0}) {
    useDisplay(QSizeF(1920, 1056), ratio);
    EXPECT_EQ(base::runToCompletion(adapter.calScaledWindowSize(QSizeF(100, 50), true)), QSizeF(100, 50)) << ratio;
  }
  useDisplay(QSizeF(2560, 1440), 2.0);
  EXPECT_EQ(base::runToCompletion(adapter.calScaledWindowSize(QSizeF(100, 50), true)),
            base::runToCompletion(adapter.calScaledWindowSize(QSizeF(100, 50), false)));
}

TEST_F(ScreenAdapterTest, UnreadableDisplayLogsAndScalesByOne) {
  log_wrapper::ConsoleStorage::shared().enabled = true;
  useDisplay(std::nullopt);
  base::runToCompletion(adapter.initialize(QSizeF(350, 672)));
  EXPECT_DOUBLE_EQ(adapter.screenScale(), 1.0);
  const auto& logs = log_wrapper::ConsoleStorage::shared().logs();
  ASSERT_GE(logs.size(), 3);
  EXPECT_EQ(logs[0].message, "获取屏幕信息异常 => w=1920.0 , h=1080.0 , s=1.0");
  EXPECT_EQ(logs[1].message, "缩放计算缩放异常 => w=350.0 , h=672.0");
  EXPECT_EQ(logs[2].message, "屏幕适配 => w=1920.0 , h=1080.0 , s=1.0");
}
