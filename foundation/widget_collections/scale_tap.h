#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace widget_collections {

class PressEffect;

// A clickable wrapper around a child view: while pressed the child shrinks and fades a little,
// a completed tap plays the click sound and then goes through the window's tap debounce.
class ScaleTap : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kAnimationMs = 300;

  ScaleTap(std::function<void()> onTap, QWidget* child, qreal pressedScale, qreal pressedOpacity,
           QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  qreal pressedScale() const { return pressedScale_; }
  qreal pressedOpacity() const { return pressedOpacity_; }
  // What the child is drawn with right now.
  qreal currentScale() const { return scale_; }
  qreal currentOpacity() const { return opacity_; }
  bool isPressed() const { return pressed_; }

 signals:
  // The child reached the look it was animating to (pressed or rest).
  void pressAnimationFinished();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void animateTo(qreal scale, qreal opacity);
  void apply(qreal scale, qreal opacity);

  std::function<void()> onTap_;
  QPointer<QWidget> child_;
  qreal pressedScale_;
  qreal pressedOpacity_;
  qreal scale_ = 1.0;
  qreal opacity_ = 1.0;
  bool pressed_ = false;
  PressEffect* effect_ = nullptr;  // none when pressing changes nothing
  QVariantAnimation* scaleAnimation_;
  QVariantAnimation* opacityAnimation_;
};

// A tap control without a visible press effect.
class CommonTap : public ScaleTap {
  Q_OBJECT
 public:
  CommonTap(std::function<void()> onTap, QWidget* child, QWidget* parent = nullptr);
};

// A tap control with the default press effect.
class ImageTap : public ScaleTap {
  Q_OBJECT
 public:
  ImageTap(std::function<void()> onTap, QWidget* child, QWidget* parent = nullptr);
};

// A tap control for small icons, which need a deeper press to be seen.
class IconTap : public ScaleTap {
  Q_OBJECT
 public:
  IconTap(std::function<void()> onTap, QWidget* child, QWidget* parent = nullptr);
};

}  // namespace widget_collections
