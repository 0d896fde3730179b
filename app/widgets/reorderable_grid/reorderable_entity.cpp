#include "app/widgets/reorderable_grid/reorderable_entity.h"

namespace widgets {

ReorderableEntity ReorderableEntity::copyWith(const Changes& changes) const {
  ReorderableEntity copy = *this;
  if (changes.child) copy.child = *changes.child;
  if (changes.size) copy.size = *changes.size;
  if (changes.originalOrderId) copy.originalOrderId = *changes.originalOrderId;
  if (changes.updatedOrderId) copy.updatedOrderId = *changes.updatedOrderId;
  if (changes.originalOffset) copy.originalOffset = *changes.originalOffset;
  if (changes.updatedOffset) copy.updatedOffset = *changes.updatedOffset;
  if (changes.isBuilding) copy.isBuilding = *changes.isBuilding;
  if (changes.isNew) copy.isNew = *changes.isNew;
  if (changes.hasSwappedOrder) copy.hasSwappedOrder = *changes.hasSwappedOrder;
  return copy;
}

}  // namespace widgets
