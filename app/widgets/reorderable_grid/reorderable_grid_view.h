#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

namespace widgets {

// A vertically scrolling grid of equally sized cells, the grid a reorderable builder usually
// returns. Cells are placed in the order given; each row holds `crossAxisCount` cells.
class ReorderableGridView : public QScrollArea {
  Q_OBJECT

 public:
  explicit ReorderableGridView(int crossAxisCount = 2, double childAspectRatio = 1.0, int spacing = 0,
                               QWidget* parent = nullptr);

  void setChildren(const QList<QWidget*>& children);
  const QList<QPointer<QWidget>>& cells() const { return children_; }
  QRect cellRect(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCells();

  int crossAxisCount_;
  double childAspectRatio_;
  int spacing_;
  QWidget* content_;
  QList<QPointer<QWidget>> children_;
};

}  // namespace widgets
