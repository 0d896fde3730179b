/*
 * Builds the console screen: a fixed-height top bar of tool buttons stacked over a ConsoleLogList,
 * plus a ConsoleBottomMessage for short notices. The screen follows the store's logsChanged signal
 * and hands the list the store's whole entry list on every change. The font size lives here and is
 * pushed to the list after each step. A long press on an entry copies its message to the clipboard
 * and shows the copied notice for the configured time.
 */
#include "foundation/log_wrapper/console_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "foundation/log_wrapper/console_bar_button.h"
#include "foundation/log_wrapper/console_bottom_message.h"
#include "foundation/log_wrapper/console_log_list.h"

namespace log_wrapper {
namespace theme = console_theme;

// The store is held through a QPointer, so if it is destroyed before the screen, rebuild and Clear
// see null and act on an empty list instead of a dead object.
ConsoleScreen::ConsoleScreen(ConsoleStorage& storage, QWidget* parent, ConsoleTiming timing)
    : QWidget(parent), storage_(&storage), timing_(timing) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTopBar());

  // Only the list gets stretch factor 1, so it takes all height left below the fixed-height bar.
  list_ = new ConsoleLogList(this, timing_);
  column->addWidget(list_, 1);
  // The bottom message is a child but is not added to the column, so the layout neither sizes nor
  // places it.
  bottomMessage_ = new ConsoleBottomMessage(this);

  connect(list_, &ConsoleLogList::entryLongPressed, this, &ConsoleScreen::copyEntry);
  connect(&storage, &ConsoleStorage::logsChanged, this, &ConsoleScreen::rebuild);
  // Both calls need list_ to exist. They seed the list with the initial font size and the store's
  // current entries instead of waiting for the first change.
  applyFontSize();
  rebuild();
}

// The close button sits alone on the left. The stretch pushes the other five buttons to the right
// edge, in the order of the loop below.
QWidget* ConsoleScreen::buildTopBar() {
  auto* bar = new QWidget(this);
  bar->setFixedHeight(theme::kBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(theme::kBarSidePadding, 0, theme::kBarSidePadding, 0);
  row->setSpacing(0);

  close_ = new ConsoleIconButton(ConsoleIcon::close, bar);
  decreaseFont_ = new ConsoleIconButton(ConsoleIcon::fontDecrease, bar);
  increaseFont_ = new ConsoleIconButton(ConsoleIcon::fontIncrease, bar);
  scrollToBottom_ = new ConsoleIconButton(ConsoleIcon::scrollToBottom, bar);
  scrollToTop_ = new ConsoleIconButton(ConsoleIcon::scrollToTop, bar);
  // Only pixel size and weight are overridden; the rest is inherited from the screen's font.
  QFont clearFont = font();
  clearFont.setPixelSize(theme::kClearFontPx);
  clearFont.setWeight(QFont::Medium);
  clear_ = new ConsoleTextButton(QStringLiteral("Clear"), clearFont, QColor::fromRgba(theme::kClearTextColor), bar);

  row->addWidget(close_);
  row->addStretch(1);
  for (QAbstractButton* button :
       std::initializer_list<QAbstractButton*>{decreaseFont_, increaseFont_, scrollToBottom_, scrollToTop_, clear_}) {
    row->addWidget(button);
  }

  connect(close_, &QAbstractButton::clicked, this, &ConsoleScreen::closeRequested);
  connect(decreaseFont_, &QAbstractButton::clicked, this, &ConsoleScreen::decreaseFont);
  connect(increaseFont_, &QAbstractButton::clicked, this, &ConsoleScreen::increaseFont);
  connect(scrollToBottom_, &QAbstractButton::clicked, this, [this] { list_->scrollToNewest(); });
  connect(scrollToTop_, &QAbstractButton::clicked, this, [this] { list_->scrollToOldest(); });
  // Clear acts on the store, not the list. The list empties through logsChanged and rebuild.
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    if (storage_) storage_->clear();
  });
  return bar;
}

// The bound is checked before the step. From 14, steps of 2 stop at 30 after eight presses.
void ConsoleScreen::increaseFont() {
  if (fontSize_ >= theme::kMaxFontSize) return;
  fontSize_ += theme::kFontStep;
  applyFontSize();
}

// From 14, steps of 2 stop at 4 after five presses: 12, 10, 8, 6, 4.
void ConsoleScreen::decreaseFont() {
  if (fontSize_ <= theme::kMinFontSize) return;
  fontSize_ -= theme::kFontStep;
  applyFontSize();
}

void ConsoleScreen::applyFontSize() { list_->setFontSize(fontSize_); }

// With the store gone, the list gets an empty list and shows its empty text.
void ConsoleScreen::rebuild() { list_->setItems(storage_ ? storage_->logs() : QList<LogItem>()); }

// Only the message is copied, not the time and type prefix that the row displays.
void ConsoleScreen::copyEntry(const LogItem& item) {
  QGuiApplication::clipboard()->setText(item.message);
  bottomMessage_->showMessage(copiedText(), timing_.copiedMessageMs);
}

QString ConsoleScreen::copiedText() { return QStringLiteral("Copied"); }

QStringList ConsoleScreen::rowTexts() const { return list_->rowTexts(); }

// True exactly when the list holds no items, which is when it draws its empty-list text.
bool ConsoleScreen::isShowingEmptyText() const { return list_->isEmpty(); }

QString ConsoleScreen::bottomMessage() const { return bottomMessage_->currentText(); }

QAbstractButton* ConsoleScreen::closeButton() const { return close_; }
QAbstractButton* ConsoleScreen::decreaseFontButton() const { return decreaseFont_; }
QAbstractButton* ConsoleScreen::increaseFontButton() const { return increaseFont_; }
QAbstractButton* ConsoleScreen::scrollToBottomButton() const { return scrollToBottom_; }
QAbstractButton* ConsoleScreen::scrollToTopButton() const { return scrollToTop_; }
QAbstractButton* ConsoleScreen::clearButton() const { return clear_; }

// Fills the whole widget with the page colour behind the bar and the list.
void ConsoleScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(theme::kPageColor));
}

}  // namespace log_wrapper
