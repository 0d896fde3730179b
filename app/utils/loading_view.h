#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The full-window loading box: transparent, with six dots on a hexagon that appear one after the
// other and then vanish in the same order. Taps pass through to the dialog mask beneath.
class LoadingView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCycleMs = 1200;

  explicit LoadingView(QWidget* parent = nullptr);

  // Where the animation stands in its cycle, 0 to 1.
  double phase() const { return phase_; }
  void setPhase(double phase);
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation animation_;
  double phase_ = 0;
};
