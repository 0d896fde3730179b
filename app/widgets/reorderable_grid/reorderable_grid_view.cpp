#include "app/widgets/reorderable_grid/reorderable_grid_view.h"

#include <cmath>

#include <QScrollBar>

namespace widgets {

ReorderableGridView::ReorderableGridView(int crossAxisCount, double childAspectRatio, int spacing, QWidget* parent)
    : QScrollArea(parent),
      crossAxisCount_(std::max(1, crossAxisCount)),
      childAspectRatio_(childAspectRatio > 0 ? childAspectRatio : 1.0),
      spacing_(std::max(0, spacing)),
      content_(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setWidget(content_);
}

void ReorderableGridView::setChildren(const QList<QWidget*>& children) {
  for (const QPointer<QWidget>& old : children_) {
    if (old != nullptr && !children.contains(old.data())) old->setParent(nullptr);
  }
  children_.clear();
  for (QWidget* child : children) {
    children_.append(child);
    if (child->parentWidget() != content_) child->setParent(content_);
  }
  layoutCells();
  for (QWidget* child : children) child->show();
}

QRect ReorderableGridView::cellRect(int index) const {
  const int width = viewport()->width();
  const double cellWidth = double(width - spacing_ * (crossAxisCount_ - 1)) / crossAxisCount_;
  const double cellHeight = cellWidth / childAspectRatio_;
  const int row = index / crossAxisCount_;
  const int column = index % crossAxisCount_;
  // Rounded edges rather than rounded sizes, so neighbouring cells neither overlap nor leave a seam.
  const int left = int(std::lround(column * (cellWidth + spacing_)));
  const int top = int(std::lround(row * (cellHeight + spacing_)));
  const int right = int(std::lround(column * (cellWidth + spacing_) + cellWidth));
  const int bottom = int(std::lround(row * (cellHeight + spacing_) + cellHeight));
  return QRect(left, top, right - left, bottom - top);
}

void ReorderableGridView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  layoutCells();
}

void ReorderableGridView::layoutCells() {
  int bottom = 0;
  for (int i = 0; i < children_.size(); ++i) {
    const QRect cell = cellRect(i);
    if (children_[i] != nullptr) children_[i]->setGeometry(cell);
    bottom = std::max(bottom, cell.bottom() + 1);
  }
  content_->resize(viewport()->width(), std::max(bottom, viewport()->height()));
}

}  // namespace widgets
