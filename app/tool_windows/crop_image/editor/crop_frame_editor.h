#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/tool_windows/crop_image/editor/edit_data.h"

namespace widgets {
class AssetImage;
}

namespace crop_image {

// Which sides of the frame a handle moves. A side handle moves one side; both bars of a corner
// move the two sides that meet there. No handle keeps an aspect ratio.
inline constexpr std::array<AnchorType, 5> _leftArr = {AnchorType::left, AnchorType::leftTop1, AnchorType::leftTop2,
                                                       AnchorType::leftBottom1, AnchorType::leftBottom2};
inline constexpr std::array<AnchorType, 5> _topArr = {AnchorType::top, AnchorType::leftTop1, AnchorType::leftTop2,
                                                      AnchorType::rightTop1, AnchorType::rightTop2};
inline constexpr std::array<AnchorType, 5> _rightArr = {AnchorType::right, AnchorType::rightTop1, AnchorType::rightTop2,
                                                        AnchorType::rightBottom1, AnchorType::rightBottom2};
inline constexpr std::array<AnchorType, 5> _bottomArr = {AnchorType::bottom, AnchorType::rightBottom1,
                                                         AnchorType::rightBottom2, AnchorType::leftBottom1,
                                                         AnchorType::leftBottom2};

// One step of a frame drag: moves the handle's sides by `delta` from where they were when the drag
// began, keeping the frame between minUISize and maxUISize on each axis with the opposite side
// fixed. Refreshes only when the frame changed; a step for another handle than the one that owns
// the drag is ignored.
void _moveUpdate(const std::function<void()>& refresh, EditData& data, AnchorType anchor, QPointF delta);

// The first-use guide's step and how to advance it; the user's global data unless replaced.
struct CropGuideSteps {
  std::function<int()> current;
  std::function<void(int steps)> add;
  static CropGuideSteps fromGlobalData();
};

// The interactive canvas-extension editor: the picture on a dark background, the frame with its
// checkerboard, twelve frame handles and four picture corners, and the help tip. It is painted
// from the model as it is at each paint; every gesture changes the model and calls `refresh`.
// A press goes to the topmost layer under it: the overlay, the help tip, the frame handles, the
// picture's corners, then the picture.
class CropFrameEditor : public QWidget {
  Q_OBJECT
 public:
  enum class Layer { none, image, imageCorner, frameHandle, helpTip };
  struct Hit {
    Layer layer = Layer::none;
    std::optional<AnchorType> anchor;
    bool operator==(const Hit&) const = default;
  };

  // `overlay` (may be null) is taken over and kept on top of everything, filling the editor.
  // `imagePath` is the picture of the selection, drawn stretched over the image rectangle.
  CropFrameEditor(std::shared_ptr<EditData> data, std::function<void()> refresh, QWidget* overlay, QString imagePath,
                  QWidget* parent = nullptr);
  ~CropFrameEditor() override;

  void setImagePath(const QString& imagePath);
  void setGuideSteps(CropGuideSteps steps) { guide_ = std::move(steps); }

  // The layer that takes a press at `pos` (editor coordinates), the overlay aside.
  Hit hitAt(QPointF pos) const;
  QRectF helpTipRect() const;
  QWidget* overlay() const { return overlay_; }
  bool hasPicture() const { return !picture_.isNull(); }

  // The help page of the editor.
  static QString helpUrl();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Pan {
    Hit hit;
    QPointF pressPos;
    QPointF origin;  // the hit area's top-left corner when the press began
    QPointF lastPos;
    bool started = false;
  };

  QRectF handleHitRect(AnchorType anchor) const;
  QRectF cornerHitRect(AnchorType anchor) const;
  void startPan(Pan& pan, QPointF pos);
  void updatePan(Pan& pan, QPointF pos);
  void endPan(Pan& pan);
  void changed();
  int guideStep() const;
  void addGuide(int steps);

  std::shared_ptr<EditData> data_;
  std::function<void()> refresh_;
  QPointer<QWidget> overlay_;
  widgets::AssetImage* tip_ = nullptr;
  QImage picture_;
  CropGuideSteps guide_;
  std::optional<Pan> pan_;
};

// The editor for the window's model; `refresh` is the window's refresh and `overlay` its loading
// card.
CropFrameEditor* GetCropFrameUI(std::shared_ptr<EditData> data, std::function<void()> refresh, QWidget* overlay,
                                const QString& imagePath, QWidget* parent = nullptr);

}  // namespace crop_image
