#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QTest>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "foundation/widget_collections/click_feedback.h"
#include "foundation/widget_collections/scale_tap.h"
#include "foundation/widget_collections/x_circle.h"

using namespace widget_collections;

namespace {

QWidget* solidBlock(const QColor& color, int size) {
  auto* block = new QWidget();
  block->setFixedSize(size, size);
  block->setAutoFillBackground(true);
  QPalette palette = block->palette();
  palette.setColor(QPalette::Window, color);
  block->setPalette(palette);
  return block;
}

class TapControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogX::setPlatformOutput(false);
    base_button_tap::setClock([this] { return start.addMSecs(atMs); });
    ClickFeedback::setPlayer([this] { happened.push_back("click"); });
  }

  // Shows the control in a window of its own so that it receives real mouse events.
  template <class Tap>
  Tap* showTap(const std::string& name, QColor color = Qt::red) {
    auto* tap = new Tap([this, name] { happened.push_back(name); }, solidBlock(color, 100), &window);
    layout->addWidget(tap);
    tap->show();
    layout->activate();
    window.adjustSize();
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(tap->size(), QSize(100, 100));
    return tap;
  }

  static bool settles(ScaleTap* tap, qreal scale, qreal opacity) {
    return base::processEventsUntil(
        [&] { return qFuzzyCompare(tap->currentScale(), scale) && qFuzzyCompare(tap->currentOpacity(), opacity); });
  }

  base::WindowScope scope;
  QWidget window;
  QHBoxLayout* layout = new QHBoxLayout(&window);
  const QDateTime start{QDate(2024, 5, 1), QTime(9, 30)};
  qint64 atMs = 0;
  std::vector<std::string> happened;
};

}  // namespace

TEST_F(TapControlTest, APressShrinksAndFadesTheChildAndATapRunsAfterTheClick) {
  struct Case {
    const char* name;
    std::function<ScaleTap*()> make;
    qreal scale;
    qreal opacity;
  };
  const std::vector<Case> cases = {
      {"CommonTap", [this] { return showTap<CommonTap>("tap"); }, 1.0, 1.0},
      {"ImageTap", [this] { return showTap<ImageTap>("tap"); }, 0.95, 0.9},
      {"IconTap", [this] { return showTap<IconTap>("tap"); }, 0.85, 0.95},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    happened.clear();
    atMs += 1000;
    ScaleTap* tap = c.make();
    EXPECT_EQ(tap->pressedScale(), c.scale);
    EXPECT_EQ(tap->pressedOpacity(), c.opacity);

    QTest::mousePress(tap, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(tap->isPressed());
    EXPECT_TRUE(settles(tap, c.scale, c.opacity));
    EXPECT_TRUE(happened.empty());

    QTest::mouseRelease(tap, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(happened, (std::vector<std::string>{"click", "tap"}));
    EXPECT_TRUE(settles(tap, 1.0, 1.0));
    delete tap;
  }
}

TEST_F(TapControlTest, LettingGoOutsideCancelsTheTap) {
  ImageTap* tap = showTap<ImageTap>("tap");
  QTest::mousePress(tap, Qt::LeftButton, {}, QPoint(50, 50));
  QTest::mouseRelease(tap, Qt::LeftButton, {}, QPoint(150, 50));
  EXPECT_TRUE(happened.empty());
  EXPECT_FALSE(tap->isPressed());
  EXPECT_TRUE(settles(tap, 1.0, 1.0));
  EXPECT_FALSE(base_button_tap::nextAcceptedTime().has_value());
}

TEST_F(TapControlTest, APressedIconIsDrawnSmallerAndFainter) {
  IconTap* tap = showTap<IconTap>("tap");
  const QImage rest = tap->grab().toImage();
  EXPECT_EQ(rest.pixelColor(2, 2), QColor(Qt::red));

  QTest::mousePress(tap, Qt::LeftButton, {}, QPoint(50, 50));
  ASSERT_TRUE(settles(tap, 0.85, 0.95));
  const QImage pressed = tap->grab().toImage();
  // 0.85 of 100 px about the centre leaves a 7 px rim uncovered.
  EXPECT_NE(pressed.pixelColor(2, 2), QColor(Qt::red));
  const QColor centre = pressed.pixelColor(50, 50);
  EXPECT_NE(centre, QColor(Qt::red));
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 40);
  QTest::mouseRelease(tap, Qt::LeftButton, {}, QPoint(50, 50));
}

TEST_F(TapControlTest, AControlHiddenWhilePressedComesBackAtRest) {
  IconTap* tap = showTap<IconTap>("tap");
  QTest::mousePress(tap, Qt::LeftButton, {}, QPoint(50, 50));
  ASSERT_TRUE(settles(tap, 0.85, 0.95));
  tap->hide();
  EXPECT_FALSE(tap->isPressed());
  EXPECT_EQ(tap->currentScale(), 1.0);
  EXPECT_EQ(tap->currentOpacity(), 1.0);
}

TEST_F(TapControlTest, AllControlsOfAWindowShareOneDebounce) {
  ImageTap* image = showTap<ImageTap>("image");
  CommonTap* common = showTap<CommonTap>("common");
  happened.clear();
  ClickFeedback::setPlayer(nullptr);

  atMs = 0;
  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(50, 50));
  atMs = 150;
  QTest::mouseClick(common, Qt::LeftButton, {}, QPoint(50, 50));
  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(50, 50));
  atMs = 250;
  QTest::mouseClick(common, Qt::LeftButton, {}, QPoint(50, 50));

  EXPECT_EQ(happened, (std::vector<std::string>{"image", "common"}));
}

TEST_F(TapControlTest, ACallbackThatThrowsNeverEscapesTheControl) {
  log_wrapper::ConsoleStorage::shared().enabled = true;
  auto* tap = new CommonTap([] { throw std::runtime_error("broken action"); }, solidBlock(Qt::blue, 40), &window);
  layout->addWidget(tap);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QTest::mouseClick(tap, Qt::LeftButton, {}, QPoint(20, 20));

  const auto& logs = log_wrapper::ConsoleStorage::shared().logs();
  ASSERT_FALSE(logs.isEmpty());
  EXPECT_EQ(logs.back().message, "broken action");
  EXPECT_EQ(logs.back().type, log_wrapper::LogItemType::error);
}

TEST_F(TapControlTest, ACallbackThatDestroysItsOwnControlFinishesSafely) {
  // A tile removed by its own tap dies while its callback still runs; the callback reads its
  // captures after that (ASan reports the freed callback otherwise).
  struct Case {
    const char* name;
    std::function<ScaleTap*(std::function<void()>)> make;
  };
  const std::vector<Case> cases = {
      {"CommonTap", [this](auto onTap) { return new CommonTap(std::move(onTap), solidBlock(Qt::red, 60), &window); }},
      {"ImageTap", [this](auto onTap) { return new ImageTap(std::move(onTap), solidBlock(Qt::red, 60), &window); }},
      {"IconTap", [this](auto onTap) { return new IconTap(std::move(onTap), solidBlock(Qt::red, 60), &window); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    happened.clear();
    atMs += 1000;
    QPointer<ScaleTap> tap;
    const std::string after = std::string(c.name) + " removed";
    tap = c.make([this, &tap, after] {
      delete tap.data();
      happened.push_back(after);
    });
    layout->addWidget(tap);
    tap->show();
    layout->activate();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(tap->size(), QSize(60, 60));

    QTest::mouseClick(tap, Qt::LeftButton, {}, QPoint(30, 30));

    EXPECT_TRUE(tap.isNull());
    EXPECT_EQ(happened, (std::vector<std::string>{"click", after}));
  }
}

TEST(XCircleTest, DrawsAFilledDotOfTheGivenSize) {
  X_Circle dot(QColor(0x2A, 0xC4, 0xF9), 20);
  EXPECT_EQ(dot.size(), QSize(20, 20));
  QImage image(dot.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  dot.render(&image);
  EXPECT_EQ(image.pixelColor(10, 10), QColor(0x2A, 0xC4, 0xF9));
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(image.pixelColor(19, 19).alpha(), 0);
}
