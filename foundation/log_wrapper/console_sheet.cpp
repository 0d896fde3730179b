/*
 * Overlays the console on a window as a full-size child that follows the window's resizes through
 * an event filter. The constructor places the screen just below the bottom edge, shows the sheet,
 * takes focus and animates the screen's geometry up to its resting rectangle. dismiss, reached
 * from the close button, a press outside the screen or Escape, runs once and closes the sheet,
 * which deletes itself.
 */
#include "foundation/log_wrapper/console_sheet.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include "foundation/log_wrapper/console_screen.h"

namespace log_wrapper {
namespace theme = console_theme;

ConsoleSheet::ConsoleSheet(QWidget* window, ConsoleStorage& storage, ConsoleTiming timing)
    : QWidget(window),
      window_(window),
      screen_(new ConsoleScreen(storage, this, timing)),
      rise_(new QPropertyAnimation(this)) {
  // With this attribute, close() in dismiss deletes the sheet and, as its child, the screen.
  setAttribute(Qt::WA_DeleteOnClose);
  // The sheet must accept focus for Escape to reach keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(window->rect());
  window->installEventFilter(this);

  rise_->setTargetObject(screen_);
  rise_->setPropertyName("geometry");
  rise_->setDuration(timing.sheetRiseMs);
  rise_->setEasingCurve(QEasingCurve::OutCubic);
  const QRect rest = restingGeometry();
  // The start rectangle is the resting one moved down until its top meets the sheet's bottom. At
  // height 800 the resting top is 40, so it moves by 760 and starts at 800, just out of view.
  rise_->setStartValue(rest.translated(0, height() - rest.top()));
  rise_->setEndValue(rest);
  // The screen is placed at the start before show(), so it does not appear at rest before rising.
  screen_->setGeometry(rise_->startValue().toRect());

  connect(screen_, &ConsoleScreen::closeRequested, this, &ConsoleSheet::dismiss);

  show();
  raise();
  setFocus(Qt::PopupFocusReason);
  rise_->start();
}

QRect ConsoleSheet::restingGeometry() const {
  // A window shorter than the gap gets a zero-height screen rather than a negative one.
  const int sheetHeight = std::max(0, height() - theme::kSheetTopGap);
  return {0, height() - sheetHeight, width(), sheetHeight};
}

bool ConsoleSheet::isRising() const { return rise_->state() == QAbstractAnimation::Running; }

void ConsoleSheet::dismiss() {
  // The guard keeps a second trigger from closing again.
  if (isDismissed_) return;
  isDismissed_ = true;
  rise_->stop();
  close();
}

void ConsoleSheet::followWindow() {
  // window_ becomes null once the window is destroyed, so there is nothing to follow.
  if (!window_) return;
  setGeometry(window_->rect());
  // A resize mid-rise ends the rise: the sheet simply takes its place at the new size.
  rise_->stop();
  screen_->setGeometry(restingGeometry());
}

bool ConsoleSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) followWindow();
  return QWidget::eventFilter(watched, event);
}

void ConsoleSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(theme::kScrimColor));
}

void ConsoleSheet::mousePressEvent(QMouseEvent* event) {
  // Accepting stops the press from reaching the window beneath.
  event->accept();
  if (!screen_->geometry().contains(event->position().toPoint())) dismiss();
}

void ConsoleSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace log_wrapper
