#include "app/multi_window/launch_multi_window.h"

#include <memory>
#include <vector>

#include <QRectF>

#include "app/global/build_config.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/window_map.h"
#include "app/multi_window/window_methods.h"
#include "foundation/base/window_scope.h"

namespace multi_window {
namespace {

constexpr double kMaximumSizeFactor = 1.2;
const QString kToolWindowTitle = QStringLiteral("Lumetra");

QCoro::Task<QSizeF> unscaledSize(QSizeF designSize, bool) { co_return designSize; }

std::vector<WindowOperation> setupOperations(const QSizeF& size, bool alwaysOnTop) {
  using Kind = WindowOperation::Kind;
  return {
      {Kind::setFrame, QRectF(QPointF(0, 0), size), {}, false},
      {Kind::setMinimumSize, QRectF(QPointF(0, 0), size), {}, false},
      {Kind::setMaximumSize, QRectF(QPointF(0, 0), size * kMaximumSizeFactor), {}, false},
      {Kind::center, {}, {}, false},
      {Kind::setTitle, {}, kToolWindowTitle, false},
      {Kind::setTitleBarHidden, {}, {}, true},
      {Kind::setFrameless, {}, {}, true},
      {Kind::setAlwaysOnTop, {}, {}, alwaysOnTop},
      {Kind::show, {}, {}, false},
      {Kind::focus, {}, {}, false},
  };
}

}  // namespace

LaunchSettings& launchSettings() { return base::WindowScope::current().slot<LaunchSettings>(); }

QCoro::Task<void> launchMultiWindow(EnumWindow window, Json args) {
  // Held by the task: a window closing while the size is computed must not leave us a dangling service.
  std::shared_ptr<MultiWindowService> service = multiWindowServiceShared();
  const int id = window.id();
  if (service->isShowing(id)) {
    Json focusArgs = Json::object();
    focusArgs["windowId"] = id;
    service->invokeMethod(id, QString::fromLatin1(kSubWindowFocus), focusArgs);
    co_return;
  }
#ifdef Q_OS_MACOS
  // A main window kept on top would cover the new window.
  service->windowController(0)->setAlwaysOnTop(false);
#endif

  const LaunchSettings settings = launchSettings();
  const WindowSizingHook sizing = settings.sizing ? settings.sizing : WindowSizingHook(&unscaledSize);
  const QSizeF size = co_await sizing(windowParamsOf(window).designSize, true);

  Json start = Json::object();
  start["windowName"] = window.windowName().toStdString();
  start["args"] = std::move(args);
  const QString argumentText = QString::fromStdString(start.dump());

  // The hub checks again: two quick opens both get past the check above, and only one may start.
  const OpenResult result =
      service->openWindow(id, argumentText, setupOperations(size, BuildConfig::get().toolAlwaysOnTop));
  if (result == OpenResult::failed) {
    throw MultiWindowError("window " + std::to_string(id) + " could not be opened");
  }
}

}  // namespace multi_window
