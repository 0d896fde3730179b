#include "app/utils/dialog_placement.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace dialog_placement {
namespace {

// The frame the window system draws round a top-level window; nothing while it has none yet.
QMargins frameOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

// Keeps its dialog inside the area of the screen it was placed on whenever the dialog is shown or
// resized. A child of the dialog, so it goes with it.
class ScreenKeeper : public QObject {
 public:
  ScreenKeeper(QWidget& dialog, QPointer<const QWidget> host) : QObject(&dialog), host_(std::move(host)) {
    dialog.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
      auto* dialog = static_cast<QWidget*>(watched);
      keepInside(*dialog, host_ ? availableAreaOf(host_) : availableAreaOf(dialog));
    }
    return false;
  }

 private:
  QPointer<const QWidget> host_;
};

}  // namespace

QRect keptInside(QRect box, const QRect& area) {
  if (area.isEmpty()) return box;
  box.moveLeft(std::max(area.left(), std::min(box.left(), area.right() + 1 - box.width())));
  box.moveTop(std::max(area.top(), std::min(box.top(), area.bottom() + 1 - box.height())));
  return box;
}

QRect availableAreaOf(const QWidget* widget) {
  QScreen* screen = widget ? widget->window()->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void keepInside(QWidget& window, const QRect& area) {
  const QRect frame(window.pos(), window.size().grownBy(frameOf(window)));
  const QRect kept = keptInside(frame, area);
  // move() places a top-level window's frame.
  if (kept.topLeft() != frame.topLeft()) window.move(kept.topLeft());
}

void placeOver(QWidget& dialog, const QWidget* host) {
  const QWidget* over = host ? host->window() : nullptr;
  if (over) {
    dialog.winId();
    if (QWindow* window = dialog.windowHandle(); window && over->windowHandle())
      window->setTransientParent(over->windowHandle());
  }
  // Its size now rather than at show, so that the centring below uses the size it will have.
  if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
  const QRect area = availableAreaOf(over);
  QRect frame(QPoint(), dialog.size().grownBy(frameOf(dialog)));
  frame.moveCenter(over ? over->frameGeometry().center() : area.center());
  dialog.move(keptInside(frame, area).topLeft());
  new ScreenKeeper(dialog, over);
}

}  // namespace dialog_placement
