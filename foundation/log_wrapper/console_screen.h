#pragma once

#include <QPointer>
#include <QWidget>

#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/console_theme.h"

class QAbstractButton;

namespace log_wrapper {

class ConsoleBottomMessage;
class ConsoleIconButton;
class ConsoleLogList;
class ConsoleTextButton;

// The in-app console: a top bar of tools over the window's log entries. It follows the store it is
// given and keeps only its font size and scroll position, both reset each time it is made.
class ConsoleScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ConsoleScreen(ConsoleStorage& storage, QWidget* parent = nullptr, ConsoleTiming timing = {});

  void increaseFont();
  void decreaseFont();
  double fontSize() const { return fontSize_; }

  // What the body shows: the entries' rows oldest first, or the empty-list text.
  QStringList rowTexts() const;
  bool isShowingEmptyText() const;
  // The bottom message on screen ("Copied"), empty when none.
  QString bottomMessage() const;

  ConsoleLogList* list() const { return list_; }
  QAbstractButton* closeButton() const;
  QAbstractButton* decreaseFontButton() const;
  QAbstractButton* increaseFontButton() const;
  QAbstractButton* scrollToBottomButton() const;
  QAbstractButton* scrollToTopButton() const;
  QAbstractButton* clearButton() const;

  static QString copiedText();

 signals:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildTopBar();
  void rebuild();
  void applyFontSize();
  void copyEntry(const LogItem& item);

  QPointer<ConsoleStorage> storage_;
  ConsoleTiming timing_;
  double fontSize_ = console_theme::kInitialFontSize;

  ConsoleIconButton* close_ = nullptr;
  ConsoleIconButton* decreaseFont_ = nullptr;
  ConsoleIconButton* increaseFont_ = nullptr;
  ConsoleIconButton* scrollToBottom_ = nullptr;
  ConsoleIconButton* scrollToTop_ = nullptr;
  ConsoleTextButton* clear_ = nullptr;
  ConsoleLogList* list_ = nullptr;
  ConsoleBottomMessage* bottomMessage_ = nullptr;
};

}  // namespace log_wrapper
