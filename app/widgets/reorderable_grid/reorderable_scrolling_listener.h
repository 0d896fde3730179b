#pragma once

#include <functional>

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

namespace widgets {

// Passes the pointer to the grid's builder while a child is dragged. It listens at window level:
// once a child is lifted the widget that took the press is hidden, so widget events stop arriving.
class ReorderableScrollingListener : public QWidget {
  Q_OBJECT

 public:
  struct Settings {
    bool isDragging = false;
    bool enableScrollingWhileDragging = true;
    double automaticScrollExtent = 80;
    std::function<void(QPointF windowPosition)> onDragUpdate;
    std::function<void()> onDragEnd;
    std::function<void(double scrollPixels)> onScrollUpdate;
  };

  explicit ReorderableScrollingListener(Settings settings, QWidget* parent = nullptr);
  ~ReorderableScrollingListener() override;

  // `grid` is shown filling the listener; the previous grid is deleted when another one replaces it.
  void setChild(QWidget* grid);
  QWidget* child() const { return child_; }
  void setIsDragging(bool isDragging);
  bool isDragging() const { return settings_.isDragging; }

  // Measured when a drag starts: the grid's rectangle in the window, cut at the bottom of the screen.
  QRect visibleGridRect() const { return visibleGridRect_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _handleDragUpdate(QPointF windowPosition);
  void measureGrid();

  Settings settings_;
  QPointer<QWidget> child_;
  QPointer<QWindow> watchedWindow_;
  QRect visibleGridRect_;
};

}  // namespace widgets
