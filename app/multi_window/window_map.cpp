/*
 * Holds the process-wide table from window id to design size and page builder; the table is built
 * on first use with every page empty. setWindowPage replaces a builder in place, and
 * windowParamsOf looks an entry up. Both throw PlainTextError for an id the table lacks. Lookups
 * return references into the same table, so pages must be installed before any window is built.
 */
#include "app/multi_window/window_map.h"

#include "app/global/build_config.h"
#include "foundation/base/plain_text_error.h"

namespace multi_window {
namespace {

// toolWindow scales these base sizes by the build's factor. For example, a factor of 1.5 turns
// 726×491 into 1089×736.5.
const QSizeF kSettingsWindowBaseSize(726, 491);
const QSizeF kCreativeWindowBaseSize(1271, 900);

// The placeholder page is a blank widget that ignores the controller and the route settings; the
// caller owns it.
QWidget* emptyPage(std::shared_ptr<WindowController>, const router_wrapper::RouteSettings&) { return new QWidget(); }

WindowParams toolWindow(const QSizeF& baseSize, PageBuilder builder) {
  return {baseSize * BuildConfig::get().toolDesignFactor, std::move(builder)};
}

std::map<int, WindowParams>& mutableWindowMap() {
  // As a function-local static, the table is built on the first call, so the initialisation order
  // of other statics does not matter. The Null entry has a zero size and is not scaled.
  static std::map<int, WindowParams> kMap{
      {EnumWindow::Null.id(), {QSizeF(0, 0), &emptyPage}},
      {EnumWindow::AI_ENGINE_LIST.id(), toolWindow(kSettingsWindowBaseSize, &emptyPage)},
      {EnumWindow::AI_SD_ADVANCE.id(), toolWindow(kSettingsWindowBaseSize, &emptyPage)},
      {EnumWindow::PS_SETTING.id(), toolWindow(kSettingsWindowBaseSize, &emptyPage)},
      {EnumWindow::ART_MERGE.id(), toolWindow(kCreativeWindowBaseSize, &emptyPage)},
      {EnumWindow::PROMPT_WORD.id(), toolWindow(kCreativeWindowBaseSize, &emptyPage)},
      {EnumWindow::CROP_IMG.id(), toolWindow(kCreativeWindowBaseSize, &emptyPage)},
      {EnumWindow::HOTKEY.id(), toolWindow(kSettingsWindowBaseSize, &emptyPage)},
  };
  return kMap;
}

}  // namespace

const std::map<int, WindowParams>& windowMap() { return mutableWindowMap(); }

void setWindowPage(const EnumWindow& window, PageBuilder builder) {
  auto& map = mutableWindowMap();
  auto it = map.find(window.id());
  if (it == map.end()) {
    throw base::PlainTextError(QStringLiteral("no window map entry for window %1").arg(window.id()));
  }
  // Only the builder is replaced; the design size stays as the table set it.
  it->second.pageBuilder = std::move(builder);
}

const WindowParams& windowParamsOf(const EnumWindow& window) {
  const auto& map = windowMap();
  auto it = map.find(window.id());
  if (it == map.end()) {
    throw base::PlainTextError(QStringLiteral("no window map entry for window %1").arg(window.id()));
  }
  return it->second;
}

}  // namespace multi_window
