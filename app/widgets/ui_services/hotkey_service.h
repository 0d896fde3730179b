#pragma once

#include <functional>
#include <map>

#include <QObject>
#include <QPointer>
#include <QWidget>

// The in-window hotkeys of the current window: a key with its modifiers and a key-down and a
// key-up handler, acting only while the window that registered it is the active window and the
// key goes to one of its widgets. Nothing is registered with the operating system, so another
// program or another of our windows never triggers it. A key held down acts once: auto-repeated
// presses and releases are not handed on. A release belongs to the press it ends: it acts when that
// press acted, even if a modifier was let go first, and never after a press that went elsewhere.
class HotkeyService : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void()>;
  using Id = int;

  struct HotKey {
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  };

  // The current window's service, made at first use.
  static HotkeyService& current();

  HotkeyService();
  ~HotkeyService() override;

  // `anchor` is any widget of the registering window; its window is looked up when a key arrives,
  // so a view may register before it is placed in its window. The registration ends with
  // unregister() or when the anchor is destroyed. Empty handlers do nothing.
  Id register_(QWidget* anchor, HotKey hotKey, Handler onKeyDown, Handler onKeyUp);
  // Answers whether the id was registered.
  bool unregister(Id id);
  bool isRegistered(Id id) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Registration {
    QPointer<QWidget> anchor;
    HotKey hotKey;
    Handler onKeyDown;
    Handler onKeyUp;
    bool isDown = false;
  };

  Id nextId_ = 1;
  std::map<Id, Registration> registrations_;
};
