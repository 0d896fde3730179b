#pragma once

#include <QObject>
#include <QString>

namespace widgets {

// The text and cursor of one editable field, owned apart from the field: a screen's state keeps it
// across redraws (and across the state's clones), and its bloc can set the text while the view
// shows it.
class TextEditController : public QObject {
  Q_OBJECT
 public:
  explicit TextEditController(QString text = {}, QObject* parent = nullptr);

  const QString& text() const { return text_; }
  // The cursor stays where it was when it still fits the new text, else it goes to the end.
  void setText(const QString& text);
  int cursorPosition() const { return cursor_; }
  // Clamped to the text.
  void setCursorPosition(int position);
  void moveCursorToEnd() { setCursorPosition(static_cast<int>(text_.size())); }

 signals:
  void textChanged(const QString& text);
  void cursorPositionChanged(int position);

 private:
  QString text_;
  int cursor_ = 0;
};

}  // namespace widgets
