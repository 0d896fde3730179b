#include "app/widgets/ui_services/hotkey_service.h"

#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "foundation/base/window_scope.h"

namespace {

struct HotkeyServiceSlot {
  HotkeyService service;
};

bool matches(const QKeyEvent& event, const HotkeyService::HotKey& hotKey) {
  // The keypad flag tells where a key is, not which one: the digits of both blocks are one hotkey.
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  return event.key() == hotKey.key && modifiers == hotKey.modifiers;
}

}  // namespace

HotkeyService& HotkeyService::current() { return base::WindowScope::current().slot<HotkeyServiceSlot>().service; }

HotkeyService::HotkeyService() = default;

HotkeyService::~HotkeyService() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

HotkeyService::Id HotkeyService::register_(QWidget* anchor, HotKey hotKey, Handler onKeyDown, Handler onKeyUp) {
  if (registrations_.empty()) {
    // Every key event of the process passes here before any widget sees it, whichever widget has
    // the focus (a text field included).
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  }
  const Id id = nextId_++;
  registrations_[id] = Registration{anchor, hotKey, std::move(onKeyDown), std::move(onKeyUp)};
  return id;
}

bool HotkeyService::unregister(Id id) { return registrations_.erase(id) > 0; }

bool HotkeyService::isRegistered(Id id) const {
  const auto it = registrations_.find(id);
  return it != registrations_.end() && it->second.anchor;
}

bool HotkeyService::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // The platform window sees the key before its widgets; acting on the widget only acts once.
  auto* target = qobject_cast<QWidget*>(watched);
  if (!target) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  QWidget* targetWindow = target->window();

  std::vector<Handler> toRun;
  bool consumed = false;
  for (auto it = registrations_.begin(); it != registrations_.end();) {
    Registration& registration = it->second;
    if (!registration.anchor) {
      it = registrations_.erase(it);
      continue;
    }
    QWidget* window = registration.anchor->window();
    if (window == targetWindow && window->isActiveWindow() && key.key() == registration.hotKey.key) {
      if (type == QEvent::KeyPress) {
        const bool isOurs = matches(key, registration.hotKey);
        consumed = consumed || isOurs;
        if (!key.isAutoRepeat()) {
          // The same key with other modifiers is not ours, and neither is its release.
          registration.isDown = isOurs;
          if (isOurs) toRun.push_back(registration.onKeyDown);
        }
      } else if (registration.isDown) {
        consumed = true;
        if (!key.isAutoRepeat()) {
          registration.isDown = false;
          toRun.push_back(registration.onKeyUp);
        }
      }
    }
    ++it;
  }
  // Handlers may register, unregister or close the window: they run after the walk, on copies.
  for (const Handler& handler : toRun) {
    if (handler) handler();
  }
  return consumed;
}
