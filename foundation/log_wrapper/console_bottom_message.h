#pragma once

#include <QTimer>
#include <QWidget>

namespace log_wrapper {

// A short note along the bottom edge of its parent ("Copied") that hides itself after a while.
class ConsoleBottomMessage : public QWidget {
  Q_OBJECT
 public:
  explicit ConsoleBottomMessage(QWidget* parent);

  // Shows `text` for `durationMs`; a new message replaces the current one and restarts the wait.
  void showMessage(const QString& text, int durationMs);
  // The text on screen, empty while hidden.
  QString currentText() const { return isHidden() ? QString() : text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeAtBottom();

  QString text_;
  QTimer hideTimer_;
};

}  // namespace log_wrapper
