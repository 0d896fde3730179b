#include "app/widgets/reorderable_grid/reorderable_scrolling_listener.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>

#include "app/widgets/reorderable_grid/reorderable_layer.h"

namespace widgets {

ReorderableScrollingListener::ReorderableScrollingListener(Settings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)) {}

ReorderableScrollingListener::~ReorderableScrollingListener() {
  if (settings_.isDragging) qApp->removeEventFilter(this);
}

void ReorderableScrollingListener::setChild(QWidget* grid) {
  if (grid == child_) return;
  QPointer<QWidget> previous = child_;
  child_ = grid;
  if (child_ != nullptr) {
    child_->setParent(this);
    child_->setGeometry(rect());
    child_->show();
  }
  if (previous != nullptr) previous->deleteLater();
}

void ReorderableScrollingListener::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (child_ != nullptr) child_->setGeometry(rect());
}

void ReorderableScrollingListener::setIsDragging(bool isDragging) {
  if (isDragging == settings_.isDragging) return;
  settings_.isDragging = isDragging;
  if (isDragging) {
    watchedWindow_ = window()->windowHandle();
    qApp->installEventFilter(this);
    measureGrid();
    if (settings_.onScrollUpdate) settings_.onScrollUpdate(reorderableScrollPixels(child_));
  } else {
    qApp->removeEventFilter(this);
    watchedWindow_ = nullptr;
  }
}

void ReorderableScrollingListener::measureGrid() {
  QWidget* grid = child_ != nullptr ? child_.data() : this;
  QRect rect(grid->mapTo(window(), QPoint(0, 0)), grid->size());
  if (QScreen* screen = grid->screen()) {
    const int screenBottom = screen->geometry().bottom() - window()->geometry().top();
    rect.setBottom(std::min(rect.bottom(), screenBottom));
  }
  visibleGridRect_ = rect;
}

bool ReorderableScrollingListener::eventFilter(QObject* watched, QEvent* event) {
  if (!settings_.isDragging || watched != watchedWindow_) return false;
  if (event->type() == QEvent::MouseMove) {
    const QPointF position = static_cast<QMouseEvent*>(event)->scenePosition();
    if (rect().contains(mapFrom(window(), position.toPoint()))) _handleDragUpdate(position);
  } else if (event->type() == QEvent::MouseButtonRelease) {
    if (settings_.onDragEnd) settings_.onDragEnd();
  }
  return false;
}

void ReorderableScrollingListener::_handleDragUpdate(QPointF windowPosition) {
  if (settings_.onDragUpdate) settings_.onDragUpdate(windowPosition);
}

}  // namespace widgets
