#include "app/widgets/reorderable_grid/reorderable_draggable.h"

#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "app/widgets/reorderable_grid/reorderable_layer.h"

namespace widgets {

ReorderableDragFeedback::ReorderableDragFeedback(const QPixmap& picture, QSizeF childSize, QWidget* parent)
    : QWidget(parent), picture_(picture), childSize_(childSize) {
  // The copy follows the pointer; it must never take the events that drive the drag.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  resize(QSize(int(std::ceil(childSize.width())), int(std::ceil(childSize.height()))) + QSize(2, 2) * margin());
}

int ReorderableDragFeedback::margin() { return int(std::ceil(kShadowSpread + kShadowBlur + kShadowOffsetY)); }

void ReorderableDragFeedback::setProgress(double progress) {
  progress_ = std::clamp(progress, 0.0, 1.0);
  update();
}

void ReorderableDragFeedback::moveChildCornerTo(QPointF corner) {
  move((corner - QPointF(margin(), margin())).toPoint());
}

QRectF ReorderableDragFeedback::childRect() const {
  return QRectF(QPointF(pos()) + QPointF(margin(), margin()), childSize_);
}

void ReorderableDragFeedback::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF child(QPointF(margin(), margin()), childSize_);
  const double alpha = kShadowOpacity * progress_;
  if (alpha > 0) {
    // Stacked translucent rings stand in for a Gaussian blur: dense at the core, fading outwards.
    const double spread = kShadowSpread * progress_;
    const double blur = kShadowBlur * progress_;
    const int rings = int(std::ceil(blur)) + 1;
    const QRectF core = child.translated(0, kShadowOffsetY * progress_).adjusted(-spread, -spread, spread, spread);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < rings; ++i) {
      const double grow = blur * (1.0 - double(i) / rings);
      painter.setBrush(QColor::fromRgbF(0, 0, 0, float(alpha / rings)));
      painter.drawRect(core.adjusted(-grow, -grow, grow, grow));
    }
  }
  painter.drawPixmap(child, picture_, QRectF(picture_.rect()));
}

ReorderableDraggable::ReorderableDraggable(Settings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)), _reorderableEntity(settings_.entity) {
  box_ = new QWidget(this);
  box_->installEventFilter(this);
  _controller.setDuration(kDecorationMs);
  _controller.setStartValue(0.0);
  _controller.setEndValue(1.0);
  connect(&_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    if (feedback_ != nullptr) feedback_->setProgress(value.toDouble());
  });
  longPress_.setSingleShot(true);
  connect(&longPress_, &QTimer::timeout, this, [this] { _handleDragStarted(); });
  showChild();
}

ReorderableDraggable::~ReorderableDraggable() {
  if (feedback_ != nullptr) {
    qApp->removeEventFilter(this);
    delete feedback_;
  }
}

void ReorderableDraggable::update(Settings settings) {
  const ReorderableEntity previous = settings_.entity;
  settings_ = std::move(settings);
  if (!(settings_.entity == previous)) _handleUpdated();
  if (!settings_.enableDraggable) cancelPress();
  showChild();
  updateBoxVisibility();
}

void ReorderableDraggable::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Measuring before the first show would cache a placeholder position.
  if (!createdReported_) {
    createdReported_ = true;
    _handleCreated();
  }
}

void ReorderableDraggable::_handleCreated() {
  reorderableAfterFrame(this, [this] { _callOnCreated(); });
}

void ReorderableDraggable::_callOnCreated() {
  if (!settings_.onCreated) return;
  if (auto measured = settings_.onCreated(_reorderableEntity, box_)) {
    _reorderableEntity = *measured;
    showChild();
    updateBoxVisibility();
  }
}

void ReorderableDraggable::_handleUpdated() {
  _reorderableEntity = settings_.entity;
  if (!_reorderableEntity.isBuilding) return;
  reorderableAfterFrame(this, [this, entity = _reorderableEntity] {
    if (!settings_.onBuilding) return;
    if (auto measured = settings_.onBuilding(entity, box_)) _reorderableEntity = *measured;
  });
}

void ReorderableDraggable::showChild() {
  QWidget* view = _reorderableEntity.child.view;
  if (view == shownChild_) return;
  if (shownChild_ != nullptr && shownChild_->parentWidget() == box_) shownChild_->deleteLater();
  shownChild_ = view;
  if (view == nullptr) return;
  view->setParent(box_);
  view->setGeometry(box_->rect());
  view->show();
  watchChildTree(view);
}

void ReorderableDraggable::watchChildTree(QWidget* root) {
  // A press anywhere on the child starts the long press, even on parts that take the press themselves.
  root->installEventFilter(this);
  for (QWidget* w : root->findChildren<QWidget*>()) w->installEventFilter(this);
}

void ReorderableDraggable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  box_->setGeometry(rect());
  if (shownChild_ != nullptr) shownChild_->setGeometry(box_->rect());
}

bool ReorderableDraggable::isDraggedChild() const {
  return settings_.draggedEntity.has_value() && settings_.draggedEntity->key() == _reorderableEntity.key();
}

void ReorderableDraggable::updateBoxVisibility() {
  // Hidden, not removed: the child keeps its size and state while its copy floats.
  box_->setVisible(!(isLifted() || isDraggedChild()));
}

void ReorderableDraggable::cancelPress() {
  longPress_.stop();
  pressWindowPos_.reset();
}

bool ReorderableDraggable::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool isPointer =
      type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
  if (!isPointer) return false;
  if (isLifted()) {
    // After lifting, the pressed widget may be hidden, so follow the pointer at window level.
    if (watched != watchedWindow_) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseMove && feedback_ != nullptr) {
      feedback_->moveChildCornerTo(mouse->scenePosition() - grabOffset_);
    } else if (type == QEvent::MouseButtonRelease) {
      _handleDragEnd();
    }
    return false;
  }
  if (!watched->isWidgetType()) return false;
  handlePointer(event);
  return false;
}

bool ReorderableDraggable::handlePointer(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPointF windowPos = mouse->scenePosition();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // A press bubbling up from an inner widget arrives twice; the first one counts.
      if (pressWindowPos_ || mouse->button() != Qt::LeftButton || !settings_.enableDraggable) return false;
      pressWindowPos_ = windowPos;
      lastWindowPos_ = windowPos;
      if (settings_.enableLongPress) longPress_.start(settings_.longPressDelayMs);
      return false;
    case QEvent::MouseMove: {
      if (!pressWindowPos_) return false;
      lastWindowPos_ = windowPos;
      const bool beyondSlop = (windowPos - *pressWindowPos_).manhattanLength() >= QApplication::startDragDistance();
      if (!beyondSlop) return false;
      if (settings_.enableLongPress) {
        cancelPress();
      } else {
        _handleDragStarted();
      }
      return false;
    }
    case QEvent::MouseButtonRelease:
      cancelPress();
      return false;
    default:
      return false;
  }
}

void ReorderableDraggable::_handleDragStarted() {
  if (!pressWindowPos_ || isLifted() || !settings_.enableDraggable) return;
  pressWindowPos_.reset();
  QWidget* host = window();
  const QPointF corner = box_->mapTo(host, QPoint(0, 0));
  QSizeF size = _reorderableEntity.size;
  if (size.isEmpty()) size = box_->size();
  grabOffset_ = lastWindowPos_ - corner;
  feedback_ = new ReorderableDragFeedback(box_->grab(), size, host);
  feedback_->moveChildCornerTo(corner);
  feedback_->show();
  feedback_->raise();
  watchedWindow_ = host->windowHandle();
  qApp->installEventFilter(this);
  updateBoxVisibility();
  _controller.stop();
  _controller.setDirection(QAbstractAnimation::Forward);
  _controller.start();
  if (settings_.onDragStarted) settings_.onDragStarted(_reorderableEntity);
}

void ReorderableDraggable::_handleDragEnd() {
  qApp->removeEventFilter(this);
  _controller.stop();
  _controller.setCurrentTime(0);
  delete feedback_;
  watchedWindow_ = nullptr;
  updateBoxVisibility();
}

}  // namespace widgets
