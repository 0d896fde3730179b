#pragma once

#include <functional>

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include "app/widgets/reorderable_grid/reorderable_entity.h"
#include "app/widgets/reorderable_grid/reorderable_layer.h"

namespace widgets {

// Fades a newly added child in once.
class ReorderableAnimatedOpacity : public ReorderableLayer {
  Q_OBJECT

 public:
  using FadeFinishedCallback = std::function<void(const QString& childKey)>;

  static constexpr int kFadeMs = 500;

  ReorderableAnimatedOpacity(QWidget* child, ReorderableEntity entity, FadeFinishedCallback onOpacityFinished,
                             QWidget* parent = nullptr);

  void setEntity(const ReorderableEntity& entity);
  double opacity() const { return opacity_; }
  bool isFading() const { return isFading_; }
  const QVariantAnimation& animationController() const { return _animationController; }

 private:
  void _updateOpacity();
  void applyOpacity(double opacity);

  ReorderableEntity entity_;
  FadeFinishedCallback onOpacityFinished_;
  QVariantAnimation _animationController;
  QGraphicsOpacityEffect* effect_ = nullptr;
  double opacity_ = 1;
  bool isFading_ = false;
};

}  // namespace widgets
