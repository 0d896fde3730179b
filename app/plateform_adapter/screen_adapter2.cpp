#include "app/plateform_adapter/screen_adapter2.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/global/build_config.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace plateform_adapter {
namespace {
QString num(double v) { return base::dartNumText(v); }
}  // namespace

std::optional<QSizeF> QtScreenInfo::primaryDisplaySize() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  return QSizeF(screen->size());
}

double QtScreenInfo::devicePixelRatio() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

ScreenAdapter2& ScreenAdapter2::instance() { return base::WindowScope::current().slot<ScreenAdapter2>(); }

QCoro::Task<void> ScreenAdapter2::initialize(QSizeF designSize) {
  if (!display_) {
    display_ = screenInfo_->primaryDisplaySize();
    if (!display_) {
      LogX::e(QStringLiteral("获取屏幕信息异常 => w=%1 , h=%2 , s=%3")
                  .arg(num(screenWidth_), num(screenHeight_), num(screenScale_)));
    }
  }
  if (display_) {
    screenWidth_ = display_->width();
    screenHeight_ = display_->height();
  }
  screenScale_ = co_await _calScale(designSize);
  LogX::i(
      QStringLiteral("屏幕适配 => w=%1 , h=%2 , s=%3").arg(num(screenWidth_), num(screenHeight_), num(screenScale_)));
}

QCoro::Task<QSizeF> ScreenAdapter2::calScaledWindowSize(QSizeF size, bool withPixelRatio) {
  // Window geometry is in device-independent pixels, and Qt applies the pixel ratio itself; applying
  // it here too would make a window 1.5 times too big on a 150 % screen. The flag says where the size
  // is used (a new tool window) and changes nothing.
  Q_UNUSED(withPixelRatio);
  const double s = co_await _calScale(size);
  co_return QSizeF(size.width() * s, size.height() * s);
}

QCoro::Task<double> ScreenAdapter2::_calScale(QSizeF size) {
  const auto display = screenInfo_->primaryDisplaySize();
  if (!display || display->width() <= 0 || display->height() <= 0) {
    LogX::e(QStringLiteral("缩放计算缩放异常 => w=%1 , h=%2").arg(num(size.width()), num(size.height())));
    co_return 1.0;
  }
  const auto& c = BuildConfig::get();
  co_return scaleFor(*display, size, c.designScreenWidth, c.designScreenHeight);
}

double ScreenAdapter2::scaleFor(QSizeF display, QSizeF size, double designWidth, double designHeight) {
  const double rw = display.width() / designWidth;
  const double rh = display.height() / designHeight;
  const bool wOff = rw != 1.0;
  const bool hOff = rh != 1.0;
  if (!wOff && !hOff) return 1.0;
  if (wOff && hOff) return (rw + rh) / 2;
  if (wOff) {
    if (rw <= 1) return rw;
    const double e = size.height() * rw + 200;
    return display.height() <= e ? display.height() / e : rw;
  }
  if (rh <= 1) return rh;
  const double e = size.width() * rh + 200;
  return display.width() <= e ? display.width() / e : rh;
}

}  // namespace plateform_adapter

double sd(double x) { return plateform_adapter::ScreenAdapter2::instance().sd(x); }
