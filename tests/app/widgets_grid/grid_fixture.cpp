#include "tests/app/widgets_grid/grid_fixture.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/base/async.h"

using widgets::OrderUpdateEntity;
using widgets::ReorderableBuilder;
using widgets::ReorderableChild;
using widgets::ReorderableEntity;

void GridFixture::TearDown() { window_.reset(); }

QList<ReorderableChild> GridFixture::childrenFor(const QStringList& keys) {
  QList<ReorderableChild> children;
  for (const QString& key : keys) {
    QPointer<QWidget>& view = views_[key];
    if (view == nullptr) {
      auto* label = new QLabel(key);
      label->setAutoFillBackground(true);
      view = label;
    }
    children.append({key, view});
  }
  return children;
}

void GridFixture::build(const Options& options) {
  spacing_ = options.spacing;
  callerOrder_ = options.keys;
  window_ = std::make_unique<QWidget>();
  window_->resize(400, 600);
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);

  gridView_ = new widgets::ReorderableGridView(2, 2.0, options.spacing);
  ReorderableBuilder::Settings settings;
  settings.children = childrenFor(options.keys);
  settings.lockedIndices = options.locked;
  settings.longPressDelayMs = 20;
  settings.enableDraggable = options.enableDraggable;
  QPointer<widgets::ReorderableGridView> grid = gridView_;
  settings.builder = [grid](const QList<QWidget*>& children) -> QWidget* {
    grid->setChildren(children);
    return grid;
  };
  settings.onReorder = [this](const QList<OrderUpdateEntity>& moves) {
    reports_.append(moves);
    for (const OrderUpdateEntity& move : moves) callerOrder_.move(move.oldIndex, move.newIndex);
    builder_->setChildren(childrenFor(callerOrder_));
  };
  builder_ = new ReorderableBuilder(std::move(settings));
  layout->addWidget(builder_);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  settle();
}

void GridFixture::settle() {
  const bool measured = base::processEventsUntil(
      [this] {
        for (const ReorderableEntity& e : builder_->entities()) {
          if (e.isBuilding || e.size.isEmpty()) return false;
        }
        return true;
      },
      3000);
  ASSERT_TRUE(measured);
  QCoreApplication::processEvents();
  builder_->flush();
}

void GridFixture::finishAnimations() {
  const bool done = base::processEventsUntil(
      [this] {
        for (const ReorderableEntity& e : builder_->entities()) {
          auto* container = builder_->containerFor(e.key());
          if (container->updatedLayer()->isSliding() || container->opacityLayer()->isFading() ||
              container->draggingLayer()->isAnimating())
            return false;
        }
        return true;
      },
      3000);
  ASSERT_TRUE(done);
  QCoreApplication::processEvents();
  builder_->flush();
}

QPoint GridFixture::cellCenter(int slot) const {
  return gridView_->viewport()->mapTo(window_.get(), gridView_->cellRect(slot).center());
}

QPoint GridFixture::gapBetweenColumns(int row) const {
  const QRect left = gridView_->cellRect(row * 2);
  return gridView_->viewport()->mapTo(window_.get(), QPoint(left.right() + spacing_ / 2 + 1, left.center().y()));
}

void GridFixture::press(QPoint at) { QTest::mousePress(handle(), Qt::LeftButton, {}, at); }

void GridFixture::liftAt(QPoint at) {
  press(at);
  ASSERT_TRUE(base::processEventsUntil([this] { return builder_->draggedEntity().has_value(); }, 3000));
  builder_->flush();
}

void GridFixture::moveTo(QPoint at) {
  QTest::mouseMove(handle(), at);
  builder_->flush();
}

void GridFixture::release(QPoint at) { QTest::mouseRelease(handle(), Qt::LeftButton, {}, at); }

ReorderableEntity GridFixture::entity(const QString& key) const {
  const auto found = builder_->entity(key);
  EXPECT_TRUE(found.has_value()) << key.toStdString();
  return found.value_or(ReorderableEntity{});
}

QStringList GridFixture::keysByUpdatedOrder() const {
  std::vector<ReorderableEntity> entities = builder_->entities();
  std::sort(entities.begin(), entities.end(),
            [](const auto& a, const auto& b) { return a.updatedOrderId < b.updatedOrderId; });
  QStringList keys;
  for (const auto& e : entities) keys << e.key();
  return keys;
}

QStringList GridFixture::keysByLayout() const {
  QStringList keys;
  for (const QPointer<QWidget>& child : gridView_->cells()) keys << child->objectName();
  return keys;
}
