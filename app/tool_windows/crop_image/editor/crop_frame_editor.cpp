/*
 * Provides the interactive crop editor: it paints the editor area in two layer passes around the
 * picture and turns left-button drags into changes of the shared EditData. A press takes the
 * topmost hit among the help tip, a frame handle, an image corner and the image, and records a
 * Pan. A drag starts only after kPanSlop of movement; then startPan, updatePan and endPan call the
 * matching EditData start, update and end steps in that order. Each change runs changed(), which
 * calls the refresh callback and repaints. The first-use guide advances one step when the gesture
 * for its current step happens.
 */
#include "app/tool_windows/crop_image/editor/crop_frame_editor.h"

#include <cmath>

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include "app/l10n/i18n.h"
#include "app/manager/global_data_manager.h"
#include "app/tool_windows/crop_image/editor/crop_editor_look.h"
#include "app/tool_windows/crop_image/editor/crop_layer_painter.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/image_loader/asset_image.h"
#include "foundation/base/async.h"
#include "foundation/extensions_wrapper/rect_extension.h"

using extensions_wrapper::RectExtension;

namespace crop_image {

namespace {

constexpr char kHelpAnchor[] = "canvas-extension";
// A press becomes a drag once the mouse has moved this far, so a click does not nudge anything.
constexpr double kPanSlop = 2;

// Topmost first: the later a layer is stacked, the earlier it takes a press.
constexpr std::array<AnchorType, 12> kHandlesTopFirst = {
    AnchorType::rightBottom2, AnchorType::rightBottom1, AnchorType::leftBottom2, AnchorType::leftBottom1,
    AnchorType::rightTop2,    AnchorType::rightTop1,    AnchorType::leftTop2,    AnchorType::leftTop1,
    AnchorType::bottom,       AnchorType::top,          AnchorType::right,       AnchorType::left};
// Corners are tested only after every frame handle, so a handle wins where the two overlap.
constexpr std::array<AnchorType, 4> kCornersTopFirst = {AnchorType::rightBottom, AnchorType::leftBottom,
                                                        AnchorType::rightTop, AnchorType::leftTop};

template <size_t N>
bool contains(const std::array<AnchorType, N>& list, AnchorType anchor) {
  return std::find(list.begin(), list.end(), anchor) != list.end();
}

QCoro::Task<void> raiseCropGuide(int steps) { co_await GlobalDataManager::instance().raiseCropUserGuide(steps); }

QImage readPicture(const QString& path) {
  if (path.isEmpty()) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  return reader.read();
}

}  // namespace

void _moveUpdate(const std::function<void()>& refresh, EditData& data, AnchorType anchor, QPointF delta) {
  // While one anchor is being dragged, updates for any other anchor are ignored.
  if (data.dragAnchor && *data.dragAnchor != anchor) return;
  if (!data.cropRect) throw LateInitializationError("cropRect");
  if (!data.cropRectBeforeDrag) throw LateInitializationError("cropRectBeforeDrag");
  const QRectF prev = *data.cropRect;
  const QRectF s = *data.cropRectBeforeDrag;
  const double min = data.minUISize();
  const double max = data.maxUISize();
  // Each moved edge is clamped against the opposite edge of the start rectangle, keeping it at
  // least min and at most max away. For example, with left 100, right 400, min 50, max 500 and
  // delta.x -300: max(-100, min(-200, 350)) = -100.
  const double left = contains(_leftArr, anchor)
                          ? std::max(s.right() - max, std::min(s.left() + delta.x(), s.right() - min))
                          : s.left();
  const double top =
      contains(_topArr, anchor) ? std::max(s.bottom() - max, std::min(s.top() + delta.y(), s.bottom() - min)) : s.top();
  const double right = contains(_rightArr, anchor)
                           ? std::min(s.left() + max, std::max(s.right() + delta.x(), s.left() + min))
                           : s.right();
  const double bottom = contains(_bottomArr, anchor)
                            ? std::min(s.top() + max, std::max(s.bottom() + delta.y(), s.top() + min))
                            : s.bottom();
  // The frame is rebuilt from the start rectangle plus the total delta, not stepped from the last
  // position, so errors do not build up over a drag.
  data.cropRect = QRectF(QPointF(left, top), QPointF(right, bottom));
  // No refresh is made when clamping left the frame where it was.
  if (left == prev.left() && top == prev.top() && right == prev.right() && bottom == prev.bottom()) return;
  if (refresh) refresh();
}

CropGuideSteps CropGuideSteps::fromGlobalData() {
  // current reads the stored guide step; add starts the advance as a named background task and
  // does not wait for it.
  return {[] { return GlobalDataManager::instance().data.crop_user_guide; },
          [](int steps) { base::launch(raiseCropGuide(steps), QStringLiteral("advancing the crop guide")); }};
}

CropFrameEditor::CropFrameEditor(std::shared_ptr<EditData> data, std::function<void()> refresh, QWidget* overlay,
                                 QString imagePath, QWidget* parent)
    : QWidget(parent),
      data_(std::move(data)),
      refresh_(std::move(refresh)),
      overlay_(overlay),
      guide_(CropGuideSteps::fromGlobalData()) {
  setObjectName(QStringLiteral("cropFrameEditor"));
  // Tracking lets mouseMoveEvent set the cursor while no button is pressed.
  setMouseTracking(true);
  setImagePath(imagePath);
  const double s = data_->designUnit();
  tip_ = new widgets::AssetImage(I18N::img(LangImgKey::ic_tip2), QSizeF(look::tipSize * s, look::tipSize * s),
                                 widgets::ImageFit::contain, this);
  tip_->setObjectName(QStringLiteral("cropEditorHelpTip"));
  // The tip is only drawn; hitAt tests helpTipRect itself, so the tip must not take the presses.
  tip_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The editor adopts the overlay as a child and raises it above the tip.
  if (overlay_) {
    overlay_->setParent(this);
    overlay_->raise();
  }
}

CropFrameEditor::~CropFrameEditor() = default;

void CropFrameEditor::setImagePath(const QString& imagePath) {
  // A failed read leaves a null picture, which paintEvent shows as a flat block.
  picture_ = readPicture(imagePath);
  update();
}

QString CropFrameEditor::helpUrl() { return dialogs::help_doc::urlAt(kHelpAnchor); }

QRectF CropFrameEditor::helpTipRect() const {
  const double s = data_->designUnit();
  const double side = look::tipSize * s;
  // A top-right square: for example, width 800 at design unit 1 gives a 20 x 20 tip at x 773, y 7.
  return QRectF(width() - look::tipInset * s - side, look::tipInset * s, side, side);
}

QRectF CropFrameEditor::handleHitRect(AnchorType anchor) const {
  const double grow = look::handleHitGrowth * data_->designUnit();
  // The hit area is the gesture rectangle widened by handleHitGrowth design units through
  // RectExtension::addDelta.
  return RectExtension::addDelta(data_->getGestureRect(anchor), grow, grow);
}

QRectF CropFrameEditor::cornerHitRect(AnchorType anchor) const {
  const double grow = look::cornerHitGrowth * data_->designUnit();
  return RectExtension::addDelta(data_->GetImageGestureRect(anchor), grow, grow);
}

CropFrameEditor::Hit CropFrameEditor::hitAt(QPointF pos) const {
  // The order settles overlaps: the help tip, then handles, then corners, then the image. With no
  // frame, only the tip can be hit.
  if (helpTipRect().contains(pos)) return {Layer::helpTip, std::nullopt};
  if (!data_->cropRect) return {};
  for (AnchorType anchor : kHandlesTopFirst) {
    if (handleHitRect(anchor).contains(pos)) return {Layer::frameHandle, anchor};
  }
  for (AnchorType anchor : kCornersTopFirst) {
    if (cornerHitRect(anchor).contains(pos)) return {Layer::imageCorner, anchor};
  }
  const double m = data_->margin();
  // imgRect is in model units; adding the margin moves it into widget coordinates, as in painting.
  if (data_->imgRect.get().translated(m, m).contains(pos)) return {Layer::image, std::nullopt};
  return {};
}

void CropFrameEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The tip and the overlay follow the widget's size; raising again keeps the overlay on top.
  tip_->setGeometry(helpTipRect().toRect());
  if (overlay_) {
    overlay_->setGeometry(rect());
    overlay_->raise();
  }
}

void CropFrameEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(look::editorBackground));
  // Before the first layout only the background is drawn.
  if (!data_->cropRect) return;
  // The layer painter runs once before the picture with the flag set and once after it with the
  // flag cleared.
  PSImageCropLayerPainter(*data_, true).paint(painter);
  const double m = data_->margin();
  const QRectF image = data_->imgRect.get().translated(m, m);
  if (picture_.isNull()) {
    painter.fillRect(image, QColor::fromRgba(look::missingPicture));
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(image, picture_);
  }
  PSImageCropLayerPainter(*data_, false).paint(painter);
}

void CropFrameEditor::mousePressEvent(QMouseEvent* event) {
  // Buttons other than the left one are ignored, and so is a press while a pan is held.
  if (event->button() != Qt::LeftButton || pan_) return;
  const QPointF pos = event->position();
  // The overlay lies over every layer: a press that it passes on reaches nothing beneath it.
  if (overlay_ && overlay_->isVisible() && !overlay_->testAttribute(Qt::WA_TransparentForMouseEvents) &&
      overlay_->geometry().contains(pos.toPoint())) {
    return;
  }
  const Hit hit = hitAt(pos);
  if (hit.layer == Layer::none) return;
  // The press point is both where the slop is measured from and the first previous position.
  Pan pan{hit, pos, QPointF(), pos, false};
  const double m = data_->margin();
  // origin is the grabbed item's top-left, so startPan and updatePan work with positions relative
  // to it.
  switch (hit.layer) {
    case Layer::frameHandle:
      pan.origin = handleHitRect(*hit.anchor).topLeft();
      break;
    case Layer::imageCorner:
      pan.origin = cornerHitRect(*hit.anchor).topLeft();
      break;
    case Layer::image:
      pan.origin = data_->imgRect.get().topLeft() + QPointF(m, m);
      break;
    default:
      break;
  }
  pan_ = pan;
  event->accept();
}

void CropFrameEditor::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (!pan_) {
    const Layer over = hitAt(pos).layer;
    const bool clickable = over == Layer::frameHandle || over == Layer::imageCorner || over == Layer::helpTip;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return;
  }
  // A press on the help tip never becomes a drag; it acts only on release.
  if (pan_->hit.layer == Layer::helpTip) return;
  // A new layout (the window was resized) takes the frame away under a running drag: drop it.
  if (!data_->cropRect) {
    pan_.reset();
    return;
  }
  if (!pan_->started) {
    // Moves under the slop (Manhattan distance) are ignored, so a plain click changes nothing.
    if ((pos - pan_->pressPos).manhattanLength() < kPanSlop) return;
    startPan(*pan_, pos);
  } else {
    updatePan(*pan_, pos);
  }
  // lastPos feeds the corner-scale step, which uses the distance since the previous move.
  pan_->lastPos = pos;
}

void CropFrameEditor::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pan_) return;
  // The pan is copied and cleared first, so no path below leaves a stale drag.
  Pan pan = *pan_;
  pan_.reset();
  if (pan.hit.layer == Layer::helpTip) {
    // The help opens only if the release is still over the tip.
    if (helpTipRect().contains(event->position())) dialogs::help_doc::open(kHelpAnchor);
    return;
  }
  // A press that never started a drag has no end step, and neither does a drag whose frame was
  // dropped.
  if (pan.started && data_->cropRect) endPan(pan);
}

void CropFrameEditor::startPan(Pan& pan, QPointF pos) {
  pan.started = true;
  const QPointF local = pos - pan.origin;
  switch (pan.hit.layer) {
    case Layer::frameHandle:
      data_->dragAnchor = *pan.hit.anchor;
      data_->cropDragStart = local;
      // This start rectangle is what _moveUpdate clamps against for the whole drag.
      data_->cropRectBeforeDrag = data_->cropRect;
      break;
    case Layer::imageCorner:
      data_->onImgDragScaleStart(*pan.hit.anchor);
      break;
    case Layer::image:
      data_->imgDragStart = local;
      data_->imgRectBeforeMove = data_->imgRect.get();
      break;
    default:
      break;
  }
}

void CropFrameEditor::updatePan(Pan& pan, QPointF pos) {
  const QPointF local = pos - pan.origin;
  switch (pan.hit.layer) {
    case Layer::frameHandle: {
      // Guide step 2 advances as soon as a frame drag moves.
      if (guideStep() == 2) addGuide(1);
      // Without the start state recorded by startPan, the update is skipped.
      if (!data_->cropDragStart || !data_->cropRectBeforeDrag) return;
      _moveUpdate([this] { changed(); }, *data_, *pan.hit.anchor, local - *data_->cropDragStart);
      break;
    }
    case Layer::imageCorner: {
      if (!data_->scaleAnchor || !data_->imgRectBeforeScale) return;
      const AnchorType corner = *data_->scaleAnchor;
      const QPointF dragPoint = data_->convertToImgOffsetInDrag(local, corner);
      const double lineY = data_->getFuncY(corner, dragPoint);
      // sign says which side of the corner's line the drag point lies on, deciding between growing
      // and shrinking; side flips it for the bottom corners.
      const double sign = lineY > dragPoint.y() ? 1 : -1;
      const double side = (corner == AnchorType::leftTop || corner == AnchorType::rightTop) ? 1 : -1;
      const QPointF moved = pos - pan.lastPos;
      // Only the length of this move counts; the direction comes from sign and side.
      const double travel = std::hypot(moved.x(), moved.y());
      // 600 UI units of travel, in proportion to the picture's share of the canvas height, change
      // the scale by one whole factor.
      const double perUnit = 600 * data_->imgRectBeforeScale->height() / data_->oriCropRect.get().height();
      data_->onImgDragScaleUpdate(sign * side * travel / perUnit);
      changed();
      break;
    }
    case Layer::image: {
      // Guide step 0 advances as soon as the image moves.
      if (guideStep() == 0) addGuide(1);
      if (!data_->imgDragStart || !data_->imgRectBeforeMove) return;
      // The image moves from its rectangle at drag start by the total offset, not step by step.
      data_->onImgMove(*data_->imgRectBeforeMove, local - *data_->imgDragStart);
      changed();
      break;
    }
    default:
      break;
  }
}

void CropFrameEditor::endPan(Pan& pan) {
  switch (pan.hit.layer) {
    case Layer::frameHandle:
      // Guide step 3 advances when a frame drag ends.
      if (guideStep() == 3) addGuide(1);
      // A size typed meanwhile has already finished this change of the frame.
      if (data_->cropRectBeforeDrag) data_->onCropDragEnd();
      changed();
      break;
    case Layer::imageCorner:
      data_->onImgDragScaleEnd();
      changed();
      break;
    case Layer::image:
      // Moving the image has no end call into EditData; clearing the start state ends it.
      data_->imgDragStart.reset();
      data_->imgRectBeforeMove.reset();
      // When no guide step advances, the last update has already refreshed.
      if (guideStep() == 1) {
        addGuide(1);
        changed();
      }
      break;
    default:
      break;
  }
}

void CropFrameEditor::changed() {
  if (refresh_) refresh_();
  update();
}

// With no guide source the step reads as 0.
int CropFrameEditor::guideStep() const { return guide_.current ? guide_.current() : 0; }

void CropFrameEditor::addGuide(int steps) {
  if (guide_.add) guide_.add(steps);
}

CropFrameEditor* GetCropFrameUI(std::shared_ptr<EditData> data, std::function<void()> refresh, QWidget* overlay,
                                const QString& imagePath, QWidget* parent) {
  return new CropFrameEditor(std::move(data), std::move(refresh), overlay, imagePath, parent);
}

}  // namespace crop_image
