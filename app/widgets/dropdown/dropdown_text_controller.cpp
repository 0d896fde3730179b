#include "app/widgets/dropdown/dropdown_text_controller.h"

namespace widgets {

DropdownTextController::DropdownTextController(QString text, QObject* parent)
    : QObject(parent), text_(std::move(text)) {}

void DropdownTextController::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  emit textChanged(text_);
}

}  // namespace widgets
