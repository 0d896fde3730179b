#pragma once

#include <QVariantAnimation>

#include "app/widgets/reorderable_grid/reorderable_entity.h"
#include "app/widgets/reorderable_grid/reorderable_layer.h"

namespace widgets {

// While another child is dragged, shows this child where the drag has pushed it.
class ReorderableAnimatedDraggingContainer : public ReorderableLayer {
  Q_OBJECT

 public:
  static constexpr int kShiftMs = 300;

  ReorderableAnimatedDraggingContainer(QWidget* child, ReorderableEntity entity, bool isDragging,
                                       QWidget* parent = nullptr);

  void setState(const ReorderableEntity& entity, bool isDragging);
  QPointF translation() const override { return translation_; }
  QPointF _translationValuesWhileDragging() const;
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
  const QVariantAnimation& animation() const { return animation_; }

 private:
  void applyTarget();
  void setTranslation(QPointF translation);

  ReorderableEntity entity_;
  bool isDragging_ = false;
  QPointF target_{0, 0};
  QPointF translation_{0, 0};
  QVariantAnimation animation_;
};

}  // namespace widgets
