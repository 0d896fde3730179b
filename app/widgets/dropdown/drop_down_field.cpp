#include "app/widgets/dropdown/drop_down_field.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/widgets/dropdown/dropdown_arrow.h"
#include "app/widgets/dropdown/dropdown_theme.h"

namespace widgets {

namespace m = dropdown_theme::metrics;

DropDownField::DropDownField(DropdownTextController* controller, std::function<void()> onOpen, ChangeCallback onChanged,
                             DropdownLook look, double cornerRadius, QColor fillColor, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      onOpen_(std::move(onOpen)),
      look_(std::move(look)),
      cornerRadius_(cornerRadius),
      fillColor_(fillColor) {
  setCursor(Qt::PointingHandCursor);
  setOnChanged(std::move(onChanged));
  if (controller_) {
    connect(controller_, &DropdownTextController::textChanged, this, &DropDownField::listenItemChanges);
  }
}

void DropDownField::setOnChanged(ChangeCallback onChanged) {
  onChanged_ = std::move(onChanged);
  reportsChanges_ = bool(onChanged_);
}

QString DropDownField::chosenText() const { return controller_ ? controller_->text() : QString(); }

QString DropDownField::displayText() const { return isShowingHint() ? look_.hint : chosenText(); }

bool DropDownField::isShowingHint() const { return chosenText().isEmpty(); }

void DropDownField::listenItemChanges() {
  update();
  const QString text = chosenText();
  const bool isNew = !text.isEmpty() && (!lastText_ || *lastText_ != text);
  // Remember first: the callback may set the controller again, or tear this field down.
  lastText_ = text;
  if (!isNew || !reportsChanges_ || !onChanged_) return;
  const ChangeCallback report = onChanged_;
  report(text);
}

QSize DropDownField::sizeHint() const {
  const QFont font = look_.selectedStyle.font(this->font());
  const int textHeight = QFontMetrics(font).height();
  return {200, qMax(textHeight + 2 * m::itemPaddingV + 14, m::arrowSize + 2 * m::arrowEndInset)};
}

void DropDownField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The 1-wide border is transparent: it only keeps the fill half a pixel in, as a framed field does.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(frame, cornerRadius_, cornerRadius_);
  painter.fillPath(path, fillColor_);

  const QRectF arrowBox(width() - m::arrowEndInset - m::arrowSize, (height() - m::arrowSize) / 2.0, m::arrowSize,
                        m::arrowSize);
  paintDropdownArrow(painter, arrowBox, false, QColor::fromRgba(dropdown_theme::colors::icon));

  const DropdownTextStyle& style = isShowingHint() ? look_.hintStyle : look_.selectedStyle;
  painter.setFont(style.font(font()));
  painter.setPen(style.colorOrDefault());
  const QRectF textBox(m::fieldPaddingLeft, 0, qMax(0.0, arrowBox.left() - m::fieldPaddingLeft), height());
  const QString shown = painter.fontMetrics().elidedText(displayText(), Qt::ElideRight, int(textBox.width()));
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void DropDownField::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  isPressed_ = true;
  event->accept();
}

void DropDownField::mouseReleaseEvent(QMouseEvent* event) {
  const bool isTap = isPressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  isPressed_ = false;
  if (!isTap) return QWidget::mouseReleaseEvent(event);
  event->accept();
  if (onOpen_) onOpen_();
}

}  // namespace widgets
