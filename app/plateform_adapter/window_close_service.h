#pragma once

#include <functional>
#include <string_view>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace plateform_adapter {

// Closes the main window on request. However the window is closed (this service, the system's close
// control, the window manager), `closeToolWindows` runs first, so no tool window outlives it; the
// application then ends with its last window.
class WindowCloseService : public QObject {
  Q_OBJECT
 public:
  static constexpr std::string_view kTypeName = "WindowCloseService";

  WindowCloseService(QWidget* window, std::function<void()> closeToolWindows);
  ~WindowCloseService() override;

  // Does not wait for the window to go; a window already gone is left alone.
  void closeMainWindow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  std::function<void()> closeToolWindows_;
};

}  // namespace plateform_adapter
