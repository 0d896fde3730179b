#pragma once

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include "app/l10n/lang.h"
#include "foundation/base/window_scope.h"

namespace widgets_test {

// One window on the offscreen platform with the bundled fonts, the language tables of `lang` and
// a design scale of 1, so that sd(x) == x and sizes can be compared with the design's numbers.
class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void useLang(Lang lang);

  base::WindowScope scope;
};

// What `widget` paints, at one device pixel per logical pixel.
QImage render(QWidget* widget);

// Whether two colours are within `tolerance` on every channel.
bool near(const QColor& a, const QColor& b, int tolerance = 6);

::testing::AssertionResult pixelNear(const QImage& image, QPoint at, const QColor& expected, int tolerance = 6);

// How many pixels of `image` inside `area` are far from `background`.
int inkPixels(const QImage& image, const QRect& area, const QColor& background, int tolerance = 40);

// Left button press and release at `at` (widget coordinates), as a user's tap.
void tap(QWidget* widget, QPoint at);
void tap(QWidget* widget);

}  // namespace widgets_test
