#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace widgets {

// Unrolls its content: the section grows from nothing to the content's height while fading in,
// growing away from the edge opposite `alignment`, with the content held against `alignment`.
// Closing runs the same animation backwards and reports when it has fully run back.
class AnimatedSection : public QWidget {
  Q_OBJECT
 public:
  // `alignment` is Qt::AlignTop or Qt::AlignBottom. Takes ownership of `content`.
  AnimatedSection(QWidget* content, Qt::Alignment alignment, std::function<void()> onClosed, QWidget* parent);

  // The rectangle the section fills when fully open, in the parent's coordinates.
  void setFullGeometry(const QRect& full);
  QRect fullGeometry() const { return full_; }

  void setOpen(bool open);
  bool isOpen() const { return isOpen_; }

  // 0 closed .. 1 open, after the curve.
  double value() const { return value_; }
  QVariantAnimation* animController() const { return animController_; }
  QWidget* content() const { return content_; }

 private:
  void prepareAnimations();
  void runExpand();
  void apply(double value);

  QPointer<QWidget> content_;
  Qt::Alignment alignment_;
  std::function<void()> onClosed_;
  QVariantAnimation* animController_ = nullptr;
  QGraphicsOpacityEffect* opacity_ = nullptr;
  QRect full_;
  double value_ = 0;
  bool isOpen_ = true;
};

}  // namespace widgets
