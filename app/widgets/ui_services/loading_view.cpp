/*
 * Draws the animated loading dots. A looping QVariantAnimation runs from 0 to 1 over kCycleMs and
 * feeds each value to setPhase. paintEvent then draws each dot scaled by dotScale for that phase.
 * The animation starts when the widget is shown and stops when it is hidden.
 */
#include "app/widgets/ui_services/loading_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/theme/theme.h"

namespace {
constexpr int kDots = 6;

// Scale of dot `index` at `phase`: the first half of the cycle grows the dots in turn, the second
// half shrinks them in the same order.
double dotScale(int index, double phase) {
  // Example with six dots: step is about 0.083. Dot 2 grows from phase 0.167 to 0.25, stays full
  // until 0.667, and is gone by 0.75.
  const double step = 0.5 / kDots;
  const double growStart = index * step;
  const double shrinkStart = 0.5 + index * step;
  if (phase < growStart) return 0;
  if (phase < growStart + step) return (phase - growStart) / step;
  if (phase < shrinkStart) return 1;
  if (phase < shrinkStart + step) return 1 - (phase - shrinkStart) / step;
  return 0;
}
}  // namespace

LoadingView::LoadingView(QWidget* parent) : QWidget(parent) {
  // Presses fall through to the DialogLayer, whose childAt does not find this view, so they count
  // as taps on the mask.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Expanding makes the DialogLayer give the view the whole window.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setDuration(kCycleMs);
  // A loop count of -1 repeats until stopped.
  animation_.setLoopCount(-1);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPhase(v.toDouble()); });
}

LoadingView::LoadingView(QRgb color, double designSize, QWidget* parent) : LoadingView(parent) {
  color_ = color;
  designSize_ = designSize;
}

void LoadingView::setPhase(double phase) {
  phase_ = std::clamp(phase, 0.0, 1.0);
  update();
}

void LoadingView::showEvent(QShowEvent*) { animation_.start(); }

void LoadingView::hideEvent(QHideEvent*) { animation_.stop(); }

void LoadingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(color_));
  const double size = sd(designSize_);
  // Example: 50 pixels gives a dot radius of 5 and a ring radius of 20, so full-size dots just
  // reach the edge of the square.
  const double dotRadius = size / 10;
  const double ringRadius = size / 2 - dotRadius;
  const QPointF centre = QRectF(rect()).center();
  for (int i = 0; i < kDots; ++i) {
    const double scale = dotScale(i, phase_);
    if (scale <= 0) continue;
    // Start at the top and go clockwise.
    const double angle = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / kDots;
    const QPointF at(centre.x() + ringRadius * std::cos(angle), centre.y() + ringRadius * std::sin(angle));
    painter.drawEllipse(at, dotRadius * scale, dotRadius * scale);
  }
}
