#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QSizeF>

namespace plateform_adapter {

// Tool windows lay their widgets out a little smaller than the design, on top of the screen's scale.
inline constexpr double kToolWindowUiFactor = 0.8;

// Where the scaler learns about displays. The product asks Qt; tests hand in any display
// (the offscreen platform always reports 800x600).
class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;
  // Size of the primary display as the platform reports it; none when it cannot be read.
  virtual std::optional<QSizeF> primaryDisplaySize() const = 0;
  // Device pixel ratio of the view of the current window.
  virtual double devicePixelRatio() const = 0;
};

class QtScreenInfo : public ScreenInfo {
 public:
  std::optional<QSizeF> primaryDisplaySize() const override;
  double devicePixelRatio() const override;
};

// Design units to logical pixels, one set of values per window.
class ScreenAdapter2 {
 public:
  static ScreenAdapter2& instance();

  void setScreenInfo(std::shared_ptr<ScreenInfo> info) { screenInfo_ = std::move(info); }
  void setUiFactor(double factor) { uiFactor_ = factor; }

  double uiFactor() const { return uiFactor_; }
  double screenScale() const { return screenScale_; }
  double screenWidth() const { return screenWidth_; }
  double screenHeight() const { return screenHeight_; }

  QCoro::Task<void> initialize(QSizeF designSize);
  // The size times the screen scale, in logical pixels. `withPixelRatio` is accepted and ignored:
  // Qt already turns logical pixels into device pixels.
  QCoro::Task<QSizeF> calScaledWindowSize(QSizeF size, bool withPixelRatio);
  QCoro::Task<double> _calScale(QSizeF size);
  // The rule itself, for a display of the given size.
  static double scaleFor(QSizeF display, QSizeF size, double designWidth, double designHeight);

  double sd(double x) const { return x * screenScale_ * uiFactor_; }

 private:
  std::shared_ptr<ScreenInfo> screenInfo_ = std::make_shared<QtScreenInfo>();
  std::optional<QSizeF> display_;
  double uiFactor_ = 0.8;
  double screenScale_ = 1.0;
  double screenWidth_ = 1920;
  double screenHeight_ = 1080;
};

}  // namespace plateform_adapter

// A design value in logical pixels of the current window.
double sd(double x);
