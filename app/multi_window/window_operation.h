#pragma once

#include <stdexcept>

#include <QRectF>
#include <QString>

#include "foundation/base/json.h"

namespace multi_window {

// A window operation that arrived in a shape we cannot apply.
class WindowOperationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One window-controller operation. The same record is applied locally or carried to the window's
// own process, so both paths behave alike.
struct WindowOperation {
  enum class Kind {
    setFrame,
    setMinimumSize,
    setMaximumSize,
    center,
    setTitle,
    setTitleBarHidden,
    setFrameless,
    setAlwaysOnTop,
    show,
    focus,
    close,
    minimize,
    startDragging,  // only meaningful in the window's own process, while a mouse button is down
  };

  Kind kind = Kind::show;
  QRectF frame;        // setFrame; only the size counts for setMinimumSize and setMaximumSize
  QString title;       // setTitle
  bool value = false;  // setTitleBarHidden, setFrameless, setAlwaysOnTop

  Json toJson() const;
  // Strict: an unknown operation, a missing field or a number no window can take throws WindowOperationError.
  static WindowOperation fromJson(const Json& json);

  friend bool operator==(const WindowOperation& a, const WindowOperation& b) {
    return a.kind == b.kind && a.frame == b.frame && a.title == b.title && a.value == b.value;
  }
};

}  // namespace multi_window
