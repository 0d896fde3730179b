#include "foundation/base/window_scope.h"

#include <QDebug>

#include "foundation/base/plain_text_error.h"

namespace base {
namespace {
WindowScope* gCurrent = nullptr;
void (*gErrorSink)(const QString&) = nullptr;
}  // namespace

WindowScope::WindowScope(int windowId) : windowId_(windowId), previous_(gCurrent) { gCurrent = this; }

WindowScope::~WindowScope() {
  // Destroy state while this scope is still current: destructors may reach other per-window state.
  WindowScope* before = gCurrent;
  gCurrent = this;
  // Newest first, one at a time: a dying slot can still reach every slot made before it, and a
  // slot it makes anew on the way is destroyed in a later turn of this loop.
  while (!order_.empty()) {
    const Slot last = order_.back();
    order_.pop_back();
    index_.erase(last.type);
    last.destroy(last.object);
  }
  gCurrent = (before == this) ? previous_ : before;
}

WindowScope& WindowScope::current() {
  if (!gCurrent) throw PlainTextError(std::string("no WindowScope: create one before using per-window services"));
  return *gCurrent;
}

bool WindowScope::hasCurrent() { return gCurrent != nullptr; }

WindowScope* WindowScope::makeCurrent() {
  WindowScope* before = gCurrent;
  gCurrent = this;
  return before;
}

void reportError(const QString& text) {
  if (gErrorSink) {
    gErrorSink(text);
  } else {
    qCritical().noquote() << text;
  }
}

void setErrorSink(void (*sink)(const QString&)) { gErrorSink = sink; }

}  // namespace base
