#pragma once

#include <gtest/gtest.h>

#include <map>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/widgets/reorderable_grid/reorderable_builder.h"
#include "app/widgets/reorderable_grid/reorderable_grid_view.h"

// A shown window with a two-column grid of 200 x 100 cells whose caller keeps its own list of keys
// and applies every reported move to it, as the result grid of the index screen does.
class GridFixture : public ::testing::Test {
 protected:
  struct Options {
    QStringList keys{"a", "b", "c", "d", "e"};
    QList<int> locked;
    bool enableDraggable = true;
    int spacing = 0;

    Options& withKeys(QStringList value) {
      keys = std::move(value);
      return *this;
    }
    Options& withLocked(QList<int> value) {
      locked = std::move(value);
      return *this;
    }
    Options& withDraggable(bool value) {
      enableDraggable = value;
      return *this;
    }
    Options& withSpacing(int value) {
      spacing = value;
      return *this;
    }
  };

  void TearDown() override;

  void build(const Options& options);
  void build() { build(Options{}); }
  QList<widgets::ReorderableChild> childrenFor(const QStringList& keys);
  // Lets pending rebuilds and measurements run until every child has a measured place.
  void settle();
  // Waits (bounded) until no slide or fade is running any more.
  void finishAnimations();
  QPoint cellCenter(int slot) const;
  QPoint gapBetweenColumns(int row) const;
  QWindow* handle() const { return window_->windowHandle(); }
  void press(QPoint at);
  void lift(int slot) { liftAt(cellCenter(slot)); }
  void liftAt(QPoint at);
  void moveTo(QPoint at);
  void release(QPoint at);
  widgets::ReorderableEntity entity(const QString& key) const;
  // The keys ordered by the slot each child currently takes.
  QStringList keysByUpdatedOrder() const;
  // The keys in the order the grid lays them out.
  QStringList keysByLayout() const;

  std::unique_ptr<QWidget> window_;
  QPointer<widgets::ReorderableBuilder> builder_;
  QPointer<widgets::ReorderableGridView> gridView_;
  std::map<QString, QPointer<QWidget>> views_;
  QStringList callerOrder_;
  QList<QList<widgets::OrderUpdateEntity>> reports_;
  int spacing_ = 0;
};
