#include "app/widgets/dropdown_btn/dropdown_btn.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/plateform_adapter/window_compositing.h"
#include "app/theme/theme.h"
#include "app/utils/dialog_placement.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dropdown/dropdown_arrow.h"

namespace widgets {
namespace {

namespace dbm = theme::metrics;

QString hexRgb(QRgb colour) { return QString::number(colour & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0')); }

// Shadows of raised surfaces: soft, darkest near the box, gone at `reach`.
void paintSoftShadow(QPainter& painter, const QRectF& box, double radius, int reach) {
  const QColor shadow = QColor::fromRgba(theme::colors::menuShadow);
  for (int i = reach; i >= 1; --i) {
    QColor ring = shadow;
    ring.setAlphaF(shadow.alphaF() * (1.0 - static_cast<double>(i) / (reach + 1)) / reach * 2);
    painter.setBrush(ring);
    // The light falls from above: the shadow sits lower than the box.
    const QRectF spread = box.adjusted(-i / 2.0, -i / 4.0, i / 2.0, i);
    painter.drawRoundedRect(spread, radius + i / 2.0, radius + i / 2.0);
  }
}

}  // namespace

DropdownBtn::DropdownBtn(QStringList items, double width, double height, double menuMaxHeight, OnChanged onChanged,
                         QString value, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      menuMaxHeight_(menuMaxHeight),
      onChanged_(std::move(onChanged)),
      value_(std::move(value)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

DropdownBtn::~DropdownBtn() {
  if (menu_) menu_->deleteLater();
}

TextStyle DropdownBtn::textStyle() {
  return Font_Regular_400(themeColor(theme::colors::white), sd(dbm::dropdownFontSize));
}

void DropdownBtn::setValue(const QString& value) {
  if (value == value_) return;
  value_ = value;
  update();
}

void DropdownBtn::setItems(const QStringList& items) { items_ = items; }

void DropdownBtn::showMenu() {
  if (menu_) return;
  auto* menu = new DropdownMenu(items_, width(), menuMaxHeight_, [this](const QString& item) { onPicked(item); });
  menu_ = menu;
  connect(menu, &DropdownMenu::closed, this, [this, menu] {
    menu->deleteLater();
    if (menu_ == menu) menu_ = nullptr;
    setArrowDown(true);
  });
  // Below the button, or above it when the screen has no room below; never past the screen's edges.
  const QPoint below = mapToGlobal(QPoint(0, height()));
  QPoint at(below.x() - menu->shadowReach(), below.y());
  const QRect area = dialog_placement::availableAreaOf(this);
  if (!area.isEmpty() && at.y() + menu->boxRect().bottom() > area.bottom()) {
    const QPoint above = mapToGlobal(QPoint(0, 0));
    at.setY(above.y() - menu->boxRect().bottom() - 1);
  }
  menu->move(dialog_placement::keptInside(QRect(at, menu->size()), area).topLeft());
  menu->show();
  setArrowDown(false);
}

void DropdownBtn::hideMenu() {
  if (menu_) menu_->close();
}

void DropdownBtn::onPicked(const QString& item) {
  hideMenu();
  // The caller sets the value it keeps; this button shows the old one until then.
  if (onChanged_) {
    const OnChanged report = onChanged_;
    report(item);
  }
}

void DropdownBtn::setArrowDown(bool arrowDown) {
  if (arrowDown == arrowDown_) return;
  arrowDown_ = arrowDown;
  update();
  emit arrowDownChanged(arrowDown_);
}

void DropdownBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double arrow = sd(dbm::dropdownArrowSize);
  const QRectF inner = QRectF(rect()).adjusted(sd(dbm::dropdownPaddingLeft), sd(dbm::dropdownPaddingV),
                                               -sd(dbm::dropdownPaddingRight), -sd(dbm::dropdownPaddingV));
  const QRectF arrowBox(inner.right() - arrow, inner.center().y() - arrow / 2, arrow, arrow);
  const QRectF textBox(inner.left(), inner.top(), std::max(0.0, arrowBox.left() - inner.left()), inner.height());
  paintText(painter, textBox, value_, textStyle(), Qt::AlignLeft | Qt::AlignVCenter);
  paintDropdownArrow(painter, arrowBox, !arrowDown_, themeColor(theme::colors::white));
}

void DropdownBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  showMenu();
}

void DropdownBtn::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
      showMenu();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

DropdownMenuRow::DropdownMenuRow(QString text, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("dropdownItem"));
  setProperty("text", text_);
  setAttribute(Qt::WA_Hover);
  setFixedHeight(sdPx(dbm::menuRowHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DropdownMenuRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (isHighlighted()) painter.fillRect(rect(), QColor::fromRgba(theme::colors::menuHighlight));
  const QRectF textBox = QRectF(rect()).adjusted(sd(dbm::dropdownPaddingLeft), 0, -sd(dbm::dropdownPaddingRight), 0);
  paintText(painter, textBox, text_, DropdownBtn::textStyle(), Qt::AlignLeft | Qt::AlignVCenter);
}

void DropdownMenuRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void DropdownMenuRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void DropdownMenuRow::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  update();
}

void DropdownMenuRow::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool isTap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  update();
  // A pick closes the menu and this row with it: nothing of the row is used afterwards.
  if (isTap && onTap_) {
    const std::function<void()> tap = onTap_;
    tap();
  }
}

DropdownMenu::DropdownMenu(const QStringList& items, int width, double maxHeight,
                           std::function<void(const QString&)> onPick, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      reach_(sdPx(dbm::menuShadowReach)),
      isTranslucent_(topLevelTranslucencyShows()),
      scrollArea_(new QScrollArea(this)) {
  // Where transparent pixels of a window would show black, the menu is opaque and paints what was on
  // the screen beneath it under its shadow instead.
  setAttribute(Qt::WA_TranslucentBackground, isTranslucent_);
  // A press outside only closes the menu; it must not land on the button and open it again.
  setAttribute(Qt::WA_NoMouseReplay);

  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setAttribute(Qt::WA_TranslucentBackground);
  scrollArea_->viewport()->setAutoFillBackground(false);
  scrollArea_->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 0; border: none; }"
                     "QScrollBar::handle:vertical { background: #%2; border-radius: %3px; min-height: 20px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
          .arg(sdPx(dbm::scrollThumbThickness))
          .arg(hexRgb(theme::colors::scrollThumb))
          .arg(sdPx(dbm::scrollThumbThickness) / 2));

  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // Row edges are rounded where they fall on the unrounded grid, so the list is as tall as the
  // design asks on every scale; rounding each row alone would lose up to half a pixel per row.
  const double rowHeight = sd(dbm::menuRowHeight);
  const auto rowEdge = [rowHeight](qsizetype index) { return static_cast<int>(std::lround(index * rowHeight)); };
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString& item = items[i];
    auto* row = new DropdownMenuRow(item, [onPick, item] {
      if (onPick) onPick(item);
    });
    row->setFixedHeight(rowEdge(i + 1) - rowEdge(i));
    rows->addWidget(row);
  }
  rows->addStretch(1);
  scrollArea_->setWidget(body);
  // The scroll area fills its widget by default; the rows lie on the menu's own dark box.
  body->setAutoFillBackground(false);

  // The rounded corners stay clear of the rows: the list sits inside them, the box within the limit.
  const int pad = sdPx(theme::radii::menu) / 2;
  const int content = rowEdge(items.size()) + 2 * pad;
  const int boxHeight = std::max(2 * pad, std::min(content, static_cast<int>(std::floor(maxHeight))));
  box_ = QRect(reach_, 0, width, boxHeight);
  scrollArea_->setGeometry(box_.adjusted(0, pad, 0, -pad));
  resize(width + 2 * reach_, boxHeight + reach_ * 2);
}

QList<DropdownMenuRow*> DropdownMenu::rows() const {
  return scrollArea_->widget()->findChildren<DropdownMenuRow*>(Qt::FindDirectChildrenOnly);
}

void DropdownMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!isTranslucent_) painter.drawPixmap(rect(), backdrop_);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double radius = sd(theme::radii::menu);
  paintSoftShadow(painter, boxRect(), radius, reach_);
  painter.setBrush(QColor::fromRgba(theme::colors::menuFill));
  painter.drawRoundedRect(QRectF(boxRect()), radius, radius);
}

void DropdownMenu::showEvent(QShowEvent* event) {
  // Taken before the menu is mapped, so the picture is of what lies beneath it.
  if (!isTranslucent_) {
    QScreen* shown = screen();
    const QRect area = geometry();
    backdrop_ = shown ? shown->grabWindow(0, area.x() - shown->geometry().x(), area.y() - shown->geometry().y(),
                                          area.width(), area.height())
                      : QPixmap();
    if (backdrop_.isNull()) {
      // Nothing to show beneath: the window's own background rather than black.
      backdrop_ = QPixmap(area.size());
      backdrop_.fill(palette().color(QPalette::Window));
    }
  }
  QWidget::showEvent(event);
}

void DropdownMenu::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit closed();
}

void DropdownMenu::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace widgets
