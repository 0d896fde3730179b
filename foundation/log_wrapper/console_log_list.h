#pragma once

#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QTimer>

#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/console_theme.h"

class QPropertyAnimation;

namespace log_wrapper {

// The console's body: the entries oldest first, anchored at the bottom, or the empty-list text.
// Painted row by row so a long log costs only the rows on screen.
class ConsoleLogList : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit ConsoleLogList(QWidget* parent = nullptr, ConsoleTiming timing = {});

  void setItems(const QList<LogItem>& items);
  const QList<LogItem>& items() const { return items_; }
  bool isEmpty() const { return items_.isEmpty(); }

  void setFontSize(double size);
  double fontSize() const { return fontSize_; }
  int innerMargin() const;

  // Animate to the newest (bottom) or oldest (top) entry; nothing happens on an empty list.
  void scrollToNewest();
  void scrollToOldest();
  QPropertyAnimation* scrollAnimation() const { return animation_; }

  QStringList rowTexts() const;
  // Where entry `index` is drawn, in viewport coordinates; empty for an index out of range.
  QRect rowRect(int index) const;

  // "09:05:03 | [Error]: message"
  static QString rowText(const LogItem& item);
  static QColor rowColor(LogItemType type);
  static QString emptyText();

 signals:
  void entryLongPressed(const LogItem& item);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void relayout();
  void measureRows();
  void applyScrollRange(int distanceFromBottom);
  QFont rowFont() const;
  int contentWidth() const;
  int contentHeight() const;
  int contentOriginY() const;
  int rowAt(const QPoint& viewportPos) const;
  void animateTo(int value);
  void cancelLongPress();

  ConsoleTiming timing_;
  QList<LogItem> items_;
  double fontSize_ = console_theme::kInitialFontSize;

  // Row geometry in content coordinates (the top of the first row is 0), valid for measuredWidth_
  // and measuredFontSize_; entries only ever arrive at the end, so new ones extend it.
  std::vector<int> rowTops_;
  std::vector<int> rowHeights_;
  std::optional<LogItem> lastMeasured_;
  int measuredWidth_ = -1;
  double measuredFontSize_ = -1;
  bool isRelayingOut_ = false;
  bool needsRelayoutAgain_ = false;

  QTimer longPress_;
  std::optional<LogItem> pressedItem_;
  QPoint pressPos_;
  QPropertyAnimation* animation_;
};

}  // namespace log_wrapper
