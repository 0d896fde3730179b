/*
 * Wraps one child widget in a margin-free layout and lays eight invisible ResizeGrip widgets over
 * its border. Each grip hands a left press to the window system's resize of the top-level window
 * along its own edges. placeGrips sets the grips' rectangles at construction and after every
 * resize, so they follow the frame's size; takeChild lifts the child out before the frame is
 * deleted.
 */
#include "app/tool_windows/frame/drag_resize_frame.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace tool_frame {
namespace {

class ResizeGrip : public QWidget {
 public:
  ResizeGrip(Qt::Edges edges, QWidget* parent) : QWidget(parent), edges_(edges) {
    setObjectName(QStringLiteral("resizeGrip"));
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(cursorFor(edges));
  }

  Qt::Edges edges() const { return edges_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Other buttons go on to the normal handling; a window with no native handle yet starts no
    // resize, but the press is still taken.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (QWindow* handle = window()->windowHandle()) handle->startSystemResize(edges_);
    event->accept();
  }

 private:
  static Qt::CursorShape cursorFor(Qt::Edges edges) {
    const bool top = edges.testFlag(Qt::TopEdge), bottom = edges.testFlag(Qt::BottomEdge);
    const bool left = edges.testFlag(Qt::LeftEdge), right = edges.testFlag(Qt::RightEdge);
    // Corners get diagonal cursors: top-left and bottom-right share one slant, top-right and
    // bottom-left the other.
    if ((top && left) || (bottom && right)) return Qt::SizeFDiagCursor;
    if ((top && right) || (bottom && left)) return Qt::SizeBDiagCursor;
    if (top || bottom) return Qt::SizeVerCursor;
    return Qt::SizeHorCursor;
  }

  Qt::Edges edges_;
};

}  // namespace

DragResizeFrame::DragResizeFrame(QWidget* child, int edgeWidth, QWidget* parent)
    : QWidget(parent), child_(child), edgeWidth_(edgeWidth) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child_) layout->addWidget(child_);
  for (Qt::Edges edges : {Qt::Edges(Qt::TopEdge), Qt::Edges(Qt::BottomEdge), Qt::Edges(Qt::LeftEdge),
                          Qt::Edges(Qt::RightEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
                          Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge}) {
    grips_.push_back(new ResizeGrip(edges, this));
  }
  placeGrips();
}

QWidget* DragResizeFrame::takeChild() {
  QWidget* child = child_;
  child_ = nullptr;
  if (child) {
    layout()->removeWidget(child);
    // Unparenting keeps the child alive when the frame is deleted; the caller owns it from here.
    child->setParent(nullptr);
  }
  return child;
}

void DragResizeFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeGrips();
}

void DragResizeFrame::placeGrips() {
  const int e = edgeWidth_, w = width(), h = height();
  // Kept in the order grips_ was filled. With e 8 and a 400 by 300 frame, the top grip is (8, 0,
  // 384, 8) and the bottom-right corner (392, 292, 8, 8).
  const QRect places[] = {
      {e, 0, w - 2 * e, e}, {e, h - e, w - 2 * e, e}, {0, e, e, h - 2 * e}, {w - e, e, e, h - 2 * e},
      {0, 0, e, e},         {w - e, 0, e, e},         {0, h - e, e, e},     {w - e, h - e, e, e}};
  for (size_t i = 0; i < grips_.size(); ++i) {
    grips_[i]->setGeometry(places[i]);
    // Raising keeps each grip above the child, so a press on the border reaches the grip and not
    // the page.
    grips_[i]->raise();
  }
}

}  // namespace tool_frame
