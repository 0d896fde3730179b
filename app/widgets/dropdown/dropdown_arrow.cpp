#include "app/widgets/dropdown/dropdown_arrow.h"

#include <QPainter>
#include <QPainterPath>

namespace widgets {

void paintDropdownArrow(QPainter& painter, const QRectF& box, bool pointsUp, const QColor& color) {
  // A chevron on a 20-unit grid, about 8 wide and 4 high, centred in the box.
  const double unit = qMin(box.width(), box.height()) / 20.0;
  const QPointF c = box.center();
  const double dy = pointsUp ? -2.0 : 2.0;
  QPainterPath path;
  path.moveTo(c + QPointF(-4.0 * unit, -dy * unit));
  path.lineTo(c + QPointF(0, dy * unit));
  path.lineTo(c + QPointF(4.0 * unit, -dy * unit));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(color, 2.0 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
  painter.restore();
}

}  // namespace widgets
