#pragma once

#include <functional>

#include <QObject>
#include <QPoint>

class QWidget;

namespace widgets {

// Lets a tap control also move its window: a press that moves further than the platform's drag
// distance starts a move (`startDrag`), and its release then no longer counts as a tap. When
// `startDrag` answers false the window follows the pointer by hand.
class PanToDrag : public QObject {
  Q_OBJECT
 public:
  PanToDrag(QWidget* target, std::function<bool()> startDrag);

  // The system's own window move, when the platform offers one.
  static bool startSystemMove(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* target_;
  std::function<bool()> startDrag_;
  bool pressed_ = false;
  bool dragging_ = false;
  bool movingByHand_ = false;
  QPoint pressAt_;
  QPoint windowOffset_;
};

}  // namespace widgets
