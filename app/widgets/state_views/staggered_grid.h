#pragma once

#include <vector>

#include <QLayout>
#include <QList>
#include <QRect>
#include <QScrollArea>

namespace widget_collections {
class ScrollController;
}

namespace widgets {

// Where the cells of a staggered grid go: each cell, in order, is put where its columns are
// least filled, `span` columns wide and `heights[i]` high. Every column is width / columns wide.
std::vector<QRect> staggeredPlacement(int columns, int width, const std::vector<int>& spans,
                                      const std::vector<int>& heights);

// Lays out its widgets as a staggered grid; each cell is as high as its content asks for at the
// cell's width.
class StaggeredGridLayout : public QLayout {
 public:
  explicit StaggeredGridLayout(int columns, QWidget* parent = nullptr);
  ~StaggeredGridLayout() override;

  int columns() const { return columns_; }
  void addCell(QWidget* cell, int span);

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

 private:
  std::vector<QRect> place(int width) const;

  int columns_;
  std::vector<QLayoutItem*> items_;
  std::vector<int> spans_;
};

// A scrolling staggered grid: a header cell across every column, then one cell per item. Each cell
// fades in after the cell before it, `perCellMs` apart.
class StaggeredGridView : public QScrollArea {
  Q_OBJECT
 public:
  StaggeredGridView(int columns, QWidget* header, int headerSpan, const QList<QWidget*>& cells, int perCellMs,
                    QWidget* parent = nullptr);

  StaggeredGridLayout* grid() const { return grid_; }
  // Header included.
  int cellCount() const { return grid_->count(); }
  QWidget* cellAt(int index) const;

 private:
  void fadeIn(QWidget* cell, int position, int perCellMs);

  StaggeredGridLayout* grid_;
};

}  // namespace widgets
