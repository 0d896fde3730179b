#include "foundation/log_wrapper/console_bottom_message.h"

#include <QEvent>
#include <QPainter>

#include "foundation/log_wrapper/console_theme.h"

namespace log_wrapper {
namespace theme = console_theme;

ConsoleBottomMessage::ConsoleBottomMessage(QWidget* parent) : QWidget(parent) {
  hide();
  hideTimer_.setSingleShot(true);
  connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
  // Follows the parent's size so it stays along the bottom edge.
  parent->installEventFilter(this);
}

void ConsoleBottomMessage::showMessage(const QString& text, int durationMs) {
  text_ = text;
  placeAtBottom();
  show();
  raise();
  update();
  hideTimer_.start(durationMs);
}

void ConsoleBottomMessage::placeAtBottom() {
  const QWidget* owner = parentWidget();
  setGeometry(0, owner->height() - theme::kBottomMessageHeight, owner->width(), theme::kBottomMessageHeight);
}

bool ConsoleBottomMessage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) placeAtBottom();
  return QWidget::eventFilter(watched, event);
}

void ConsoleBottomMessage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(theme::kBottomMessageColor));
  QFont f = font();
  f.setPixelSize(theme::kBottomMessageFontPx);
  painter.setFont(f);
  painter.setPen(QColor::fromRgba(theme::kBottomMessageTextColor));
  painter.drawText(rect().adjusted(theme::kBottomMessagePadding, 0, -theme::kBottomMessagePadding, 0),
                   Qt::AlignVCenter | Qt::AlignLeft, text_);
}

}  // namespace log_wrapper
