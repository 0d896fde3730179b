#pragma once

#include <QSize>
#include <QSizeF>

#include "app/global/build_config.h"
#include "app/multi_window/window_map.h"
#include "app/plateform_adapter/screen_adapter2.h"

namespace ui_stall {

// The screen of a designer's desktop beside Photoshop, on which running_window_stall measures the real
// program; a benchmark row that stands for the same action draws its window as large as it is there.
inline const QSize kRunningScreen(2560, 1440);

// A tool window as the program opens it on that screen: its size, and the design scale its widgets
// are laid out at (the screen's scale times the tool windows' own factor).
struct RunningWindowGeometry {
  QSize size;
  double uiFactor = 1.0;
};

inline RunningWindowGeometry runningWindowGeometry(const multi_window::EnumWindow& window) {
  const QSizeF design = multi_window::windowParamsOf(window).designSize;
  const BuildConfig& config = BuildConfig::get();
  const double scale = plateform_adapter::ScreenAdapter2::scaleFor(QSizeF(kRunningScreen), design,
                                                                   config.designScreenWidth, config.designScreenHeight);
  // The benchmark's own screen scale stays 1, so the factor carries both.
  return {(design * scale).toSize(), plateform_adapter::kToolWindowUiFactor * scale};
}

}  // namespace ui_stall
