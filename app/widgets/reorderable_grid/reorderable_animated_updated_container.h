#pragma once

#include <functional>
#include <optional>

#include <QVariantAnimation>

#include "app/widgets/reorderable_grid/reorderable_entity.h"
#include "app/widgets/reorderable_grid/reorderable_layer.h"

namespace widgets {

// Slides a child between its old and new slot after the children list changed.
class ReorderableAnimatedUpdatedContainer : public ReorderableLayer {
  Q_OBJECT

 public:
  using MovingFinishedCallback = std::function<void(const ReorderableEntity&, QWidget* box)>;

  static constexpr int kSlideMs = 200;

  ReorderableAnimatedUpdatedContainer(QWidget* child, ReorderableEntity entity, bool isDragging,
                                      MovingFinishedCallback onMovingFinished, QWidget* parent = nullptr);

  void setState(const ReorderableEntity& entity, bool isDragging);
  QPointF translation() const override;
  // The slide's current value, whether or not a drag suppresses it.
  QPointF animationOffset() const;
  bool isSliding() const { return animationController.state() == QAbstractAnimation::Running; }
  bool isBoxVisible() const { return visible_; }

  QVariantAnimation animationController;

 private:
  struct OffsetTween {
    QPointF begin;
    QPointF end;
  };

  void _handleIsBuilding();
  void _updateAnimationTranslation(bool isNewlyCreated);
  QPointF _getOffsetDiff(bool isNewlyCreated) const;
  void _getAnimation(QPointF distance);
  void setBoxVisible(bool visible);

  ReorderableEntity entity_;
  bool isDragging_ = false;
  MovingFinishedCallback onMovingFinished_;
  std::optional<OffsetTween> _animationOffset;
  bool visible_ = true;
};

}  // namespace widgets
