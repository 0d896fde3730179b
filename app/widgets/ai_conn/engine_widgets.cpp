/*
 * Builds the dialog's button face and text field. ImageTextFace stacks a background picture, a
 * centred label and loading dots made on first use, and every change ends in layoutChildren so
 * their order and geometry stay right. EngineTextField is a QLineEdit styled from the look
 * constants that follows a text controller. User edits pass through the optional filter before
 * reaching the callback, and controller changes are copied in only when they differ from the shown
 * text.
 */
#include "app/widgets/ai_conn/engine_widgets.h"

#include <algorithm>

#include "app/l10n/i18n.h"
#include "app/widgets/ai_conn/engine_list_look.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/text_field/text_edit_controller.h"
#include "app/widgets/ui_services/loading_view.h"

namespace engine_list {

using widgets::sdPx;

ImageTextFace::ImageTextFace(double designWidth, double designHeight, QWidget* parent)
    : QWidget(parent), designWidth_(designWidth), designHeight_(designHeight) {
  setFixedSize(sdPx(designWidth), sdPx(designHeight));
  setAttribute(Qt::WA_TranslucentBackground);
}

void ImageTextFace::setLook(l10n::LangImgKey background, const QString& text, QRgb textColor) {
  // The picture is rebuilt only the first time or when the background key changes. A change of
  // text or colour keeps the current image, and lower() keeps it under the label.
  if (!image_ || background != background_) {
    delete image_;
    image_ = new widgets::AssetImage(I18N::img(background), QSizeF(sd(designWidth_), sd(designHeight_)),
                                     widgets::ImageFit::fill, this);
    image_->lower();
    image_->show();
  }
  background_ = background;
  textColor_ = textColor;
  const widgets::TextStyle style =
      widgets::Font_Semibold_600({.color = QColor::fromRgba(textColor), .fontSize = sd(look::buttonFontSize)});
  if (!label_) {
    label_ = new widgets::TextView(text, style, Qt::AlignCenter, this);
  } else {
    label_->setText(text);
    label_->setStyle(style);
  }
  // While busy the new text stays hidden, so calling setLook during loading keeps the dots on
  // show.
  label_->setVisible(!busy_);
  layoutChildren();
}

void ImageTextFace::setBusy(bool busy) {
  busy_ = busy;
  // The dots are made on the first busy call. After that they are only shown or hidden.
  if (busy && !dots_) dots_ = new LoadingView(look::busyDots, look::busyDotsSize, this);
  if (dots_) dots_->setVisible(busy);
  if (label_) label_->setVisible(!busy);
  layoutChildren();
}

QString ImageTextFace::text() const { return label_ ? label_->text() : QString(); }

void ImageTextFace::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void ImageTextFace::layoutChildren() {
  if (image_) image_->setGeometry(rect());
  if (label_) {
    label_->setGeometry(rect());
    // The label is raised above the image, and the dots are raised after it so they lie on top of
    // both.
    label_->raise();
  }
  if (dots_) {
    const int side = sdPx(look::busyDotsSize);
    // Centred with integer division: for a face 100 px wide and a 17 px side, x is (100 − 17) / 2
    // = 41.
    dots_->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
    dots_->raise();
  }
}

EngineTextField::EngineTextField(widgets::TextEditController* controller, const QString& hint, int maxLength,
                                 Filter filter, std::function<void(const QString&)> onEdited, QWidget* parent)
    : QLineEdit(parent), filter_(std::move(filter)), onEdited_(std::move(onEdited)) {
  setMaxLength(maxLength);
  // The field starts from the controller's current text. Later controller changes arrive through
  // the lambda below.
  setText(controller->text());
  setPlaceholderText(hint);
  setFixedHeight(sdPx(look::fieldHeight));
  setFrame(false);
  const QString sheet = QStringLiteral(
                            "QLineEdit { background: %1; color: %2; border-radius: %3px; padding: 0 %4px; "
                            "font-size: %5px; }")
                            .arg(QColor::fromRgba(look::fieldFill).name(), QColor::fromRgba(look::fieldText).name())
                            .arg(sdPx(look::fieldRadius))
                            .arg(sdPx(look::fieldPadding))
                            .arg(sdPx(look::fieldFontSize));
  setStyleSheet(sheet);
  QPalette colours = palette();
  colours.setColor(QPalette::PlaceholderText, QColor::fromRgba(look::fieldHint));
  setPalette(colours);
  // textEdited fires only for user edits, not for setText, so the setText calls below do not run
  // the filter again.
  connect(this, &QLineEdit::textEdited, this, &EngineTextField::edited);
  // The bloc fills the controller (a prefilled host or name) after the field is made.
  connect(controller, &widgets::TextEditController::textChanged, this, [this](const QString& value) {
    // setText would move the cursor to the end, so an equal value is skipped to leave the cursor
    // where the user has it.
    if (value != text()) setText(value);
  });
}

void EngineTextField::edited(const QString& text) {
  QString kept = text;
  if (filter_) {
    kept = filter_(text);
    if (kept != text) {
      // The cursor stays after what the user put in, less what was dropped.
      const int dropped = static_cast<int>(text.size() - kept.size());
      // For "ab!c" typed with the cursor at 4 and a filter that drops "!", kept is "abc", dropped
      // is 1 and the cursor goes to 3. It is clamped to 0 and to the kept length.
      const int cursor = std::max(0, cursorPosition() - dropped);
      setText(kept);
      setCursorPosition(std::min(cursor, static_cast<int>(kept.size())));
    }
  }
  // The callback gets the filtered text, including when the filter changed nothing.
  if (onEdited_) onEdited_(kept);
}

}  // namespace engine_list
