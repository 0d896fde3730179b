#include "foundation/log_wrapper/console_bar_button.h"

#include <QPainter>
#include <QPainterPath>

#include "foundation/log_wrapper/console_theme.h"

namespace log_wrapper {
namespace {
namespace theme = console_theme;

// Icons are drawn on a 24 x 24 grid and scaled to the button's icon box.
QPainterPath letterA(double left, double baseline, double width, double height) {
  QPainterPath path;
  path.moveTo(left, baseline);
  path.lineTo(left + width / 2, baseline - height);
  path.lineTo(left + width, baseline);
  // The crossbar meets both legs 40% of the way up.
  const double rise = 0.4;
  path.moveTo(left + width / 2 * rise, baseline - height * rise);
  path.lineTo(left + width - width / 2 * rise, baseline - height * rise);
  return path;
}

QPainterPath chevrons(bool down) {
  // Two stacked chevrons; the up icon is the down one mirrored.
  auto y = [down](double v) { return down ? v : 24 - v; };
  QPainterPath path;
  for (double top : {6.0, 12.0}) {
    path.moveTo(6, y(top));
    path.lineTo(12, y(top + 6));
    path.lineTo(18, y(top));
  }
  return path;
}

QPainterPath iconPath(ConsoleIcon icon) {
  QPainterPath path;
  switch (icon) {
    case ConsoleIcon::close:
      path.moveTo(6, 6);
      path.lineTo(18, 18);
      path.moveTo(18, 6);
      path.lineTo(6, 18);
      break;
    case ConsoleIcon::fontDecrease:
      path.addPath(letterA(3, 19, 10, 10));
      path.moveTo(15, 8);
      path.lineTo(21, 8);
      break;
    case ConsoleIcon::fontIncrease:
      path.addPath(letterA(2, 20, 14, 15));
      path.moveTo(16, 7);
      path.lineTo(22, 7);
      path.moveTo(19, 4);
      path.lineTo(19, 10);
      break;
    case ConsoleIcon::scrollToBottom:
      path = chevrons(true);
      break;
    case ConsoleIcon::scrollToTop:
      path = chevrons(false);
      break;
  }
  return path;
}

void paintPressed(QPainter& painter, const QAbstractButton& button, bool round) {
  if (!button.isDown()) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(theme::kBarPressedColor));
  const QRectF box = QRectF(button.rect()).adjusted(1, 1, -1, -1);
  if (round) {
    painter.drawEllipse(box);
  } else {
    painter.drawRoundedRect(box, 4, 4);
  }
}
}  // namespace

ConsoleIconButton::ConsoleIconButton(ConsoleIcon icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

QSize ConsoleIconButton::sizeHint() const { return {theme::kBarButtonSize, theme::kBarButtonSize}; }

void ConsoleIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPressed(painter, *this, true);

  const double side = theme::kBarIconSize;
  painter.translate((width() - side) / 2.0, (height() - side) / 2.0);
  painter.scale(side / 24.0, side / 24.0);
  QPen pen(QColor::fromRgba(theme::kBarIconColor), 2);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(iconPath(icon_));
}

ConsoleTextButton::ConsoleTextButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
  setText(text);
  setFont(font);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

QSize ConsoleTextButton::sizeHint() const {
  const int textWidth = fontMetrics().horizontalAdvance(text());
  return {textWidth + 2 * theme::kClearHorizontalPadding, theme::kBarButtonSize};
}

void ConsoleTextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPressed(painter, *this, false);
  painter.setPen(color_);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace log_wrapper
