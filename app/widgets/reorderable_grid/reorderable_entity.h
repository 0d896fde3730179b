#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

namespace widgets {

// One child of a reorderable grid as the caller hands it over. An empty key means "no key": such
// a child cannot be tracked across rebuilds and is left out of the grid.
struct ReorderableChild {
  QString key;
  QPointer<QWidget> view;

  bool hasKey() const { return !key.isEmpty(); }
  bool operator==(const ReorderableChild& other) const { return key == other.key && view == other.view; }
};

// What the grid knows about one child: where it is laid out, where it currently shows, and which
// animations it still owes. Values are replaced, never edited, so that every layer can tell a
// changed entity from the one it already shows.
class ReorderableEntity {
 public:
  // The fields copyWith replaces; unset ones keep their value.
  struct Changes {
    std::optional<ReorderableChild> child;
    std::optional<QSizeF> size;
    std::optional<int> originalOrderId;
    std::optional<int> updatedOrderId;
    std::optional<QPointF> originalOffset;
    std::optional<QPointF> updatedOffset;
    std::optional<bool> isBuilding;
    std::optional<bool> isNew;
    std::optional<bool> hasSwappedOrder;

    Changes& withChild(const ReorderableChild& value) {
      child = value;
      return *this;
    }
    Changes& withSize(const QSizeF& value) {
      size = value;
      return *this;
    }
    Changes& withOriginalOrderId(int value) {
      originalOrderId = value;
      return *this;
    }
    Changes& withUpdatedOrderId(int value) {
      updatedOrderId = value;
      return *this;
    }
    Changes& withOriginalOffset(const QPointF& value) {
      originalOffset = value;
      return *this;
    }
    Changes& withUpdatedOffset(const QPointF& value) {
      updatedOffset = value;
      return *this;
    }
    Changes& withIsBuilding(bool value) {
      isBuilding = value;
      return *this;
    }
    Changes& withIsNew(bool value) {
      isNew = value;
      return *this;
    }
    Changes& withHasSwappedOrder(bool value) {
      hasSwappedOrder = value;
      return *this;
    }
  };

  ReorderableChild child;
  QSizeF size{0, 0};
  int originalOrderId = 0;
  int updatedOrderId = 0;
  QPointF originalOffset{0, 0};
  QPointF updatedOffset{0, 0};
  bool isBuilding = false;
  bool isNew = false;
  bool hasSwappedOrder = false;

  ReorderableEntity copyWith(const Changes& changes) const;
  const QString& key() const { return child.key; }

  bool operator==(const ReorderableEntity& other) const = default;
};

// One move in the caller's list: remove at oldIndex, insert at newIndex. Moves apply in order.
struct OrderUpdateEntity {
  int oldIndex = 0;
  int newIndex = 0;

  bool operator==(const OrderUpdateEntity& other) const = default;
};

}  // namespace widgets
