#pragma once

#include <functional>
#include <optional>

#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace widgets {

// Runs `fn` once pending layouts have settled, the widget counterpart of "after the next frame":
// measurements taken earlier would read geometry the layouts are about to replace.
void reorderableAfterFrame(QObject* context, std::function<void()> fn);

// Where a box sits in its window; nullopt while its window is not shown, because geometry of an
// unshown window is a placeholder and must not be cached as a position.
std::optional<QPointF> reorderableWindowPosition(const QWidget* box);

// The vertical scroll position of the nearest scroll area around `widget` (0 when there is none).
double reorderableScrollPixels(const QWidget* widget);

// A wrapper that shows exactly one inner widget covering all of itself. The grid's wrapper layers
// stack these so each layer only adds its own behaviour.
class ReorderableLayer : public QWidget {
  Q_OBJECT

 public:
  explicit ReorderableLayer(QWidget* parent = nullptr);

  void setInner(QWidget* inner);
  QWidget* inner() const { return inner_; }

  // How far this layer moves its content away from the slot the grid gave it.
  virtual QPointF translation() const { return {0, 0}; }

 signals:
  void translationChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QWidget> inner_;
};

}  // namespace widgets
