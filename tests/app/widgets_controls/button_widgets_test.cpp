/*
 * Checks ButtonWidgets. bgDecoration and borderDecoration pick their fill from zero, one or two
 * colours. CommonButton stacks a border layer and a smaller fill layer around a text box. The file
 * also covers the look and margins of the primary buttons and their behaviour under taps and
 * presses. Taps read the time from a clock set through base_button_tap, so the debounce can be
 * stepped by hand, and sizes follow the factor set on ScreenAdapter2.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QTest>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/buttons/button_widgets.h"
#include "foundation/base/async.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;
using widgets_test::pixelNear;

namespace {

const QColor kCyan = QColor::fromRgba(0xFF04F1F4);
const QColor kBlue = QColor::fromRgba(0xFF5A87FE);
const QColor kGrey = QColor::fromRgba(0xFF808080);

class ButtonTest : public widgets_test::WidgetTest {
 protected:
  static TextStyle label() { return Font_Regular_400(Qt::black, 16); }
};

}  // namespace

TEST_F(ButtonTest, FillLayerByNumberOfColours) {
  struct Case {
    const char* name;
    std::vector<QColor> colours;
    BoxDecoration::Fill fill;
    std::vector<QColor> fillColours;
    std::optional<QColor> shadow;
    std::optional<QColor> edge;
    double edgeWidth;
  };
  // No colours give a white solid fill with a white edge 2 wide. One colour gives a solid fill
  // with an edge 1 wide in that colour. Two colours give a left-to-right gradient with a
  // transparent shadow and edge.
  const std::vector<Case> cases = {
      {"none", {}, BoxDecoration::Fill::solid, {Qt::white}, QColor(Qt::white), QColor(Qt::white), 2},
      {"one", {kGrey}, BoxDecoration::Fill::solid, {kGrey}, kGrey, kGrey, 1},
      {"two",
       {kCyan, kBlue},
       BoxDecoration::Fill::gradientLeftToRight,
       {kCyan, kBlue},
       QColor(Qt::transparent),
       QColor(Qt::transparent),
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BoxDecoration d = ButtonWidgets::bgDecoration(c.colours);
    EXPECT_EQ(d.fill, c.fill);
    EXPECT_EQ(d.colors, c.fillColours);
    EXPECT_EQ(d.shadowColor, c.shadow);
    EXPECT_EQ(d.shadowSpread, 1);
    EXPECT_EQ(d.edgeColor, c.edge);
    EXPECT_EQ(d.edgeWidth, c.edgeWidth);
    EXPECT_EQ(d.radius, 50);
  }
}

TEST_F(ButtonTest, BorderLayerByNumberOfColours) {
  // With no colours, the border layer draws nothing at all.
  EXPECT_TRUE(ButtonWidgets::borderDecoration({}).paintsNothing());

  const BoxDecoration one = ButtonWidgets::borderDecoration({kGrey});
  EXPECT_EQ(one.fill, BoxDecoration::Fill::solid);
  EXPECT_EQ(one.shadowColor, kGrey);
  EXPECT_EQ(one.edgeColor, kGrey);
  EXPECT_EQ(one.edgeWidth, 0);  // a hairline

  const BoxDecoration two = ButtonWidgets::borderDecoration({kCyan, kBlue});
  // Border colours run top to bottom, unlike the fill's left-to-right gradient, and come with a
  // white edge and no shadow.
  EXPECT_EQ(two.fill, BoxDecoration::Fill::gradientTopToBottom);
  EXPECT_EQ(two.edgeColor, QColor(Qt::white));
  EXPECT_EQ(two.edgeWidth, 0);
  EXPECT_FALSE(two.shadowColor.has_value());
}

TEST_F(ButtonTest, CommonButtonPaintsItsFillColours) {
  // Without border colours only the fill layer shows, centred in the larger border layer's box.
  struct Case {
    const char* name;
    std::vector<QColor> fill;
    QColor left, middle, right;
  };
  const std::vector<Case> cases = {
      {"white pill", {}, Qt::white, Qt::white, Qt::white},
      {"solid pill", {kGrey}, kGrey, kGrey, kGrey},
      {"gradient pill", {kCyan, kBlue}, kCyan, QColor(0x2f, 0xbc, 0xf9), kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> button(ButtonWidgets::CommonButton("", c.fill, {}, 40, nullptr, label(), 200));
    // The 200 x 40 asked for grows by 3 in each direction, to the border layer's 203 x 43.
    EXPECT_EQ(button->size(), QSize(203, 43));
    const QImage image = widgets_test::render(button.get());
    const int y = image.height() / 2;
    EXPECT_TRUE(pixelNear(image, {30, y}, c.left, 20));
    EXPECT_TRUE(pixelNear(image, {101, y}, c.middle, 20));
    EXPECT_TRUE(pixelNear(image, {172, y}, c.right, 20));
    // The corners stay clear: it is a pill, and no border layer was asked for.
    EXPECT_TRUE(pixelNear(image, {1, 1}, Qt::transparent));
    EXPECT_TRUE(pixelNear(image, {201, 41}, Qt::transparent));
  }
}

TEST_F(ButtonTest, CommonButtonLayersAndTextBox) {
  std::unique_ptr<QWidget> button(
      ButtonWidgets::CommonButton("确定", {kCyan, kBlue}, {kGrey}, 40, nullptr, label(), 200));
  PillButton* face = ButtonWidgets::faceOf(button.get());
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->layers().size(), 2u);
  EXPECT_EQ(face->layers()[0].size, QSizeF(203, 43));
  // The fill layer is 3 smaller than the requested size in each direction, and 6 smaller than the
  // border layer: 203 - 6 = 197.
  EXPECT_EQ(face->layers()[1].size, QSizeF(197, 37));
  // 170 is the requested 200 less 30.
  EXPECT_EQ(face->textBoxWidth(), 170);
  EXPECT_EQ(face->text(), "确定");

  // The grey border layer shows as a ring around the gradient.
  const QImage image = widgets_test::render(button.get());
  // The top row at the middle lies in the 3-pixel ring between the 203 x 43 border box and the 197
  // x 37 fill, so it shows grey.
  EXPECT_TRUE(pixelNear(image, {101, 0}, kGrey, 30));
  EXPECT_TRUE(widgets_test::inkPixels(image, QRect(60, 10, 80, 23), QColor(0x2f, 0xbc, 0xf9), 60) > 20)
      << "the text is drawn over the fill";
}

TEST_F(ButtonTest, MainButtonsLookAndMargin) {
  std::unique_ptr<QWidget> active(
      ButtonWidgets::primaryActiveButton("开始", 50, QMarginsF(10, 5, 10, 5), nullptr, 300));
  std::unique_ptr<QWidget> grey(
      ButtonWidgets::primaryNegativeGreyButton("取消", 50, QMarginsF(10, 5, 10, 5), nullptr, 300));
  // A 300 x 50 button plus margins of 10 left and right and 5 top and bottom makes 320 x 60.
  for (QWidget* button : {active.get(), grey.get()}) EXPECT_EQ(button->size(), QSize(320, 60));

  const TextStyle activeText = ButtonWidgets::faceOf(active.get())->textStyle();
  EXPECT_EQ(activeText.color, QColor(Qt::white));
  EXPECT_EQ(activeText.fontSize, 20);
  EXPECT_EQ(activeText.fontWeight, 500);
  EXPECT_EQ(activeText.height, 1.0);
  const TextStyle greyText = ButtonWidgets::faceOf(grey.get())->textStyle();
  EXPECT_EQ(greyText.color, QColor::fromRgba(0xFF696969));
  EXPECT_EQ(greyText.fontWeight, 700);
  EXPECT_TRUE(greyText.fontFamily.isEmpty());  // the application's default family

  const QImage activeImage = widgets_test::render(active.get());
  // x = 5 lies inside the 10-pixel left margin.
  EXPECT_TRUE(pixelNear(activeImage, {5, 30}, Qt::transparent));  // the margin
  EXPECT_TRUE(pixelNear(activeImage, {40, 30}, kCyan, 25));
  EXPECT_TRUE(pixelNear(activeImage, {280, 30}, kBlue, 25));
  const QImage greyImage = widgets_test::render(grey.get());
  EXPECT_TRUE(pixelNear(greyImage, {40, 30}, QColor::fromRgba(0xFFFAFAFA), 25));
  EXPECT_TRUE(pixelNear(greyImage, {280, 30}, QColor::fromRgba(0xFFC3C3C3), 25));
}

TEST_F(ButtonTest, TapRunsTheActionThroughTheWindowDebounce) {
  int taps = 0;
  QWidget window;
  auto* button = ButtonWidgets::primaryActiveButton(
      "开始", 50, {}, [&] { ++taps; }, 200);
  button->setParent(&window);
  auto* silent = ButtonWidgets::CommonButton("x", {}, {}, 40, nullptr, label(), 100);
  silent->setParent(&window);
  silent->move(0, 60);
  window.resize(220, 120);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QDateTime now = QDateTime::currentDateTime();
  // The debounce reads time from this captured variable, so moving now steps time without waiting.
  widget_collections::base_button_tap::setClock([&] { return now; });
  widgets_test::tap(button);
  EXPECT_EQ(taps, 1);
  now = now.addMSecs(150);  // inside the quiet time of the accepted tap
  widgets_test::tap(button);
  EXPECT_EQ(taps, 1);
  now = now.addMSecs(300);
  widgets_test::tap(silent);  // no action: nothing runs and nothing breaks
  now = now.addMSecs(300);
  // 750 ms after the accepted tap the quiet time is over, so this tap runs the action.
  widgets_test::tap(button);
  EXPECT_EQ(taps, 2);
}

TEST_F(ButtonTest, PressedButtonShrinksAndFadesThenComesBack) {
  QWidget window;
  auto* button = ButtonWidgets::primaryActiveButton("开始", 50, {}, nullptr, 200);
  button->setParent(&window);
  window.resize(220, 70);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The returned widget is the ImageTap control, which carries the press scale and opacity.
  auto* control = qobject_cast<widget_collections::ImageTap*>(button);
  ASSERT_NE(control, nullptr);

  QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  // A press moves the control to a scale of 0.95 and an opacity of 0.9; the test polls because the
  // change is not immediate.
  ASSERT_TRUE(base::processEventsUntil(
      [&] { return qFuzzyCompare(control->currentScale(), 0.95) && qFuzzyCompare(control->currentOpacity(), 0.9); }));
  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  // The release takes both values back to 1.
  EXPECT_TRUE(base::processEventsUntil(
      [&] { return qFuzzyCompare(control->currentScale(), 1.0) && qFuzzyCompare(control->currentOpacity(), 1.0); }));
}

TEST_F(ButtonTest, SizesFollowTheWindowScale) {
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(2.0);
  std::unique_ptr<QWidget> button(ButtonWidgets::CommonButton("", {}, {}, 40, nullptr, label(), 200));
  // Width and height come scaled from the caller; the layer offsets are design units.
  EXPECT_EQ(ButtonWidgets::faceOf(button.get())->layers()[0].size, QSizeF(206, 46));
  // The text box loses 30 design units, which is 60 pixels at factor 2: 200 - 60 = 140, against
  // 200 - 30 = 170 at factor 1.
  EXPECT_EQ(ButtonWidgets::faceOf(button.get())->textBoxWidth(), 140);
}
