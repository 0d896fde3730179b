#pragma once

#include <QGraphicsEffect>

namespace widget_collections {

// Draws a widget shrunk about its centre and faded, the look of a pressed tap control. Widgets
// cannot be transformed themselves, so the effect paints their rendering instead.
class PressEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  explicit PressEffect(QObject* parent = nullptr);

  qreal scale() const { return scale_; }
  qreal opacity() const { return opacity_; }
  void setScale(qreal scale);
  void setOpacity(qreal opacity);

 protected:
  void draw(QPainter* painter) override;

 private:
  qreal scale_ = 1.0;
  qreal opacity_ = 1.0;
};

}  // namespace widget_collections
