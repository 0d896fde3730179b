#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/widgets/reorderable_grid/reorderable_animated_container.h"
#include "app/widgets/reorderable_grid/reorderable_entity.h"
#include "app/widgets/reorderable_grid/reorderable_scrolling_listener.h"

namespace widgets {

// Makes a caller's grid reorderable by dragging. The builder owns the child views it is given and
// reports a finished drag only through `onReorder`; the caller then reorders its own list and
// hands the new children back with setChildren().
class ReorderableBuilder : public QWidget {
  Q_OBJECT

 public:
  // Receives the wrapped children in display order and returns the scrollable grid showing them.
  // Returning the same grid on every call keeps its scroll position.
  using GridBuilder = std::function<QWidget*(const QList<QWidget*>& children)>;
  using ReorderCallback = std::function<void(const QList<OrderUpdateEntity>& moves)>;

  struct Settings {
    QList<ReorderableChild> children;
    QList<int> lockedIndices;
    bool enableLongPress = true;
    int longPressDelayMs = 500;
    bool enableDraggable = true;
    bool enableScrollingWhileDragging = true;
    double automaticScrollExtent = 80;
    GridBuilder builder;
    ReorderCallback onReorder;
  };

  // Throws std::invalid_argument when the grid builder or the reorder callback is missing.
  explicit ReorderableBuilder(Settings settings, QWidget* parent = nullptr);
  ~ReorderableBuilder() override;

  // The caller's rebuild with a new list of children.
  void setChildren(const QList<ReorderableChild>& children);

  // The children map, in the order of the children list.
  const std::vector<ReorderableEntity>& entities() const { return _childrenMap; }
  std::optional<ReorderableEntity> entity(const QString& key) const;
  const std::optional<ReorderableEntity>& draggedEntity() const { return _draggedEntity; }
  ReorderableAnimatedContainer* containerFor(const QString& key) const;
  ReorderableScrollingListener* listener() const { return listener_; }
  QWidget* grid() const { return listener_->child(); }

  // Runs a scheduled rebuild now rather than on the next turn of the event loop.
  void flush();

  QList<OrderUpdateEntity> _getOrderUpdateEntities(int oldIndex, int newIndex) const;
  // Pointer moves while dragging, in window coordinates.
  void _checkForCollisions(QPointF windowPosition);
  void _handleDragEnd();
  // Window metrics changed; only an orientation change matters.
  void didChangeMetrics();

 protected:
  // The orientation the builder compares against; a seam for displays that cannot rotate here.
  virtual Qt::ScreenOrientation currentOrientation() const;
  void showEvent(QShowEvent* event) override;

 private:
  void initChildrenMap(const QList<ReorderableChild>& children);
  void _handleUpdatedChildren(const QList<ReorderableChild>& children);
  std::optional<int> _getRemovedOrAddedOrderId(const QList<ReorderableChild>& children) const;
  QList<QWidget*> _getDraggableChildren();
  ReorderableDraggable::Settings draggableSettings(const ReorderableEntity& entity);
  std::optional<QPointF> _getOffset(int orderId, QWidget* box);
  std::optional<ReorderableEntity> _handleCreated(const ReorderableEntity& entity, QWidget* box);
  std::optional<ReorderableEntity> _handleBuilding(const ReorderableEntity& entity, QWidget* box);
  void _handleDragStarted(const ReorderableEntity& entity);
  void _handleMovingFinished(const ReorderableEntity& entity, QWidget* box);
  void _handleOpacityFinished(const QString& childKey);
  std::optional<ReorderableEntity> _getCollisionMapEntry(QPointF position) const;
  void _updateCollision(const ReorderableEntity& collision, const QString& draggedKey);
  void _updateMultipleCollisions(int collisionOrderId, const QString& draggedKey, bool isBackwards);
  double _scrollPixels(const QWidget* from) const;
  bool isLocked(int orderId) const { return settings_.lockedIndices.contains(orderId); }
  ReorderableEntity* find(const QString& key);
  bool isHeld(const ReorderableEntity& entity) const;
  void store(const ReorderableEntity& entity);
  void setState();
  void rebuild();
  void watchScreen();
  void retire(ReorderableAnimatedContainer* container);

  Settings settings_;
  std::optional<ReorderableEntity> _draggedEntity;
  std::vector<ReorderableEntity> _childrenMap;
  std::map<int, QPointF> _offsetMap;
  double _scrollPositionPixels = 0;
  std::map<QString, QPointer<ReorderableAnimatedContainer>> containers_;
  // Removed children waiting for the event loop to destroy them.
  std::vector<QPointer<ReorderableAnimatedContainer>> retired_;
  ReorderableScrollingListener* listener_ = nullptr;
  Qt::ScreenOrientation orientation_ = Qt::PrimaryOrientation;
  QMetaObject::Connection screenConnection_;
  bool rebuildPending_ = false;
  bool destroying_ = false;
};

}  // namespace widgets
