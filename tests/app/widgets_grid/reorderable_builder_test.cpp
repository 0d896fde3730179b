#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/widget_collections/scale_tap.h"
#include "tests/app/widgets_grid/grid_fixture.h"

using widgets::OrderUpdateEntity;
using widgets::ReorderableBuilder;
using widgets::ReorderableChild;

namespace {

QStringList applyMoves(QStringList list, const QList<OrderUpdateEntity>& moves) {
  for (const OrderUpdateEntity& move : moves) list.move(move.oldIndex, move.newIndex);
  return list;
}

}  // namespace

TEST_F(GridFixture, ChildrenWithoutKeyOrWithARepeatedKeyAreLeftOut) {
  build();
  auto* extra = new QLabel("again");
  auto* keyless = new QLabel("keyless");
  QList<ReorderableChild> children = childrenFor({"a", "b"});
  children.insert(1, {"a", extra});
  children.insert(0, {"", keyless});
  builder_->setChildren(children);
  builder_->flush();

  ASSERT_EQ(builder_->entities().size(), 2u);
  EXPECT_EQ(keysByLayout(), QStringList({"a", "b"}));
  EXPECT_EQ(entity("a").child.view, views_["a"]);
  EXPECT_EQ(entity("b").updatedOrderId, 1);
  delete extra;
  delete keyless;
}

TEST_F(GridFixture, EveryChildIsMeasuredAtItsSlotInWindowCoordinates) {
  build(Options().withSpacing(10));
  for (int slot = 0; slot < 5; ++slot) {
    const auto& e = builder_->entities()[size_t(slot)];
    const QRect cell = gridView_->cellRect(slot);
    EXPECT_EQ(e.originalOrderId, slot);
    EXPECT_EQ(e.originalOffset, QPointF(gridView_->viewport()->mapTo(window_.get(), cell.topLeft())))
        << e.key().toStdString();
    EXPECT_EQ(e.updatedOffset, e.originalOffset);
    EXPECT_EQ(e.size, QSizeF(cell.size()));
  }
}

TEST_F(GridFixture, DraggingTheFirstOntoTheFourthShiftsTheOnesBetweenAndReportsOneMove) {
  build();
  lift(0);
  moveTo(cellCenter(3));

  EXPECT_EQ(keysByUpdatedOrder(), QStringList({"b", "c", "d", "a", "e"}));
  EXPECT_EQ(entity("a").updatedOffset, entity("d").originalOffset);
  EXPECT_EQ(entity("b").updatedOffset, entity("a").originalOffset);
  EXPECT_EQ(entity("e").updatedOrderId, 4);
  EXPECT_TRUE(reports_.isEmpty()) << "nothing is reported before the release";

  release(cellCenter(3));
  ASSERT_EQ(reports_.size(), 1);
  EXPECT_EQ(reports_[0], QList<OrderUpdateEntity>({{0, 3}}));
  EXPECT_FALSE(builder_->draggedEntity().has_value());
  builder_->flush();
  EXPECT_EQ(callerOrder_, QStringList({"b", "c", "d", "a", "e"}));
  EXPECT_EQ(keysByLayout(), callerOrder_);
  for (const auto& e : builder_->entities()) {
    EXPECT_EQ(e.originalOrderId, e.updatedOrderId) << e.key().toStdString();
    EXPECT_FALSE(e.hasSwappedOrder) << e.key().toStdString();
  }
}

TEST_F(GridFixture, DraggingBackwardsOverSeveralChildrenMovesThemForward) {
  build();
  lift(4);
  moveTo(cellCenter(1));
  EXPECT_EQ(keysByUpdatedOrder(), QStringList({"a", "e", "b", "c", "d"}));
  release(cellCenter(1));
  ASSERT_EQ(reports_.size(), 1);
  EXPECT_EQ(reports_[0], QList<OrderUpdateEntity>({{4, 1}}));
}

TEST_F(GridFixture, DraggingOntoANeighbourSwapsOnlyThoseTwo) {
  build();
  lift(2);
  moveTo(cellCenter(3));
  EXPECT_EQ(keysByUpdatedOrder(), QStringList({"a", "b", "d", "c", "e"}));
  release(cellCenter(3));
  ASSERT_EQ(reports_.size(), 1);
  EXPECT_EQ(reports_[0], QList<OrderUpdateEntity>({{2, 3}}));
}

TEST_F(GridFixture, ADragThatEndsWhereItStartedReportsNothing) {
  build();
  lift(0);
  moveTo(cellCenter(1));
  ASSERT_EQ(entity("a").updatedOrderId, 1);
  // Back over its own first slot, which the neighbour now holds.
  moveTo(cellCenter(0));
  EXPECT_EQ(keysByUpdatedOrder(), QStringList({"a", "b", "c", "d", "e"}));
  release(cellCenter(0));
  EXPECT_TRUE(reports_.isEmpty());
  EXPECT_FALSE(builder_->draggedEntity().has_value());

  // A plain long press and release is a drag that never moved.
  lift(3);
  release(cellCenter(3));
  EXPECT_TRUE(reports_.isEmpty());
  EXPECT_FALSE(builder_->draggedEntity().has_value());
}

TEST_F(GridFixture, APointerOverTheGapBetweenChildrenChangesNothing) {
  build(Options().withSpacing(20));
  const auto before = builder_->entities();
  lift(0);
  moveTo(gapBetweenColumns(0));
  moveTo(gapBetweenColumns(1));
  EXPECT_EQ(builder_->entities(), before);
}

TEST_F(GridFixture, ALockedChildStaysInPlaceAndTheMovesRebuildTheSameOrder) {
  build(Options().withLocked({2}));
  lift(0);
  moveTo(cellCenter(4));
  EXPECT_EQ(keysByUpdatedOrder(), QStringList({"b", "d", "c", "e", "a"}));
  release(cellCenter(4));
  ASSERT_EQ(reports_.size(), 1);
  EXPECT_EQ(reports_[0], QList<OrderUpdateEntity>({{0, 4}, {2, 1}}));
  EXPECT_EQ(callerOrder_, QStringList({"b", "d", "c", "e", "a"}));
}

TEST_F(GridFixture, APointerOverALockedChildChangesNothing) {
  build(Options().withLocked({1}));
  const auto before = builder_->entities();
  lift(0);
  moveTo(cellCenter(1));
  EXPECT_EQ(builder_->entities(), before);
}

TEST_F(GridFixture, MovesFromOneDragReplayTheBuildersOrderOnTheCallersList) {
  struct Case {
    QList<int> locked;
    int from;
    int to;
    QList<OrderUpdateEntity> moves;
  };
  const QList<Case> cases{
      {{}, 0, 3, {{0, 3}}},
      {{}, 4, 0, {{4, 0}}},
      {{2}, 0, 4, {{0, 4}, {2, 1}}},
      {{1}, 3, 0, {{3, 0}, {1, 2}}},
      {{1, 2}, 0, 4, {{0, 4}, {2, 0}}},
      {{}, 2, 2, {}},
  };
  const QStringList keys{"a", "b", "c", "d", "e"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to << " locked " << c.locked.size());
    reports_.clear();
    build(Options().withKeys(keys).withLocked(c.locked));
    lift(c.from);
    moveTo(cellCenter(c.to));
    const QStringList builderOrder = keysByUpdatedOrder();
    release(cellCenter(c.to));
    const QList<OrderUpdateEntity> moves = reports_.isEmpty() ? QList<OrderUpdateEntity>{} : reports_[0];
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(applyMoves(keys, moves), builderOrder);
    for (int locked : c.locked) EXPECT_EQ(builderOrder[locked], keys[locked]);
  }
}

TEST_F(GridFixture, WithoutLockedPositionsEveryChildCanBeDragged) {
  build();
  for (int slot = 0; slot < 5; ++slot) {
    lift(slot);
    EXPECT_EQ(builder_->draggedEntity()->originalOrderId, slot);
    release(cellCenter(slot));
  }
  EXPECT_TRUE(reports_.isEmpty());
}

TEST_F(GridFixture, AChildThatCannotBeDraggedIgnoresALongPress) {
  for (const bool lockedInstead : {false, true}) {
    SCOPED_TRACE(lockedInstead ? "locked" : "dragging off");
    build(lockedInstead ? Options().withLocked({0}) : Options().withDraggable(false));
    press(cellCenter(0));
    // Several long-press delays pass; the bound only proves the absence of a lift.
    base::processEventsUntil([] { return false; }, 200);
    EXPECT_FALSE(builder_->draggedEntity().has_value());
    EXPECT_FALSE(builder_->containerFor("a")->draggable()->isLifted());
    release(cellCenter(0));
  }
}

TEST_F(GridFixture, InsertingAtTheFrontFadesTheNewChildInAndMovesTheOthersOneSlotOn) {
  build();
  finishAnimations();
  callerOrder_.prepend("new");
  builder_->setChildren(childrenFor(callerOrder_));
  builder_->flush();

  const auto fresh = entity("new");
  EXPECT_TRUE(fresh.isNew);
  EXPECT_EQ(fresh.updatedOrderId, 0);
  EXPECT_LT(builder_->containerFor("new")->opacityLayer()->opacity(), 1.0);
  EXPECT_EQ(keysByLayout(), QStringList({"new", "a", "b", "c", "d", "e"}));
  for (int n = 1; n < callerOrder_.size(); ++n) {
    const auto moved = entity(callerOrder_[n]);
    EXPECT_EQ(moved.updatedOrderId, n);
    EXPECT_FALSE(moved.hasSwappedOrder) << "an insertion before it is no swap";
    EXPECT_FALSE(moved.isNew);
  }
  // The child that moved into a known slot starts its slide from the slot it left.
  auto* slideA = builder_->containerFor("a")->updatedLayer();
  EXPECT_EQ(slideA->animationOffset(), entity("a").originalOffset - entity("a").updatedOffset);

  settle();
  finishAnimations();
  EXPECT_FALSE(entity("new").isNew);
  EXPECT_EQ(builder_->containerFor("new")->opacityLayer()->opacity(), 1.0);
  for (int n = 0; n < callerOrder_.size(); ++n) {
    const auto e = entity(callerOrder_[n]);
    auto* container = builder_->containerFor(e.key());
    EXPECT_EQ(e.originalOrderId, n);
    EXPECT_EQ(container->shownGeometry(), gridView_->cellRect(n)) << e.key().toStdString();
  }
}

TEST_F(GridFixture, RemovingTheDraggedChildEndsTheDragWithoutAReport) {
  build();
  lift(1);
  moveTo(cellCenter(3));
  callerOrder_.removeAt(callerOrder_.indexOf("b"));
  builder_->setChildren(childrenFor(callerOrder_));
  builder_->flush();
  EXPECT_FALSE(builder_->draggedEntity().has_value());
  EXPECT_EQ(builder_->containerFor("b"), nullptr);
  release(cellCenter(3));
  EXPECT_TRUE(reports_.isEmpty());
  EXPECT_EQ(keysByLayout().size(), 4);
}

TEST_F(GridFixture, ATileThatRemovesItselfFromItsOwnTapGoesAwaySafely) {
  base::WindowScope scope;
  QStringList tapped;
  bool survivedItsOwnRemoval = false;
  const QString key = "b";
  QPointer<QWidget> tile;
  tile = new widget_collections::ImageTap(
      [this, key, &tapped, &tile, &survivedItsOwnRemoval] {
        callerOrder_.removeAll(key);
        builder_->setChildren(childrenFor(callerOrder_));
        // The tile is already out of the grid; it and its callback live until the callback ends.
        survivedItsOwnRemoval = !tile.isNull() && !tile->isVisible();
        tapped << key;
      },
      new QLabel(key));
  views_[key] = tile;
  build();

  QTest::mouseClick(handle(), Qt::LeftButton, {}, cellCenter(1));

  EXPECT_EQ(tapped, QStringList{"b"});
  EXPECT_TRUE(survivedItsOwnRemoval);
  EXPECT_EQ(builder_->containerFor("b"), nullptr);
  EXPECT_TRUE(base::processEventsUntil([&] { return tile.isNull(); }, 3000));
  builder_->flush();
  EXPECT_EQ(keysByLayout(), (QStringList{"a", "c", "d", "e"}));
}

TEST(ReorderableBuilderSettings, AMissingGridBuilderOrReorderCallbackIsRefused) {
  ReorderableBuilder::Settings noBuilder;
  noBuilder.onReorder = [](const QList<OrderUpdateEntity>&) {};
  EXPECT_THROW(ReorderableBuilder{noBuilder}, std::invalid_argument);

  ReorderableBuilder::Settings noCallback;
  noCallback.builder = [](const QList<QWidget*>&) -> QWidget* { return nullptr; };
  EXPECT_THROW(ReorderableBuilder{noCallback}, std::invalid_argument);
}

TEST_F(GridFixture, AScrolledGridMatchesThePointerAgainstTheRightChildren) {
  QStringList keys;
  for (int i = 0; i < 16; ++i) keys << QStringLiteral("k%1").arg(i);
  build(Options().withKeys(keys));
  gridView_->verticalScrollBar()->setValue(150);
  const auto visibleCenter = [this](int slot) { return cellCenter(slot) - QPoint(0, 150); };

  liftAt(visibleCenter(6));
  EXPECT_EQ(builder_->draggedEntity()->key(), "k6");
  moveTo(visibleCenter(8));
  release(visibleCenter(8));
  ASSERT_EQ(reports_.size(), 1);
  EXPECT_EQ(reports_[0], QList<OrderUpdateEntity>({{6, 8}}));
}
