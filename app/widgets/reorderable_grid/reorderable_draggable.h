#pragma once

#include <functional>
#include <optional>

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/widgets/reorderable_grid/reorderable_entity.h"

namespace widgets {

// The floating copy of a lifted child: a picture of the child at its measured size with a shadow
// that grows with `progress` (0 = plain rectangle, 1 = full drag decoration).
class ReorderableDragFeedback : public QWidget {
  Q_OBJECT

 public:
  // Shadow of the full decoration: black at 20 %, spread 5, blur 6, offset (0, 3).
  static constexpr double kShadowOpacity = 0.2;
  static constexpr double kShadowSpread = 5;
  static constexpr double kShadowBlur = 6;
  static constexpr double kShadowOffsetY = 3;

  ReorderableDragFeedback(const QPixmap& picture, QSizeF childSize, QWidget* parent);

  QSizeF childSize() const { return childSize_; }
  double progress() const { return progress_; }
  void setProgress(double progress);
  // Puts the child's top-left corner at `corner` (window coordinates).
  void moveChildCornerTo(QPointF corner);
  // The child's rectangle in window coordinates.
  QRectF childRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static int margin();

  QPixmap picture_;
  QSizeF childSize_;
  double progress_ = 0;
};

// Measures one grid child and lifts it on a long press. It reports to the builder only through its
// callbacks and never edits the builder's data.
class ReorderableDraggable : public QWidget {
  Q_OBJECT

 public:
  using CreatedCallback = std::function<std::optional<ReorderableEntity>(const ReorderableEntity&, QWidget* box)>;
  using DragStartedCallback = std::function<void(const ReorderableEntity&)>;

  static constexpr int kDecorationMs = 250;

  struct Settings {
    ReorderableEntity entity;
    bool enableLongPress = true;
    int longPressDelayMs = 500;
    bool enableDraggable = true;
    CreatedCallback onCreated;
    CreatedCallback onBuilding;
    DragStartedCallback onDragStarted;
    std::optional<ReorderableEntity> draggedEntity;
  };

  explicit ReorderableDraggable(Settings settings, QWidget* parent = nullptr);
  ~ReorderableDraggable() override;

  // A rebuild by the builder: new entity, drag state and permissions.
  void update(Settings settings);

  const ReorderableEntity& reorderableEntity() const { return _reorderableEntity; }
  QWidget* box() const { return box_; }
  bool isLifted() const { return feedback_ != nullptr; }
  ReorderableDragFeedback* feedback() const { return feedback_; }
  const QVariantAnimation& controller() const { return _controller; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _handleCreated();
  void _callOnCreated();
  void _handleUpdated();
  void _handleDragStarted();
  void _handleDragEnd();
  void showChild();
  void watchChildTree(QWidget* root);
  void updateBoxVisibility();
  void cancelPress();
  bool handlePointer(QEvent* event);
  bool isDraggedChild() const;

  Settings settings_;
  ReorderableEntity _reorderableEntity;
  QWidget* box_ = nullptr;
  QPointer<QWidget> shownChild_;
  QVariantAnimation _controller;
  QTimer longPress_;
  std::optional<QPointF> pressWindowPos_;
  QPointF lastWindowPos_;
  QPointF grabOffset_;
  QPointer<ReorderableDragFeedback> feedback_;
  QPointer<QWindow> watchedWindow_;
  bool createdReported_ = false;
};

}  // namespace widgets
