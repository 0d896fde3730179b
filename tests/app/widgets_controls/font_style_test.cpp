#include <gtest/gtest.h>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "app/widgets/fonts/font_style.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;

namespace {
class FontStyleTest : public widgets_test::WidgetTest {};
}  // namespace

TEST_F(FontStyleTest, SemiboldWithoutArgumentsIsMediumPingFangAndNothingElse) {
  const TextStyle style = Font_Semibold_600();
  EXPECT_EQ(style.fontWeight, 500);
  EXPECT_EQ(style.fontFamily, "PingFang-SC-Regular");
  EXPECT_FALSE(style.color);
  EXPECT_FALSE(style.fontSize);
  EXPECT_FALSE(style.decoration);
  EXPECT_FALSE(style.height);
  EXPECT_FALSE(style.letterSpacing);
  EXPECT_EQ(style.font().weight(), QFont::Medium);
  EXPECT_EQ(style.font().family(), "PingFang-SC-Regular");
}

TEST_F(FontStyleTest, SemiboldAndRegularCarryWhatTheyAreGiven) {
  const TextStyle semibold = Font_Semibold_600(
      {.color = Qt::red, .decoration = TextDecoration::underline, .fontSize = 22, .height = 1.5, .letterSpacing = 2});
  EXPECT_EQ(semibold.color, QColor(Qt::red));
  EXPECT_EQ(semibold.fontSize, 22);
  EXPECT_EQ(semibold.lineHeight(), 33);
  const QFont font = semibold.font();
  EXPECT_EQ(font.pixelSize(), 22);
  EXPECT_TRUE(font.underline());
  EXPECT_EQ(font.letterSpacing(), 2);
  EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);

  const TextStyle regular = Font_Regular_400(Qt::white, 16, TextDecoration::lineThrough, 1.0);
  EXPECT_EQ(regular.fontWeight, 400);
  EXPECT_EQ(regular.fontFamily, "PingFang-SC-Regular");
  EXPECT_EQ(regular.font().weight(), QFont::Normal);
  EXPECT_TRUE(regular.font().strikeOut());
  EXPECT_EQ(regular.lineHeight(), 16);
}

TEST_F(FontStyleTest, ChineseTextFindsAFaceWithItsGlyphs) {
  // The design's family is not installed here; the CJK fallback must draw real glyphs, not boxes.
  const TextStyle style = Font_Regular_400(Qt::black, 24);
  auto glyphs = [&](const QString& text) {
    QImage image(120, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintText(painter, QRectF(0, 0, 120, 40), text, style, Qt::AlignLeft | Qt::AlignVCenter);
    painter.end();
    return image;
  };
  // Two different characters give different pictures; two missing glyphs would be the same box.
  EXPECT_NE(glyphs(QStringLiteral("中")), glyphs(QStringLiteral("国")));
  EXPECT_GT(widgets_test::inkPixels(glyphs(QStringLiteral("加载超时")), QRect(0, 0, 120, 40), Qt::white), 50);
}

TEST_F(FontStyleTest, TextViewAsksForTheWholeLineAndNeverClipsDescenders) {
  TextView view(QStringLiteral("Loading gyp"), Font_Regular_400(Qt::white, 16, std::nullopt, 1.0));
  const QSize hint = view.sizeHint();
  EXPECT_GE(hint.width(), static_cast<int>(measureText(view.text(), view.style()).width()));
  EXPECT_GE(hint.height(), QFontMetrics(view.style().font()).height());
}

TEST_F(FontStyleTest, TheDefaultFamilyIsTheBundledComicNeue) {
  // Latin text of a style without a family is set in the bundled face, not in a system sans.
  const QFont font = TextStyle{}.font();
  EXPECT_EQ(font.family(), "ComicNeue");
  EXPECT_EQ(QFontInfo(font).family(), "Comic Neue");
}
