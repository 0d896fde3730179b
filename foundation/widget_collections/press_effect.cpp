#include "foundation/widget_collections/press_effect.h"

#include <QPainter>

namespace widget_collections {

PressEffect::PressEffect(QObject* parent) : QGraphicsEffect(parent) {}

void PressEffect::setScale(qreal scale) {
  if (qFuzzyCompare(scale_, scale)) return;
  scale_ = scale;
  update();
}

void PressEffect::setOpacity(qreal opacity) {
  if (qFuzzyCompare(opacity_, opacity)) return;
  opacity_ = opacity;
  update();
}

void PressEffect::draw(QPainter* painter) {
  if (qFuzzyCompare(scale_, 1.0) && qFuzzyCompare(opacity_, 1.0)) {
    drawSource(painter);
    return;
  }
  QPoint offset;
  const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  if (pixmap.isNull()) return;
  const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setOpacity(painter->opacity() * opacity_);
  painter->translate(centre);
  painter->scale(scale_, scale_);
  painter->translate(-centre);
  painter->drawPixmap(offset, pixmap);
  painter->restore();
}

}  // namespace widget_collections
