/*
 * Holds one field's text and cursor, keeps the cursor between 0 and the text length, and signals
 * each real change.
 */
#include "app/widgets/text_field/text_edit_controller.h"

#include <algorithm>

namespace widgets {

TextEditController::TextEditController(QString text, QObject* parent)
    : QObject(parent), text_(std::move(text)), cursor_(static_cast<int>(text_.size())) {}

void TextEditController::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  emit textChanged(text_);
  // For example, a cursor at 5 moves to 2 after setText("hi"), and textChanged is emitted before
  // that move.
  if (cursor_ > text_.size()) moveCursorToEnd();
}

void TextEditController::setCursorPosition(int position) {
  const int clamped = std::clamp(position, 0, static_cast<int>(text_.size()));
  if (clamped == cursor_) return;
  cursor_ = clamped;
  emit cursorPositionChanged(cursor_);
}

}  // namespace widgets
