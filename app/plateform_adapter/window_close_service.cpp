#include "app/plateform_adapter/window_close_service.h"

#include <QEvent>

#include "foundation/log_wrapper/log_x.h"

namespace plateform_adapter {

WindowCloseService::WindowCloseService(QWidget* window, std::function<void()> closeToolWindows)
    : window_(window), closeToolWindows_(std::move(closeToolWindows)) {
  if (window_) window_->installEventFilter(this);
}

WindowCloseService::~WindowCloseService() {
  if (window_) window_->removeEventFilter(this);
}

void WindowCloseService::closeMainWindow() {
  if (!window_) return;
  LogX::i(QStringLiteral("closing the main window"));
  window_->close();
}

bool WindowCloseService::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && closeToolWindows_) closeToolWindows_();
  return QObject::eventFilter(watched, event);
}

}  // namespace plateform_adapter
