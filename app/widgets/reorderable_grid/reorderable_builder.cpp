#include "app/widgets/reorderable_grid/reorderable_builder.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <QScreen>
#include <QVBoxLayout>

#include "app/widgets/reorderable_grid/reorderable_layer.h"

namespace widgets {

ReorderableBuilder::ReorderableBuilder(Settings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)) {
  if (!settings_.builder) throw std::invalid_argument("ReorderableBuilder needs a grid builder");
  if (!settings_.onReorder) throw std::invalid_argument("ReorderableBuilder needs a reorder callback");
  ReorderableScrollingListener::Settings listenerSettings;
  listenerSettings.enableScrollingWhileDragging = settings_.enableScrollingWhileDragging;
  listenerSettings.automaticScrollExtent = settings_.automaticScrollExtent;
  listenerSettings.onDragUpdate = [this](QPointF position) { _checkForCollisions(position); };
  listenerSettings.onDragEnd = [this] { _handleDragEnd(); };
  listenerSettings.onScrollUpdate = [this](double pixels) { _scrollPositionPixels = pixels; };
  listener_ = new ReorderableScrollingListener(std::move(listenerSettings), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(listener_);
  initChildrenMap(settings_.children);
  rebuild();
}

ReorderableBuilder::~ReorderableBuilder() {
  // Children report back while they are torn down; they must not reach a half-destroyed builder.
  destroying_ = true;
  delete listener_;
  for (auto& [key, container] : containers_) delete container.data();
  for (const QPointer<ReorderableAnimatedContainer>& container : retired_) delete container.data();
}

void ReorderableBuilder::retire(ReorderableAnimatedContainer* container) {
  if (container == nullptr) return;
  // The caller often removes a child from inside that child's own tap, so the child may still be
  // on the stack: hide it now and let the event loop destroy it.
  container->hide();
  container->deleteLater();
  retired_.erase(std::remove(retired_.begin(), retired_.end(), nullptr), retired_.end());
  retired_.push_back(container);
}

void ReorderableBuilder::initChildrenMap(const QList<ReorderableChild>& children) {
  std::set<QString> seen;
  int orderId = 0;
  for (const ReorderableChild& child : children) {
    if (!child.hasKey() || !seen.insert(child.key).second) continue;
    ReorderableEntity entity;
    entity.child = child;
    entity.originalOrderId = entity.updatedOrderId = orderId++;
    entity.isBuilding = true;
    entity.isNew = true;
    _childrenMap.push_back(entity);
  }
}

std::optional<ReorderableEntity> ReorderableBuilder::entity(const QString& key) const {
  for (const ReorderableEntity& e : _childrenMap) {
    if (e.key() == key) return e;
  }
  return std::nullopt;
}

ReorderableEntity* ReorderableBuilder::find(const QString& key) {
  for (ReorderableEntity& e : _childrenMap) {
    if (e.key() == key) return &e;
  }
  return nullptr;
}

bool ReorderableBuilder::isHeld(const ReorderableEntity& entity) const {
  // A removed child waiting to be destroyed may still report; its box no longer stands for a slot.
  return containers_.count(entity.key()) != 0;
}

void ReorderableBuilder::store(const ReorderableEntity& entity) {
  // A child removed meanwhile may still finish an animation; it has no entry to write to.
  if (ReorderableEntity* slot = find(entity.key())) *slot = entity;
}

ReorderableAnimatedContainer* ReorderableBuilder::containerFor(const QString& key) const {
  const auto it = containers_.find(key);
  return it == containers_.end() ? nullptr : it->second.data();
}

void ReorderableBuilder::setState() {
  if (rebuildPending_ || destroying_) return;
  rebuildPending_ = true;
  QMetaObject::invokeMethod(
      this, [this] { flush(); }, Qt::QueuedConnection);
}

void ReorderableBuilder::flush() {
  if (rebuildPending_) rebuild();
}

void ReorderableBuilder::rebuild() {
  rebuildPending_ = false;
  const QList<QWidget*> wrapped = _getDraggableChildren();
  listener_->setChild(settings_.builder(wrapped));
  listener_->setIsDragging(_draggedEntity.has_value());
}

ReorderableDraggable::Settings ReorderableBuilder::draggableSettings(const ReorderableEntity& entity) {
  ReorderableDraggable::Settings s;
  s.entity = entity;
  s.enableLongPress = settings_.enableLongPress;
  s.longPressDelayMs = settings_.longPressDelayMs;
  s.enableDraggable = settings_.enableDraggable && !isLocked(entity.updatedOrderId);
  s.onCreated = [this](const ReorderableEntity& e, QWidget* box) { return _handleCreated(e, box); };
  s.onBuilding = [this](const ReorderableEntity& e, QWidget* box) { return _handleBuilding(e, box); };
  s.onDragStarted = [this](const ReorderableEntity& e) { _handleDragStarted(e); };
  s.draggedEntity = _draggedEntity;
  return s;
}

QList<QWidget*> ReorderableBuilder::_getDraggableChildren() {
  std::vector<ReorderableEntity> ordered = _childrenMap;
  std::stable_sort(ordered.begin(), ordered.end(), [](const ReorderableEntity& a, const ReorderableEntity& b) {
    return a.originalOrderId < b.originalOrderId;
  });
  const bool isDragging = _draggedEntity.has_value();
  QList<QWidget*> wrapped;
  for (const ReorderableEntity& e : ordered) {
    QPointer<ReorderableAnimatedContainer>& container = containers_[e.key()];
    if (container == nullptr) {
      auto* draggable = new ReorderableDraggable(draggableSettings(e));
      container = new ReorderableAnimatedContainer(
          draggable, e, isDragging,
          [this](const ReorderableEntity& moved, QWidget* box) { _handleMovingFinished(moved, box); },
          [this](const QString& key) { _handleOpacityFinished(key); });
      container->setObjectName(e.key());
    } else {
      container->draggable()->update(draggableSettings(e));
      container->setState(e, isDragging);
    }
    wrapped.append(container);
  }
  return wrapped;
}

double ReorderableBuilder::_scrollPixels(const QWidget* from) const { return reorderableScrollPixels(from); }

std::optional<QPointF> ReorderableBuilder::_getOffset(int orderId, QWidget* box) {
  if (const auto cached = _offsetMap.find(orderId); cached != _offsetMap.end()) return cached->second;
  const std::optional<QPointF> corner = reorderableWindowPosition(box);
  if (!corner) return std::nullopt;
  const QPointF offset(std::max(0.0, corner->x()), std::max(0.0, corner->y()) + _scrollPixels(box));
  _offsetMap[orderId] = offset;
  return offset;
}

std::optional<ReorderableEntity> ReorderableBuilder::_handleCreated(const ReorderableEntity& entity, QWidget* box) {
  if (destroying_ || !isHeld(entity)) return std::nullopt;
  const std::optional<QPointF> offset = _getOffset(entity.updatedOrderId, box);
  if (!offset) return std::nullopt;
  const ReorderableEntity measured = entity.copyWith(ReorderableEntity::Changes()
                                                         .withSize(box != nullptr ? QSizeF(box->size()) : entity.size)
                                                         .withOriginalOffset(*offset)
                                                         .withUpdatedOffset(*offset)
                                                         .withIsBuilding(false));
  store(measured);
  return measured;
}

std::optional<ReorderableEntity> ReorderableBuilder::_handleBuilding(const ReorderableEntity& entity, QWidget* box) {
  if (destroying_ || !isHeld(entity)) return std::nullopt;
  const std::optional<QPointF> offset = _getOffset(entity.updatedOrderId, box);
  if (!offset) return std::nullopt;
  const ReorderableEntity measured = entity.copyWith(ReorderableEntity::Changes()
                                                         .withSize(box != nullptr ? QSizeF(box->size()) : entity.size)
                                                         .withUpdatedOffset(*offset)
                                                         .withIsBuilding(false));
  store(measured);
  setState();
  return measured;
}

void ReorderableBuilder::_handleDragStarted(const ReorderableEntity& entity) {
  if (destroying_) return;
  const std::optional<ReorderableEntity> current = this->entity(entity.key());
  _draggedEntity = current ? *current : entity;
  _scrollPositionPixels = _scrollPixels(grid());
  listener_->setIsDragging(true);
  setState();
}

void ReorderableBuilder::_handleMovingFinished(const ReorderableEntity& entity, QWidget* box) {
  if (destroying_ || !isHeld(entity)) return;
  std::optional<QPointF> offset;
  QSizeF size = entity.size;
  if (entity.hasSwappedOrder) {
    offset = entity.updatedOffset;
  } else {
    offset = _getOffset(entity.updatedOrderId, box);
    if (box != nullptr && !box->size().isEmpty()) size = box->size();
  }
  if (!offset) return;
  store(entity.copyWith(ReorderableEntity::Changes()
                            .withSize(size)
                            .withOriginalOrderId(entity.updatedOrderId)
                            .withOriginalOffset(*offset)
                            .withUpdatedOffset(*offset)
                            .withHasSwappedOrder(false)));
  setState();
}

void ReorderableBuilder::_handleOpacityFinished(const QString& childKey) {
  if (destroying_) return;
  if (ReorderableEntity* entity = find(childKey))
    *entity = entity->copyWith(ReorderableEntity::Changes().withIsNew(false));
}

std::optional<ReorderableEntity> ReorderableBuilder::_getCollisionMapEntry(QPointF position) const {
  for (const ReorderableEntity& e : _childrenMap) {
    if (e.key() == _draggedEntity->key()) continue;
    // An unmeasured child has no place yet; its (0, 0) corner is not a slot.
    if (e.size.isEmpty()) continue;
    const QPointF topLeft = e.updatedOffset;
    const QPointF bottomRight = topLeft + QPointF(e.size.width(), e.size.height());
    if (position.x() >= topLeft.x() && position.x() <= bottomRight.x() && position.y() >= topLeft.y() &&
        position.y() <= bottomRight.y())
      return e;
  }
  return std::nullopt;
}

void ReorderableBuilder::_checkForCollisions(QPointF windowPosition) {
  if (!_draggedEntity) return;
  const QPointF pointer(windowPosition.x(), windowPosition.y() + _scrollPositionPixels);
  const std::optional<ReorderableEntity> hit = _getCollisionMapEntry(pointer);
  if (!hit || isLocked(hit->updatedOrderId)) return;
  const QString draggedKey = _draggedEntity->key();
  const int distance = _draggedEntity->updatedOrderId - hit->updatedOrderId;
  if (distance >= 2) {
    _updateMultipleCollisions(hit->updatedOrderId, draggedKey, true);
  } else if (distance <= -2) {
    _updateMultipleCollisions(hit->updatedOrderId, draggedKey, false);
  } else {
    _updateCollision(*hit, draggedKey);
  }
}

void ReorderableBuilder::_updateCollision(const ReorderableEntity& collision, const QString& draggedKey) {
  if (isLocked(collision.updatedOrderId) || !_draggedEntity || _draggedEntity->key() != draggedKey) return;
  const ReorderableEntity dragged = *_draggedEntity;
  const ReorderableEntity movedHit = collision.copyWith(
      ReorderableEntity::Changes().withUpdatedOrderId(dragged.updatedOrderId).withUpdatedOffset(dragged.updatedOffset));
  const ReorderableEntity movedDragged = dragged.copyWith(ReorderableEntity::Changes()
                                                              .withUpdatedOrderId(collision.updatedOrderId)
                                                              .withUpdatedOffset(collision.updatedOffset));
  store(movedHit);
  store(movedDragged);
  _draggedEntity = movedDragged;
  setState();
}

void ReorderableBuilder::_updateMultipleCollisions(int collisionOrderId, const QString& draggedKey, bool isBackwards) {
  const int step = isBackwards ? -1 : 1;
  int orderId = _draggedEntity->updatedOrderId;
  while (orderId != collisionOrderId) {
    orderId += step;
    if (isLocked(orderId)) continue;
    const auto it = std::find_if(_childrenMap.begin(), _childrenMap.end(), [&](const ReorderableEntity& e) {
      return e.updatedOrderId == orderId && e.key() != draggedKey;
    });
    if (it != _childrenMap.end()) _updateCollision(*it, draggedKey);
  }
}

void ReorderableBuilder::_handleDragEnd() {
  if (!_draggedEntity) return;
  const ReorderableEntity dragged = *_draggedEntity;
  _draggedEntity.reset();
  listener_->setIsDragging(false);
  if (dragged.originalOrderId != dragged.updatedOrderId) {
    for (ReorderableEntity& e : _childrenMap) {
      e = e.copyWith(
          ReorderableEntity::Changes().withOriginalOrderId(e.updatedOrderId).withOriginalOffset(e.updatedOffset));
    }
    const QList<OrderUpdateEntity> moves = _getOrderUpdateEntities(dragged.originalOrderId, dragged.updatedOrderId);
    // The caller usually hands back a reordered list from inside the callback, and may even close
    // the view that holds this builder.
    QPointer<ReorderableBuilder> self(this);
    settings_.onReorder(moves);
    if (self == nullptr) return;
  }
  setState();
}

QList<OrderUpdateEntity> ReorderableBuilder::_getOrderUpdateEntities(int oldIndex, int newIndex) const {
  if (oldIndex == newIndex) return {};
  QList<OrderUpdateEntity> moves{{oldIndex, newIndex}};
  const int step = newIndex < oldIndex ? -1 : 1;
  int position = oldIndex;
  int runStart = oldIndex;
  int count = 0;
  bool inLockedRun = false;
  while (position != newIndex) {
    position += step;
    if (isLocked(position)) {
      inLockedRun = true;
    } else if (inLockedRun) {
      moves.append({position - step, runStart + step * count});
      count = 0;
      inLockedRun = false;
      runStart = position;
    } else {
      ++count;
    }
  }
  return moves;
}

std::optional<int> ReorderableBuilder::_getRemovedOrAddedOrderId(const QList<ReorderableChild>& children) const {
  const auto mapSize = qsizetype(_childrenMap.size());
  if (mapSize < children.size()) {
    for (int i = 0; i < children.size(); ++i) {
      if (!entity(children[i].key)) return i;
    }
  } else if (mapSize > children.size()) {
    for (int i = 0; i < mapSize; ++i) {
      const QString& key = _childrenMap[size_t(i)].key();
      const bool stillThere =
          std::any_of(children.begin(), children.end(), [&](const ReorderableChild& c) { return c.key == key; });
      if (!stillThere) return i;
    }
  }
  return std::nullopt;
}

void ReorderableBuilder::setChildren(const QList<ReorderableChild>& children) {
  settings_.children = children;
  _handleUpdatedChildren(children);
}

void ReorderableBuilder::_handleUpdatedChildren(const QList<ReorderableChild>& children) {
  const std::optional<int> changedAt = _getRemovedOrAddedOrderId(children);
  std::vector<ReorderableEntity> updated;
  std::set<QString> seen;
  int orderId = 0;
  for (const ReorderableChild& child : children) {
    if (!child.hasKey() || !seen.insert(child.key).second) continue;
    const int n = orderId++;
    const bool isAfterChange = changedAt && n >= *changedAt;
    ReorderableEntity next;
    if (const std::optional<ReorderableEntity> old = entity(child.key)) {
      const auto cached = _offsetMap.find(n);
      next = *old;
      next.child = child;
      next.updatedOrderId = n;
      next.updatedOffset = cached != _offsetMap.end() ? cached->second : old->updatedOffset;
      next.isBuilding = cached == _offsetMap.end();
      next.isNew = false;
      next.hasSwappedOrder = old->originalOrderId != n && !isAfterChange;
    } else {
      next.child = child;
      next.originalOrderId = next.updatedOrderId = n;
      next.isNew = true;
    }
    updated.push_back(next);
  }
  _childrenMap = std::move(updated);
  for (auto it = containers_.begin(); it != containers_.end();) {
    if (seen.count(it->first) == 0) {
      retire(it->second);
      it = containers_.erase(it);
    } else {
      ++it;
    }
  }
  // A drag whose child was taken away has nothing left to drop.
  if (_draggedEntity && !find(_draggedEntity->key())) {
    _draggedEntity.reset();
    listener_->setIsDragging(false);
  }
  setState();
}

void ReorderableBuilder::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchScreen();
}

void ReorderableBuilder::watchScreen() {
  if (screenConnection_) return;
  QScreen* screen = this->screen();
  if (screen == nullptr) return;
  orientation_ = currentOrientation();
  screenConnection_ = connect(screen, &QScreen::orientationChanged, this, [this] { didChangeMetrics(); });
}

Qt::ScreenOrientation ReorderableBuilder::currentOrientation() const {
  const QScreen* screen = this->screen();
  return screen != nullptr ? screen->orientation() : Qt::PrimaryOrientation;
}

void ReorderableBuilder::didChangeMetrics() {
  reorderableAfterFrame(this, [this] {
    const Qt::ScreenOrientation now = currentOrientation();
    if (now == orientation_) return;
    orientation_ = now;
    for (ReorderableEntity& e : _childrenMap) e.isBuilding = true;
    _offsetMap.clear();
    setState();
  });
}

}  // namespace widgets
