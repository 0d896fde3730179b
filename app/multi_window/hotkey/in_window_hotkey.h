#pragma once

#include <functional>

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace hotkey {

// A key with modifiers that acts only while the window of `owner` is the active window; nothing is
// registered with the system. It lives as long as its owner.
class InWindowHotkey : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const QString& description)>;

  InWindowHotkey(QWidget* owner, Qt::Key key, Qt::KeyboardModifiers modifiers, Handler onKeyDown, Handler onKeyUp);
  ~InWindowHotkey() override;

  // The key as its description reads, such as "Alt+Q".
  QString description() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> owner_;
  Qt::Key key_;
  Qt::KeyboardModifiers modifiers_;
  Handler onKeyDown_;
  Handler onKeyUp_;
  bool down_ = false;
};

}  // namespace hotkey
