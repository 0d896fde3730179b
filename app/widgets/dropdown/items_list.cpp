#include "app/widgets/dropdown/items_list.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/widgets/dropdown/dropdown_theme.h"

namespace widgets {

namespace m = dropdown_theme::metrics;

DropdownItemRow::DropdownItemRow(QString text, DropdownTextStyle style, bool isChosen, std::function<void()> onTap,
                                 QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)), isChosen_(isChosen), onTap_(std::move(onTap)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(rowHeight(style_, font()));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool DropdownItemRow::isHighlighted() const { return isChosen_ || isHovered_ || isPressed_; }

int DropdownItemRow::rowHeight(const DropdownTextStyle& style, const QFont& font) {
  return QFontMetrics(style.font(font)).height() + 2 * m::itemPaddingV;
}

QSize DropdownItemRow::sizeHint() const { return {0, rowHeight(style_, font())}; }

void DropdownItemRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (isHighlighted()) painter.fillRect(rect(), QColor::fromRgba(dropdown_theme::colors::highlight));
  painter.setFont(style_.font(font()));
  painter.setPen(style_.colorOrDefault());
  const QRect textBox = rect().adjusted(m::itemPaddingH, m::itemPaddingV, -m::itemPaddingH, -m::itemPaddingV);
  const QString shown = painter.fontMetrics().elidedText(text_, Qt::ElideRight, qMax(0, textBox.width()));
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void DropdownItemRow::enterEvent(QEnterEvent* event) {
  isHovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void DropdownItemRow::leaveEvent(QEvent* event) {
  isHovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void DropdownItemRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->accept();
  isPressed_ = true;
  update();
  event->accept();
}

void DropdownItemRow::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool isTap = isPressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  isPressed_ = false;
  update();
  if (!isTap || !onTap_) return;
  // A pick may close the panel and take this row with it: nothing of the row is used afterwards.
  const std::function<void()> tap = onTap_;
  tap();
}

DropdownItemRow* defaultListItemBuilder(const QString& text, const DropdownTextStyle& style, bool isChosen,
                                        std::function<void()> onTap) {
  return new DropdownItemRow(text, style, isChosen, std::move(onTap));
}

ItemsList::ItemsList(QStringList entries, bool isChosenLeftOut, QString chosen, DropdownTextStyle style,
                     PickCallback onPick, QWidget* parent)
    : QScrollArea(parent), entries_(std::move(entries)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 0; border: none; }"
                     "QScrollBar::handle:vertical { background: #%2; border-radius: %3px; min-height: 20px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
          .arg(m::scrollThumbThickness)
          .arg(QString::number(dropdown_theme::colors::scrollThumb & 0xFFFFFF, 16).rightJustified(6, '0'))
          // A radius beyond half the thickness would not draw; the round ends come from the same limit.
          .arg(qMin(m::scrollThumbRadius, m::scrollThumbThickness / 2)));

  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const QString& entry : entries_) {
    const bool isChosen = !isChosenLeftOut && entry == chosen;
    auto* row = defaultListItemBuilder(entry, style, isChosen, [onPick, entry] {
      if (onPick) onPick(entry);
    });
    layout->addWidget(row);
  }
  layout->addStretch(1);
  setWidget(body);
  // setWidget turns the body's background filling on, which would paint the window's own colour
  // over the panel's fill.
  body->setAutoFillBackground(false);
}

QList<DropdownItemRow*> ItemsList::rows() const {
  return widget() ? widget()->findChildren<DropdownItemRow*>(Qt::FindDirectChildrenOnly) : QList<DropdownItemRow*>{};
}

int ItemsList::contentHeight() const {
  int total = 0;
  for (const DropdownItemRow* row : rows()) total += row->height();
  return total;
}

}  // namespace widgets
