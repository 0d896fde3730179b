#pragma once

#include <memory>

#include <QString>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>

// Where a toast sits and how its box is padded; sizes in design units.
struct ToastStyle {
  enum class Placement { bottom, center };
  Placement placement = Placement::bottom;
  double fontSize = 16;
  double paddingH = 16;
  double paddingV = 10;

  static ToastStyle bottom();
  static ToastStyle center(double fontSize);
};

// The one toast of a window. A new toast replaces the text and style of the showing one and
// starts its display time again, so rapid messages never pile up behind each other.
class ToastView : public QWidget {
  Q_OBJECT
 public:
  explicit ToastView(QWidget* host);

  void present(const QString& text, const ToastStyle& style, int durationMs);
  void dismiss();

  QString text() const { return text_; }
  const ToastStyle& style() const { return style_; }
  // Follows the host's size; the host calls it when it resizes.
  void relayout();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  ToastStyle style_;
  std::unique_ptr<QTextLayout> layout_;
  QTimer hideTimer_;
};
