#pragma once

#include <QColor>
#include <QWidget>

namespace widget_collections {

// A filled circle, size × size, used as a status dot.
class X_Circle : public QWidget {
  Q_OBJECT
 public:
  X_Circle(const QColor& color, int size, QWidget* parent = nullptr);

  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace widget_collections
