/*
 * Tests the tip title and its hover bubble. They check the title's text and font, the 16x16 tip
 * icon beside it, and a bubble that appears when the pointer enters the icon and is dropped when
 * it leaves, even for an empty tip. They also check that the bubble stays clear of the screen
 * edges and keeps its padding at several UI factors.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/theme/theme.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/tip_title.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;

namespace {
class TipTitleTest : public widgets_test::WidgetTest {};
}  // namespace

TEST_F(TipTitleTest, TitleGapAndIcon) {
  std::unique_ptr<TipTitle> title(tipTitle("采样步数", "步数越多越精细"));
  title->adjustSize();
  widgets_test::render(title.get());
  EXPECT_EQ(title->title()->text(), "采样步数");
  EXPECT_EQ(title->title()->style().color, QColor(Qt::white));
  EXPECT_EQ(title->title()->style().fontSize, 16);
  EXPECT_EQ(title->title()->style().fontWeight, 400);
  EXPECT_EQ(title->icon()->size(), QSize(16, 16));
  // QRect::right() is left + width - 1, so subtracting one more counts only the empty columns
  // between them; a title ending at x 63 and an icon starting at x 69 gives 69 - 63 - 1 = 5.
  EXPECT_EQ(title->icon()->geometry().left() - title->title()->geometry().right() - 1, 5);
  auto* icon = title->icon()->findChild<AssetImage*>();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->assetPath(), I18N::img(LangImgKey::ic_tip));
}

TEST_F(TipTitleTest, HoverShowsTheTipEvenWhenItIsEmpty) {
  // Runs once with text and once with a null QString, so an empty tip must still produce a bubble.
  for (const QString& tip : {QStringLiteral("步数越多越精细"), QString()}) {
    SCOPED_TRACE(tip.toStdString());
    // A fresh window per pass; it and its title are destroyed at the end of each iteration, so no
    // bubble carries over.
    QWidget window;
    auto* title = tipTitle("采样步数", tip);
    title->setParent(&window);
    window.resize(300, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(title->icon()->isVisible());
    // Starts from a known state: whatever showing the window did, no bubble exists before the
    // enter event.
    title->icon()->hideTip();
    ASSERT_EQ(title->icon()->bubble(), nullptr);

    // The pointer entering the icon, as the window system reports it.
    QEnterEvent enter(QPointF(8, 8), QPointF(8, 8), title->icon()->mapToGlobal(QPointF(8, 8)));
    // sendEvent delivers synchronously, so the bubble must already exist on the next line.
    QApplication::sendEvent(title->icon(), &enter);
    ASSERT_NE(title->icon()->bubble(), nullptr);
    EXPECT_EQ(title->icon()->bubble()->text(), tip);
    EXPECT_TRUE(title->icon()->bubble()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(title->icon(), &leave);
    // Leaving drops the bubble back to nullptr; being hidden is not enough.
    EXPECT_EQ(title->icon()->bubble(), nullptr);
  }
}

TEST_F(TipTitleTest, TheBubbleStaysClearOfTheScreenEdges) {
  TipBubble bubble(QStringLiteral("a tip that is long enough to need moving"));
  const QRect screen(0, 0, 800, 600);
  // The anchor hugs the left edge; the bubble is pushed in to x 13, and the test only checks that
  // its top is lower than 108.
  bubble.placeBelow(QRect(2, 100, 16, 16), screen);
  EXPECT_EQ(bubble.x(), 13);
  EXPECT_GT(bubble.y(), 108);
  // Against the right edge the bubble ends 13 pixels short of the 800-wide screen, the same margin
  // as on the left.
  bubble.placeBelow(QRect(790, 100, 16, 16), screen);
  EXPECT_EQ(bubble.geometry().right() + 1, 800 - 13);
  // No room below: above the anchor.
  bubble.placeBelow(QRect(400, 590, 16, 16), screen);
  // The anchor starts at 590 and the screen ends at 599, so the bubble must end above the anchor.
  EXPECT_LT(bubble.geometry().bottom(), 590);

  // Sized to its hint so the render has a defined size.
  bubble.resize(bubble.sizeHint());
  const QImage picture = widgets_test::render(&bubble);
  // For a height h the centre row is (h-1)/2, so adding h/2 - 4 lands 4 rows above the last row,
  // e.g. h 40 gives 19 + 16 = 35; it must be within 10 per channel of the colour.
  EXPECT_TRUE(widgets_test::pixelNear(picture, picture.rect().center() + QPoint(0, picture.height() / 2 - 4),
                                      QColor::fromRgba(0xFF2F2F2F), 10));
}

TEST_F(TipTitleTest, TheBubbleKeepsItsPaddingOnEveryScale) {
  // The tool windows' factor on screens of scale 0.8, 1 and 1.5.
  const QString tip = QStringLiteral("步数越多画面越精细");
  for (double factor : {0.64, 0.8, 1.2}) {
    SCOPED_TRACE(factor);
    // The factor lives on a singleton and is set before the bubble is built, so its size and the
    // sd() values below share one factor; WidgetTest::SetUp puts it back to 1.0 for later tests.
    plateform_adapter::ScreenAdapter2::instance().setUiFactor(factor);
    TipBubble bubble(tip);
    bubble.resize(bubble.sizeHint());
    const QSizeF text = measureText(tip, Font_Regular_400(Qt::white, sd(theme::metrics::tipFontSize)));
    // The space left after the rounded-up text is split between the two sides, e.g. a 36 px box
    // and text 15.2 px high give (36 - 16) / 2 = 10, which must be at least the scaled padding.
    EXPECT_GE((bubble.boxRect().height() - std::ceil(text.height())) / 2.0, sd(theme::metrics::tipPadding));
    EXPECT_GE((bubble.boxRect().width() - std::ceil(text.width())) / 2.0, sd(theme::metrics::tipPadding));
  }
}
