#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

using DialogId = quint64;

// One dialog of the overlay: a mask over the whole window with the dialog's view centred on it.
// The view takes the room its size hint asks for; a view that expands in a direction fills it.
class DialogLayer : public QWidget {
  Q_OBJECT
 public:
  DialogLayer(DialogId id, QWidget* view, bool clickDismiss, QColor maskColor, QWidget* host);

  DialogId id() const { return id_; }
  QWidget* view() const { return view_; }
  bool clickDismiss() const { return clickDismiss_; }
  QColor maskColor() const { return maskColor_; }

 signals:
  // A press and release on the mask itself (not on the view), whatever clickDismiss says.
  void maskTapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeView();

  DialogId id_;
  QPointer<QWidget> view_;
  bool clickDismiss_;
  QColor maskColor_;
  bool isPressOnMask_ = false;
};
