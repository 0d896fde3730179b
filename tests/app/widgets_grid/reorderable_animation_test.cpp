#include <QTest>

#include "foundation/base/async.h"
#include "tests/app/widgets_grid/grid_fixture.h"

using widgets::ReorderableDragFeedback;
using widgets::ReorderableEntity;

TEST_F(GridFixture, NewChildrenFadeInOnceAndKnownChildrenShowAtFullOpacity) {
  build();
  auto* fade = builder_->containerFor("c")->opacityLayer();
  EXPECT_TRUE(fade->isFading());
  EXPECT_LT(fade->opacity(), 1.0);
  finishAnimations();
  EXPECT_EQ(fade->opacity(), 1.0);
  EXPECT_FALSE(entity("c").isNew) << "the builder is told the fade ended";

  // Handing the same children back again must not fade them a second time.
  builder_->setChildren(childrenFor(callerOrder_));
  builder_->flush();
  EXPECT_FALSE(fade->isFading());
  EXPECT_EQ(fade->opacity(), 1.0);
}

TEST_F(GridFixture, ALiftedChildFloatsAtItsMeasuredSizeWithAGrowingShadowAndLeavesItsSlotEmpty) {
  build();
  finishAnimations();
  lift(0);
  auto* draggable = builder_->containerFor("a")->draggable();
  ReorderableDragFeedback* feedback = draggable->feedback();
  ASSERT_NE(feedback, nullptr);
  EXPECT_EQ(feedback->childSize(), entity("a").size);
  EXPECT_EQ(feedback->childRect().topLeft(), entity("a").originalOffset) << "the copy starts over the slot";
  EXPECT_FALSE(draggable->box()->isVisible());
  EXPECT_EQ(draggable->size(), QSize(200, 100)) << "the empty slot keeps its size";

  ASSERT_TRUE(
      base::processEventsUntil([&] { return draggable->controller().state() == QAbstractAnimation::Stopped; }, 3000));
  EXPECT_EQ(feedback->progress(), 1.0);

  // The copy keeps the pointer's grip on the child while it follows.
  const QPointF grip = QPointF(cellCenter(0)) - entity("a").originalOffset;
  const QPoint target = cellCenter(2) + QPoint(7, 5);
  moveTo(target);
  EXPECT_EQ(feedback->childRect().topLeft(), QPointF(target) - grip);

  // The shadow is painted below the child at full decoration and not at all without it.
  const QPoint belowChild = (feedback->childRect().bottomLeft() - QPointF(feedback->pos())).toPoint() + QPoint(40, 5);
  EXPECT_GT(qAlpha(feedback->grab().toImage().pixel(belowChild)), 0);
  feedback->setProgress(0);
  EXPECT_EQ(qAlpha(feedback->grab().toImage().pixel(belowChild)), 0);
}

TEST_F(GridFixture, OtherChildrenShiftWhileDraggingAndSnapBackAtOnceOnRelease) {
  build();
  finishAnimations();
  lift(0);
  moveTo(cellCenter(2));
  auto* shiftB = builder_->containerFor("b")->draggingLayer();
  auto* shiftC = builder_->containerFor("c")->draggingLayer();
  EXPECT_TRUE(shiftC->isAnimating());
  finishAnimations();
  EXPECT_EQ(shiftB->translation(), entity("b").updatedOffset - entity("b").originalOffset);
  EXPECT_EQ(shiftC->translation(), QPointF(200, -100));
  EXPECT_EQ(builder_->containerFor("c")->shownGeometry(), gridView_->cellRect(1));

  release(cellCenter(2));
  // No event is processed in between: the shifts are gone with the rebuild itself.
  builder_->flush();
  EXPECT_EQ(shiftB->translation(), QPointF(0, 0));
  EXPECT_FALSE(shiftB->isAnimating());
  EXPECT_EQ(shiftC->translation(), QPointF(0, 0));
  EXPECT_EQ(builder_->containerFor("a")->draggable()->feedback(), nullptr);
  EXPECT_TRUE(builder_->containerFor("a")->draggable()->box()->isVisible());
  EXPECT_EQ(keysByLayout(), QStringList({"b", "c", "a", "d", "e"}));
  for (int slot = 0; slot < 5; ++slot) {
    EXPECT_EQ(builder_->containerFor(keysByLayout()[slot])->shownGeometry(), gridView_->cellRect(slot));
  }
}

TEST_F(GridFixture, ACallerReorderSlidesFromTheOldSlotToTheNewOne) {
  build();
  finishAnimations();
  callerOrder_ = QStringList({"b", "a", "c", "d", "e"});
  builder_->setChildren(childrenFor(callerOrder_));
  builder_->flush();

  const ReorderableEntity a = entity("a");
  EXPECT_TRUE(a.hasSwappedOrder);
  EXPECT_TRUE(entity("b").hasSwappedOrder);
  EXPECT_FALSE(entity("c").hasSwappedOrder);
  // Laid out in the old order first, then each swapped child slides to its new slot.
  EXPECT_EQ(keysByLayout(), QStringList({"a", "b", "c", "d", "e"}));
  auto* slideA = builder_->containerFor("a")->updatedLayer();
  EXPECT_TRUE(slideA->isSliding());
  EXPECT_EQ(slideA->animationOffset(), QPointF(0, 0));

  settle();
  finishAnimations();
  EXPECT_EQ(keysByLayout(), callerOrder_);
  for (int slot = 0; slot < 5; ++slot) {
    const ReorderableEntity e = entity(callerOrder_[slot]);
    EXPECT_FALSE(e.hasSwappedOrder);
    EXPECT_EQ(e.originalOrderId, slot);
    EXPECT_EQ(builder_->containerFor(e.key())->shownGeometry(), gridView_->cellRect(slot)) << e.key().toStdString();
  }
}

TEST_F(GridFixture, ASlidingChildPassesThroughTheSlotsBetween) {
  build();
  finishAnimations();
  callerOrder_ = QStringList({"b", "a", "c", "d", "e"});
  builder_->setChildren(childrenFor(callerOrder_));
  builder_->flush();
  auto* container = builder_->containerFor("a");
  const QRect from = gridView_->cellRect(0);
  const QRect to = gridView_->cellRect(1);
  bool sawMidway = false;
  base::processEventsUntil(
      [&] {
        const QRect shown = container->shownGeometry();
        sawMidway = sawMidway || (shown.left() > from.left() && shown.left() < to.left());
        return !container->updatedLayer()->isSliding();
      },
      3000);
  EXPECT_TRUE(sawMidway);
}
