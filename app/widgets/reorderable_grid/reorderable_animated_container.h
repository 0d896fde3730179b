#pragma once

#include <QPointer>
#include <QWidget>

#include "app/widgets/reorderable_grid/reorderable_animated_dragging_container.h"
#include "app/widgets/reorderable_grid/reorderable_animated_opacity.h"
#include "app/widgets/reorderable_grid/reorderable_animated_updated_container.h"
#include "app/widgets/reorderable_grid/reorderable_draggable.h"

namespace widgets {

// The slot a grid lays out for one child. The child's layers are shown beside the slot rather than
// inside it, because a shifted or sliding child must be able to leave its slot without being
// clipped by it.
class ReorderableAnimatedContainer : public QWidget {
  Q_OBJECT

 public:
  ReorderableAnimatedContainer(ReorderableDraggable* child, const ReorderableEntity& entity, bool isDragging,
                               ReorderableAnimatedUpdatedContainer::MovingFinishedCallback onMovingFinished,
                               ReorderableAnimatedOpacity::FadeFinishedCallback onOpacityFinished,
                               QWidget* parent = nullptr);
  ~ReorderableAnimatedContainer() override;

  void setState(const ReorderableEntity& entity, bool isDragging);

  ReorderableAnimatedOpacity* opacityLayer() const { return opacity_; }
  ReorderableAnimatedDraggingContainer* draggingLayer() const { return dragging_; }
  ReorderableAnimatedUpdatedContainer* updatedLayer() const { return updated_; }
  ReorderableDraggable* draggable() const { return draggable_; }
  // Where the child is shown, relative to the slot's parent.
  QRect shownGeometry() const;

 protected:
  bool event(QEvent* event) override;

 private:
  void placeLayers();

  QPointer<ReorderableAnimatedOpacity> opacity_;
  ReorderableAnimatedDraggingContainer* dragging_ = nullptr;
  ReorderableAnimatedUpdatedContainer* updated_ = nullptr;
  ReorderableDraggable* draggable_ = nullptr;
};

}  // namespace widgets
