#include "foundation/log_wrapper/console_log_list.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextLayout>
#include "foundation/base/easing.h"

namespace log_wrapper {
namespace {
namespace theme = console_theme;

constexpr int kSeparatorGap = 2 * theme::kSeparatorMargin + theme::kSeparatorThickness;

QString levelLabel(LogItemType type) {
  switch (type) {
    case LogItemType::error:
      return QStringLiteral("Error");
    case LogItemType::warn:
      return QStringLiteral("Warn");
    case LogItemType::info:
      return QStringLiteral("Info");
    case LogItemType::debug:
      break;
  }
  return QStringLiteral("Debug");
}

bool sameEntry(const LogItem& a, const LogItem& b) {
  return a.type == b.type && a.time == b.time && a.message == b.message;
}

// Wraps at words, and inside a word too long for the line (URLs, JSON), so nothing is cut off.
QTextLayout* layoutText(QTextLayout& layout, const QString& text, const QFont& font, int width) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  shown.replace(QChar('\n'), QChar::LineSeparator);
  shown.replace(QChar('\r'), QChar::LineSeparator);
  layout.setText(shown);
  layout.setFont(font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(1, width));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return &layout;
}

int textHeight(const QString& text, const QFont& font, int width) {
  QTextLayout layout;
  layoutText(layout, text, font, width);
  return std::max(1, static_cast<int>(std::ceil(layout.boundingRect().height())));
}

QEasingCurve easeInOut() { return base::easeInOutCurve(); }
}  // namespace

ConsoleLogList::ConsoleLogList(QWidget* parent, ConsoleTiming timing)
    : QAbstractScrollArea(parent), timing_(timing), animation_(new QPropertyAnimation(this)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent, false);

  animation_->setTargetObject(verticalScrollBar());
  animation_->setPropertyName("value");
  animation_->setDuration(timing_.scrollAnimationMs);
  animation_->setEasingCurve(easeInOut());

  longPress_.setSingleShot(true);
  longPress_.setInterval(timing_.longPressMs);
  connect(&longPress_, &QTimer::timeout, this, [this] {
    if (!pressedItem_) return;
    const LogItem item = *pressedItem_;
    pressedItem_.reset();
    emit entryLongPressed(item);
  });
}

QString ConsoleLogList::rowText(const LogItem& item) {
  return item.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" | [") + levelLabel(item.type) +
         QStringLiteral("]: ") + item.message;
}

QColor ConsoleLogList::rowColor(LogItemType type) {
  switch (type) {
    case LogItemType::error:
      return QColor::fromRgba(theme::kErrorColor);
    case LogItemType::warn:
      return QColor::fromRgba(theme::kWarnColor);
    case LogItemType::info:
      return QColor::fromRgba(theme::kInfoColor);
    case LogItemType::debug:
      break;
  }
  return QColor::fromRgba(theme::kDebugColor);
}

QString ConsoleLogList::emptyText() { return QStringLiteral("There is no log yet!"); }

void ConsoleLogList::setItems(const QList<LogItem>& items) {
  items_ = items;
  if (items_.isEmpty()) {
    animation_->stop();
    cancelLongPress();
  }
  relayout();
}

void ConsoleLogList::setFontSize(double size) {
  if (size == fontSize_) return;
  fontSize_ = size;
  relayout();
}

int ConsoleLogList::innerMargin() const {
  return std::max(0, static_cast<int>(std::lround(fontSize_ - theme::kInnerMarginBelowFont)));
}

QFont ConsoleLogList::rowFont() const {
  QFont f = font();
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize_))));
  return f;
}

int ConsoleLogList::contentWidth() const { return std::max(1, viewport()->width() - 2 * innerMargin()); }

int ConsoleLogList::contentHeight() const {
  if (items_.isEmpty() || rowTops_.empty()) return 0;
  return 2 * innerMargin() + rowTops_.back() + rowHeights_.back();
}

// The list sits at the bottom of the viewport while it is shorter than the viewport, and scrolls
// otherwise; either way the newest entry is the one next to the bottom edge.
int ConsoleLogList::contentOriginY() const {
  const int spare = viewport()->height() - contentHeight();
  if (spare >= 0) return spare;
  return -verticalScrollBar()->value();
}

void ConsoleLogList::measureRows() {
  const int width = contentWidth();
  const bool geometryChanged = width != measuredWidth_ || fontSize_ != measuredFontSize_;
  const size_t measured = rowHeights_.size();
  const bool isExtension = !geometryChanged && measured <= static_cast<size_t>(items_.size()) &&
                           (measured == 0 || (lastMeasured_ && sameEntry(items_[measured - 1], *lastMeasured_)));
  if (!isExtension) {
    rowTops_.clear();
    rowHeights_.clear();
  }
  measuredWidth_ = width;
  measuredFontSize_ = fontSize_;
  const QFont font = rowFont();
  rowTops_.reserve(items_.size());
  rowHeights_.reserve(items_.size());
  for (qsizetype i = static_cast<qsizetype>(rowHeights_.size()); i < items_.size(); ++i) {
    const int top = rowTops_.empty() ? 0 : rowTops_.back() + rowHeights_.back() + kSeparatorGap;
    rowTops_.push_back(top);
    rowHeights_.push_back(textHeight(rowText(items_[i]), font, width));
  }
  if (items_.isEmpty()) {
    lastMeasured_.reset();
  } else {
    lastMeasured_ = items_.back();
  }
}

void ConsoleLogList::applyScrollRange(int distanceFromBottom) {
  QScrollBar* bar = verticalScrollBar();
  const int maximum = std::max(0, contentHeight() - viewport()->height());
  bar->setRange(0, maximum);
  bar->setPageStep(std::max(1, viewport()->height()));
  bar->setSingleStep(std::max(1, QFontMetrics(rowFont()).height()));
  bar->setValue(maximum - std::clamp(distanceFromBottom, 0, maximum));
}

// Keeps the distance from the bottom across every change (new entries, font, width), which is
// what anchoring at the bottom means: at the bottom the newest entry stays in view.
void ConsoleLogList::relayout() {
  if (isRelayingOut_) {
    // A range change showed or hid the scroll bar and so changed the width; measure again after.
    needsRelayoutAgain_ = true;
    return;
  }
  isRelayingOut_ = true;
  QScrollBar* bar = verticalScrollBar();
  const int distanceFromBottom = bar->maximum() - bar->value();
  for (int pass = 0; pass < 3; ++pass) {
    needsRelayoutAgain_ = false;
    measureRows();
    applyScrollRange(distanceFromBottom);
    if (!needsRelayoutAgain_ && measuredWidth_ == contentWidth()) break;
  }
  isRelayingOut_ = false;
  viewport()->update();
}

QStringList ConsoleLogList::rowTexts() const {
  QStringList texts;
  texts.reserve(items_.size());
  for (const LogItem& item : items_) texts << rowText(item);
  return texts;
}

QRect ConsoleLogList::rowRect(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= rowHeights_.size() || index >= items_.size()) return {};
  const int margin = innerMargin();
  return {margin, contentOriginY() + margin + rowTops_[index], contentWidth(), rowHeights_[index]};
}

int ConsoleLogList::rowAt(const QPoint& viewportPos) const {
  if (rowTops_.empty()) return -1;
  const int y = viewportPos.y() - contentOriginY() - innerMargin();
  auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), y);
  if (it == rowTops_.begin()) return -1;
  const int index = static_cast<int>(std::distance(rowTops_.begin(), it)) - 1;
  return rowRect(index).contains(viewportPos) ? index : -1;
}

void ConsoleLogList::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), QColor::fromRgba(theme::kPageColor));

  if (items_.isEmpty()) {
    QFont f = rowFont();
    f.setWeight(QFont::Medium);
    painter.setFont(f);
    painter.setPen(QColor::fromRgba(theme::kEmptyTextColor));
    painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, emptyText());
    return;
  }

  const QFont font = rowFont();
  const int margin = innerMargin();
  const int width = contentWidth();
  const int originY = contentOriginY() + margin;
  const int viewHeight = viewport()->height();
  // First row whose bottom may be on screen: rows are sorted, so search rather than walk.
  auto first = std::upper_bound(rowTops_.begin(), rowTops_.end(), -originY);
  size_t index = first == rowTops_.begin() ? 0 : static_cast<size_t>(std::distance(rowTops_.begin(), first)) - 1;
  for (; index < rowTops_.size(); ++index) {
    const int top = originY + rowTops_[index];
    if (top > viewHeight) break;
    const LogItem& item = items_[static_cast<qsizetype>(index)];
    QTextLayout layout;
    layoutText(layout, rowText(item), font, width);
    painter.setPen(rowColor(item.type));
    layout.draw(&painter, QPointF(margin, top));
    if (index + 1 < rowTops_.size()) {
      const int lineY = top + rowHeights_[index] + theme::kSeparatorMargin;
      painter.fillRect(QRect(margin, lineY, width, theme::kSeparatorThickness),
                       QColor::fromRgba(theme::kSeparatorColor));
    }
  }
}

void ConsoleLogList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void ConsoleLogList::scrollContentsBy(int, int) { viewport()->update(); }

void ConsoleLogList::mousePressEvent(QMouseEvent* event) {
  cancelLongPress();
  if (event->button() == Qt::LeftButton) {
    const int index = rowAt(event->position().toPoint());
    if (index >= 0) {
      pressedItem_ = items_[index];
      pressPos_ = event->position().toPoint();
      longPress_.start();
    }
  }
  // Accepted so that the move and release of this press come back here and can cancel it.
  event->accept();
}

void ConsoleLogList::mouseMoveEvent(QMouseEvent* event) {
  if (pressedItem_ && (event->position().toPoint() - pressPos_).manhattanLength() > QApplication::startDragDistance()) {
    cancelLongPress();
  }
  event->accept();
}

void ConsoleLogList::mouseReleaseEvent(QMouseEvent* event) {
  cancelLongPress();
  event->accept();
}

void ConsoleLogList::cancelLongPress() {
  longPress_.stop();
  pressedItem_.reset();
}

void ConsoleLogList::animateTo(int value) {
  animation_->stop();
  animation_->setStartValue(verticalScrollBar()->value());
  animation_->setEndValue(value);
  animation_->start();
}

void ConsoleLogList::scrollToNewest() {
  if (items_.isEmpty()) return;
  animateTo(verticalScrollBar()->maximum());
}

void ConsoleLogList::scrollToOldest() {
  if (items_.isEmpty()) return;
  animateTo(verticalScrollBar()->minimum());
}

}  // namespace log_wrapper
