#pragma once

#include <QRgb>
#include <QVariantAnimation>
#include <QWidget>

#include "app/theme/theme.h"

// The full-window loading box: transparent, with six dots on a hexagon that appear one after the
// other and then vanish in the same order. Taps pass through to the dialog mask beneath.
class LoadingView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCycleMs = 1200;

  explicit LoadingView(QWidget* parent = nullptr);
  // The same dots in another colour and size (design units across the hexagon), for the smaller
  // loading marks of lists and state views.
  LoadingView(QRgb color, double designSize, QWidget* parent = nullptr);

  QRgb color() const { return color_; }
  double designSize() const { return designSize_; }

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
  QRgb color_ = theme::colors::loadingDots;
  double designSize_ = theme::metrics::loadingSize;
};
