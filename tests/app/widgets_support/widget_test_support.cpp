/*
 * Provides the fixture and helpers shared by the widget tests. SetUp silences platform log output
 * and registers the app fonts once per process. It also resets the UI factor to 1.0, selects
 * Chinese and clears the tap clock; TearDown clears the clock again. render paints a widget
 * offscreen into an image. near, pixelNear and inkPixels compare its colours per channel, and tap
 * sends a left press and release.
 */
#include "tests/app/widgets_support/widget_test_support.h"

#include <cmath>

#include <QLayout>
#include <QPainter>
#include <QTest>

#include "app/assets/app_fonts.h"
#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/base_button_tap.h"

namespace widgets_test {

void WidgetTest::SetUp() {
  LogX::setPlatformOutput(false);
  // A static local, so the fonts are registered only on the first SetUp in the process.
  static const bool fontsRegistered = !app_assets::registerAppFonts().isEmpty();
  (void)fontsRegistered;
  // Tests such as the bubble padding test change this singleton's factor, so each test starts
  // again from 1.0.
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
  useLang(Lang::zh_CN);
  // Taps of one test must not be swallowed by the debounce mark a previous tap left.
  widget_collections::base_button_tap::setClock({});
}

// Drops any test clock, e.g. one capturing a local QDateTime by reference, before that local goes
// away.
void WidgetTest::TearDown() { widget_collections::base_button_tap::setClock({}); }

// Blocks until the reload finishes, so texts read right after are already in the new language.
void WidgetTest::useLang(Lang lang) { base::runToCompletion(I18N::reloadLang(l10n::LangExtension::code(lang))); }

QImage render(QWidget* widget) {
  widget->ensurePolished();
  // Polishing and activating the layout give children their geometry without showing the widget.
  if (widget->layout()) widget->layout()->activate();
  QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
  // The image starts fully transparent, so pixels nothing paints keep alpha 0, which the
  // transparent loading box check relies on.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Without DrawWindowBackground, only what paint events draw ends up in the image.
  widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  painter.end();
  return image;
}

// Every channel, alpha included, must be within the tolerance; with 10, a difference of 11 in any
// one channel fails.
bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

::testing::AssertionResult pixelNear(const QImage& image, QPoint at, const QColor& expected, int tolerance) {
  // Reported as a failure with the coordinates rather than reading outside the image.
  if (!image.rect().contains(at)) {
    return ::testing::AssertionFailure() << "pixel (" << at.x() << ", " << at.y() << ") lies outside the image";
  }
  const QColor actual = image.pixelColor(at);
  if (near(actual, expected, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << at.x() << ", " << at.y() << ") is "
                                       << actual.name(QColor::HexArgb).toStdString() << ", expected "
                                       << expected.name(QColor::HexArgb).toStdString();
}

// Counts the pixels of the area that are not near the background; parts of the area outside the
// image count as zero, and an area missing it entirely gives 0.
int inkPixels(const QImage& image, const QRect& area, const QColor& background, int tolerance) {
  int count = 0;
  const QRect clipped = area.intersected(image.rect());
  for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
      if (!near(image.pixelColor(x, y), background, tolerance)) ++count;
    }
  }
  return count;
}

void tap(QWidget* widget, QPoint at) {
  // A press and a release at the same point make one click.
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Taps the centre of the widget's own rectangle.
void tap(QWidget* widget) { tap(widget, widget->rect().center()); }

}  // namespace widgets_test
