#pragma once

#include <vector>

#include <QWidget>

namespace tool_frame {

// A frameless window's resize border around its page: invisible grips along the four sides and at the
// four corners, each handing a press to the window system's own resize of the window. No margins: the
// grips lie over the page's outer edge.
class DragResizeFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kEdgeWidth = 8;

  // Takes the child, which fills the frame.
  explicit DragResizeFrame(QWidget* child, int edgeWidth = kEdgeWidth, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  int edgeWidth() const { return edgeWidth_; }
  // Top, bottom, left, right, then the four corners.
  const std::vector<QWidget*>& grips() const { return grips_; }
  // Gives the child back to the caller; the frame is empty afterwards.
  QWidget* takeChild();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeGrips();

  QWidget* child_;
  int edgeWidth_;
  std::vector<QWidget*> grips_;
};

}  // namespace tool_frame
