#include "app/widgets/fonts/font_style.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "app/assets/app_fonts.h"
#include "app/theme/theme.h"

namespace widgets {

QFont TextStyle::font() const {
  QFont font;
  const QString family = fontFamily.isEmpty() ? QString::fromLatin1(app_assets::kComicNeueFamily) : fontFamily;
  // Qt applies a family's substitutes only to a single family, not to a list: name them here.
  QStringList families{family};
  families << QFont::substitutes(family) << app_assets::cjkFallbackFamilies();
  families.removeDuplicates();
  font.setFamilies(families);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSizeOrDefault()))));
  font.setWeight(QFont::Weight(std::clamp(fontWeight.value_or(400), 100, 900)));
  if (letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
  const TextDecoration deco = decoration.value_or(TextDecoration::none);
  font.setUnderline(deco == TextDecoration::underline);
  font.setOverline(deco == TextDecoration::overline);
  font.setStrikeOut(deco == TextDecoration::lineThrough);
  return font;
}

QColor TextStyle::colorOr(const QColor& fallback) const { return color.value_or(fallback); }

double TextStyle::fontSizeOrDefault() const { return fontSize.value_or(theme::metrics::defaultFontSize); }

double TextStyle::lineHeight() const {
  if (height) return *height * fontSizeOrDefault();
  return QFontMetricsF(font()).height();
}

TextStyle Font_Regular_400(const QColor& color, double fontSize, std::optional<TextDecoration> decoration,
                           std::optional<double> height) {
  TextStyle style;
  style.color = color;
  style.fontSize = fontSize;
  style.fontWeight = 400;
  style.fontFamily = QString::fromLatin1(app_assets::kPingFangFamily);
  style.decoration = decoration;
  style.height = height;
  return style;
}

TextStyle Font_Semibold_600(const SemiboldArgs& args) {
  TextStyle style;
  style.color = args.color;
  style.fontSize = args.fontSize;
  // The design's "semibold" has always been set at medium weight.
  style.fontWeight = 500;
  style.fontFamily = QString::fromLatin1(app_assets::kPingFangFamily);
  style.decoration = args.decoration;
  style.height = args.height;
  style.letterSpacing = args.letterSpacing;
  return style;
}

QSizeF measureText(const QString& text, const TextStyle& style) {
  const QFontMetricsF metrics(style.font());
  return {metrics.horizontalAdvance(text), style.lineHeight()};
}

void paintText(QPainter& painter, const QRectF& box, const QString& text, const TextStyle& style,
               Qt::Alignment alignment) {
  if (text.isEmpty() || box.width() <= 0) return;
  const QFont font = style.font();
  const QFontMetricsF metrics(font);
  // A box sized from this very measure must never cut its own text over a rounding difference.
  const bool fits = metrics.horizontalAdvance(text) <= box.width() + 1;
  const QString shown = fits ? text : metrics.elidedText(text, Qt::ElideRight, box.width());
  const double width = metrics.horizontalAdvance(shown);
  double x = box.left();
  if (alignment & Qt::AlignHCenter) x = box.center().x() - width / 2;
  if (alignment & Qt::AlignRight) x = box.right() - width;
  // The glyphs' full box is centred on the line box, as a line height of 1.0 expects.
  double lineTop = box.top();
  const double lineHeight = style.lineHeight();
  if (alignment & Qt::AlignVCenter) lineTop = box.center().y() - lineHeight / 2;
  if (alignment & Qt::AlignBottom) lineTop = box.bottom() - lineHeight;
  const double baseline = lineTop + lineHeight / 2 + (metrics.ascent() - metrics.descent()) / 2;
  painter.save();
  painter.setFont(font);
  painter.setPen(style.colorOr());
  painter.drawText(QPointF(x, baseline), shown);
  painter.restore();
}

TextView::TextView(QString text, TextStyle style, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)), alignment_(alignment) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextView::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void TextView::setStyle(const TextStyle& style) {
  style_ = style;
  updateGeometry();
  update();
}

QSize TextView::sizeHint() const {
  const QSizeF measured = measureText(text_, style_);
  const double glyphHeight = QFontMetricsF(style_.font()).height();
  return {static_cast<int>(std::ceil(measured.width())),
          static_cast<int>(std::ceil(std::max(measured.height(), glyphHeight)))};
}

QSize TextView::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TextView::setWordWrap(bool on) {
  wordWrap_ = on;
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(on);
  setSizePolicy(policy);
  updateGeometry();
}

int TextView::heightForWidth(int width) const {
  // A text that fits takes its one line, exactly as tall as without wrapping.
  if (!wordWrap_ || QFontMetricsF(style_.font()).horizontalAdvance(text_) <= width) return sizeHint().height();
  const QFontMetrics metrics(style_.font());
  const QRect lines =
      metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap | Qt::AlignHCenter, text_);
  return std::max(sizeHint().height(), lines.height());
}

void TextView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFontMetricsF metrics(style_.font());
  if (wordWrap_ && metrics.horizontalAdvance(text_) > width()) {
    painter.setFont(style_.font());
    painter.setPen(style_.colorOr());
    painter.drawText(
        rect(), static_cast<int>(Qt::TextWordWrap | (alignment_ & Qt::AlignHorizontal_Mask)) | Qt::AlignVCenter, text_);
    return;
  }
  paintText(painter, QRectF(rect()), text_, style_, alignment_);
}

}  // namespace widgets
