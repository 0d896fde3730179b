#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include "app/global/constants.h"

class QStackedLayout;

namespace widgets {

// The main window's content for its display mode: the page, an empty area while the mode changes,
// or the floating ball, which can be dragged and whose tap asks to come back as a window. It owns
// the page and keeps it while the ball shows.
class FloatingBallWrapper : public QWidget {
  Q_OBJECT
 public:
  explicit FloatingBallWrapper(QWidget* page, QWidget* parent = nullptr);

  // The content for GlobalConst::windowMode() now; the main frame passes its whole page.
  static FloatingBallWrapper* wrapPage(QWidget* page);

  // Shows what the current mode asks for; the frame calls it whenever the mode changed.
  void sync();
  WindowMode shownMode() const { return shown_; }
  QWidget* page() const { return page_; }
  // The tap control of the ball; null unless the ball shows.
  QWidget* ball() const { return ball_; }

 private:
  QPointer<QWidget> page_;
  QWidget* empty_;
  QWidget* ballArea_ = nullptr;
  QWidget* ball_ = nullptr;
  QStackedLayout* stack_;
  WindowMode shown_ = WindowMode::window;
};

// The switch between the normal window and the floating ball, as the root bloc runs it on a fold:
// the mode goes to `exchanging` (and the exchange is announced), then after a frame to `floating`
// with a small frameless window, or back to `window` at the size it had before it folded.
class FloatingModeSwitch {
 public:
  struct Sizing {
    WindowMode mode;
    QSizeF size;
    bool frameless;
    // The size the window's limits rest on (minimum = it, maximum = 1.2 times it); empty: `size`.
    QSizeF limitsFrom;
    bool operator==(const Sizing&) const = default;
  };
  // The main window as it was when it folded into the ball: its size, and the size start-up gave it,
  // which its limits rest on.
  struct Folded {
    QSizeF size;
    QSizeF startSize;
    bool operator==(const Folded&) const = default;
  };
  static constexpr int kExchangeDelayMs = 16;
  using Resize = std::function<QCoro::Task<void>(Sizing next)>;

  // Where a switch from `previous` ends; `folded` is the window as it folded, when that is known.
  static Sizing after(WindowMode previous, const std::optional<Folded>& folded);
  // The main window of this process as it last folded; none before its first fold.
  static std::optional<Folded> lastFolded();
  // Runs one switch; `redraw` runs after each mode change. The default resize is the window
  // manager's (WindowAdapter::setSize).
  static QCoro::Task<void> exchange(std::function<void()> redraw, Resize resize = {});
};

}  // namespace widgets
