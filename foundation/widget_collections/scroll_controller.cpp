#include "foundation/widget_collections/scroll_controller.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace widget_collections {

ScrollController::ScrollController(QObject* parent) : QObject(parent) {}

void ScrollController::jumpTo(int offset) {
  offset_ = qMax(0, offset);
  if (area_) area_->verticalScrollBar()->setValue(offset_);
}

void ScrollController::attach(QAbstractScrollArea* area) {
  detach();
  area_ = area;
  if (!area) return;
  QScrollBar* bar = area->verticalScrollBar();
  // A fresh area has no range yet, so setting the value now would clamp it to 0 and lose the
  // kept position; wait for the first range that can hold it.
  restoring_ = offset_ > 0 && bar->maximum() < offset_;
  if (!restoring_) bar->setValue(offset_);
  valueConnection_ = connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
    if (!restoring_) offset_ = value;
  });
  rangeConnection_ = connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
    if (!restoring_ || max <= 0) return;
    restoring_ = false;
    bar->setValue(qMin(offset_, max));
    offset_ = bar->value();
  });
}

void ScrollController::detach() {
  disconnect(valueConnection_);
  disconnect(rangeConnection_);
  restoring_ = false;
  area_ = nullptr;
}

}  // namespace widget_collections
