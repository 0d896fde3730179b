#include "foundation/widget_collections/x_circle.h"

#include <QPainter>

namespace widget_collections {

X_Circle::X_Circle(const QColor& color, int size, QWidget* parent) : QWidget(parent), color_(color) {
  setFixedSize(qMax(0, size), qMax(0, size));
  setAttribute(Qt::WA_TranslucentBackground);
}

void X_Circle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.drawEllipse(QRectF(rect()));
}

}  // namespace widget_collections
