#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace log_wrapper {

enum class ConsoleIcon { close, fontDecrease, fontIncrease, scrollToBottom, scrollToTop };

// A top-bar button that draws its own icon, so the console needs no image files.
class ConsoleIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ConsoleIconButton(ConsoleIcon icon, QWidget* parent = nullptr);
  ConsoleIcon icon() const { return icon_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ConsoleIcon icon_;
};

// A flat top-bar button that is only its coloured text.
class ConsoleTextButton : public QAbstractButton {
  Q_OBJECT
 public:
  ConsoleTextButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
  QColor color() const { return color_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace log_wrapper
