#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace widgets {

// The rounded chevron of the field and the panel header, drawn rather than loaded so that it
// stays sharp at any scale.
void paintDropdownArrow(QPainter& painter, const QRectF& box, bool pointsUp, const QColor& color);

}  // namespace widgets
