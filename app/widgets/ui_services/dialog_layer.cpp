#include "app/widgets/ui_services/dialog_layer.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

DialogLayer::DialogLayer(DialogId id, QWidget* view, bool clickDismiss, QColor maskColor, QWidget* host)
    : QWidget(host), id_(id), view_(view), clickDismiss_(clickDismiss), maskColor_(maskColor) {
  setGeometry(host->rect());
  if (view_) {
    view_->setParent(this);
    view_->installEventFilter(this);
    view_->show();
  }
  placeView();
}

void DialogLayer::placeView() {
  if (!view_) return;
  const QSize room = size();
  const QSizePolicy policy = view_->sizePolicy();
  QSize wanted = view_->sizeHint().isValid() ? view_->sizeHint() : view_->size();
  if (policy.horizontalPolicy() & QSizePolicy::ExpandFlag) wanted.setWidth(room.width());
  if (policy.verticalPolicy() & QSizePolicy::ExpandFlag) wanted.setHeight(room.height());
  const QSize size = wanted.expandedTo(view_->minimumSize()).boundedTo(view_->maximumSize()).boundedTo(room);
  view_->setGeometry(QRect(QPoint((room.width() - size.width()) / 2, (room.height() - size.height()) / 2), size));
}

void DialogLayer::paintEvent(QPaintEvent*) {
  if (maskColor_.alpha() == 0) return;
  QPainter painter(this);
  painter.fillRect(rect(), maskColor_);
}

void DialogLayer::resizeEvent(QResizeEvent*) { placeView(); }

void DialogLayer::mousePressEvent(QMouseEvent* event) {
  // The layer covers the window, so nothing under a dialog takes input while it shows.
  event->accept();
  // Presses the view did not take bubble up here; only those outside it are on the mask. A view
  // that lets input through (the loading box) is not found here, so it counts as mask.
  isPressOnMask_ = event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr;
}

void DialogLayer::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool isTap =
      isPressOnMask_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  isPressOnMask_ = false;
  if (isTap) emit maskTapped();
}

void DialogLayer::wheelEvent(QWheelEvent* event) { event->accept(); }

bool DialogLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::LayoutRequest) placeView();
  return QWidget::eventFilter(watched, event);
}
