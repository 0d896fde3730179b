#include "app/widgets/state_views/staggered_grid.h"

#include <algorithm>
#include <limits>

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

#include "foundation/base/easing.h"

namespace widgets {

std::vector<QRect> staggeredPlacement(int columns, int width, const std::vector<int>& spans,
                                      const std::vector<int>& heights) {
  columns = std::max(1, columns);
  std::vector<int> filled(columns, 0);
  std::vector<QRect> cells;
  cells.reserve(spans.size());
  auto columnLeft = [&](int column) { return column * width / columns; };
  for (size_t i = 0; i < spans.size(); ++i) {
    const int span = std::clamp(spans[i], 1, columns);
    const int height = i < heights.size() ? std::max(0, heights[i]) : 0;
    // The start column whose covered columns reach least far down; the leftmost on a tie.
    int bestColumn = 0;
    int bestTop = std::numeric_limits<int>::max();
    for (int c = 0; c + span <= columns; ++c) {
      const int top = *std::max_element(filled.begin() + c, filled.begin() + c + span);
      if (top < bestTop) {
        bestTop = top;
        bestColumn = c;
      }
    }
    const int left = columnLeft(bestColumn);
    cells.emplace_back(left, bestTop, columnLeft(bestColumn + span) - left, height);
    std::fill(filled.begin() + bestColumn, filled.begin() + bestColumn + span, bestTop + height);
  }
  return cells;
}

StaggeredGridLayout::StaggeredGridLayout(int columns, QWidget* parent)
    : QLayout(parent), columns_(std::max(1, columns)) {
  setContentsMargins(0, 0, 0, 0);
}

StaggeredGridLayout::~StaggeredGridLayout() {
  for (QLayoutItem* item : items_) delete item;
}

void StaggeredGridLayout::addCell(QWidget* cell, int span) {
  addChildWidget(cell);
  items_.push_back(new QWidgetItem(cell));
  spans_.push_back(span);
  invalidate();
}

void StaggeredGridLayout::addItem(QLayoutItem* item) {
  items_.push_back(item);
  spans_.push_back(1);
}

QLayoutItem* StaggeredGridLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* StaggeredGridLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  spans_.erase(spans_.begin() + index);
  return item;
}

std::vector<QRect> StaggeredGridLayout::place(int width) const {
  std::vector<int> heights;
  heights.reserve(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    const int span = std::clamp(spans_[i], 1, columns_);
    const int cellWidth = width * span / columns_;
    QLayoutItem* item = items_[i];
    heights.push_back(item->hasHeightForWidth() ? item->heightForWidth(cellWidth) : item->sizeHint().height());
  }
  return staggeredPlacement(columns_, width, spans_, heights);
}

int StaggeredGridLayout::heightForWidth(int width) const {
  int bottom = 0;
  for (const QRect& cell : place(width)) bottom = std::max(bottom, cell.bottom() + 1);
  return bottom;
}

QSize StaggeredGridLayout::sizeHint() const {
  int widest = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const int span = std::clamp(spans_[i], 1, columns_);
    widest = std::max(widest, items_[i]->sizeHint().width() * columns_ / span);
  }
  return {widest, heightForWidth(widest)};
}

QSize StaggeredGridLayout::minimumSize() const { return {0, 0}; }

void StaggeredGridLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const std::vector<QRect> cells = place(rect.width());
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->setGeometry(cells[i].translated(rect.topLeft()));
}

StaggeredGridView::StaggeredGridView(int columns, QWidget* header, int headerSpan, const QList<QWidget*>& cells,
                                     int perCellMs, QWidget* parent)
    : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  auto* body = new QWidget();
  grid_ = new StaggeredGridLayout(columns, body);
  grid_->addCell(header ? header : new QWidget(), headerSpan);
  for (QWidget* cell : cells) grid_->addCell(cell ? cell : new QWidget(), 1);
  setWidget(body);
  // The scroll area fills its widget by default; the cells lie on the list's own background.
  body->setAutoFillBackground(false);
  if (perCellMs > 0) {
    for (int i = 0; i < grid_->count(); ++i) fadeIn(cellAt(i), i, perCellMs);
  }
}

QWidget* StaggeredGridView::cellAt(int index) const {
  QLayoutItem* item = grid_->itemAt(index);
  return item ? item->widget() : nullptr;
}

void StaggeredGridView::fadeIn(QWidget* cell, int position, int perCellMs) {
  auto* effect = new QGraphicsOpacityEffect(cell);
  effect->setOpacity(0);
  cell->setGraphicsEffect(effect);
  auto* animation = new QPropertyAnimation(effect, "opacity", cell);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(perCellMs);
  animation->setEasingCurve(base::easeCurve());
  // Once shown, the cell paints directly again: an effect on every cell would slow scrolling.
  connect(animation, &QPropertyAnimation::finished, cell, [cell] { cell->setGraphicsEffect(nullptr); });
  QTimer::singleShot(position * perCellMs, animation,
                     [animation] { animation->start(QAbstractAnimation::DeleteWhenStopped); });
}

}  // namespace widgets
