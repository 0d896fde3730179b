#include "app/widgets/reorderable_grid/reorderable_layer.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>

namespace widgets {

void reorderableAfterFrame(QObject* context, std::function<void()> fn) {
  QTimer::singleShot(0, context, [fn = std::move(fn)] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    fn();
  });
}

std::optional<QPointF> reorderableWindowPosition(const QWidget* box) {
  if (box == nullptr || !box->window()->isVisible()) return std::nullopt;
  return QPointF(box->mapTo(box->window(), QPoint(0, 0)));
}

double reorderableScrollPixels(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) return area->verticalScrollBar()->value();
  }
  return 0;
}

ReorderableLayer::ReorderableLayer(QWidget* parent) : QWidget(parent) {}

void ReorderableLayer::setInner(QWidget* inner) {
  if (inner_ == inner) return;
  inner_ = inner;
  if (inner_ != nullptr) {
    inner_->setParent(this);
    inner_->setGeometry(rect());
    inner_->show();
  }
}

void ReorderableLayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (inner_ != nullptr) inner_->setGeometry(rect());
}

}  // namespace widgets
