#pragma once

#include <QAbstractScrollArea>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace widget_collections {

// A list's scroll position that outlives the scroll areas showing it: a list body is built anew
// on every draw, and the new body takes up the position where the old one left it.
class ScrollController : public QObject {
  Q_OBJECT
 public:
  explicit ScrollController(QObject* parent = nullptr);

  int offset() const { return offset_; }
  void jumpTo(int offset);

  // Restores the kept position on `area` as soon as its content is tall enough, then follows it.
  void attach(QAbstractScrollArea* area);
  QAbstractScrollArea* area() const { return area_; }

 private:
  void detach();

  int offset_ = 0;
  bool restoring_ = false;
  QPointer<QAbstractScrollArea> area_;
  QMetaObject::Connection valueConnection_;
  QMetaObject::Connection rangeConnection_;
};

}  // namespace widget_collections
