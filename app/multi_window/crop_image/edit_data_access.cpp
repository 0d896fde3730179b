#include "app/multi_window/crop_image/edit_data_access.h"

#include <QPainter>

#include "app/multi_window/crop_image/editor/edit_data.h"

namespace crop_image {

std::shared_ptr<EditData> makeEditData() { return std::make_shared<EditData>(); }

void setEditConfig(EditData& data, const PSConfig& config) { data.psConfig = config; }

bool hasFrame(const EditData& data) { return data.cropRect.has_value(); }

std::optional<CropGeometry> geometryOf(const EditData& data) {
  if (!data.cropRect || !data.imgRect.isSet() || !data.initUISize.isSet()) return std::nullopt;
  CropGeometry geometry;
  geometry.imgRect = data.imgRect.get();
  geometry.oriImgRect = data.oriImgRect.get();
  geometry.cropRect = *data.cropRect;
  geometry.initUISize = data.initUISize.get();
  geometry.margin = data.margin();
  geometry.outSize = data.getOutImgSize();
  geometry.pxPerUI = data.convertUIToPx(1.0);
  return geometry;
}

void layoutEditor(EditData& data, QSizeF area) {
  if (!data.psConfig.isSet()) return;
  data.initSize(area);
}

void dropFrame(EditData& data) { data.setResetSize(); }

QRectF guideRect(const EditData& data, int type, int step) { return data.getRectOut(type, step); }

namespace {

// The editor area as the generation sees it: the image on grey (or black on white for the mask),
// nothing else.
class CaptureView : public QWidget {
 public:
  CaptureView(EditData& data, bool isMask, const QString& imagePath) : data_(data), isMask_(isMask) {
    if (!isMask_) image_.load(imagePath);
    const QSizeF size = data_.initUISize.get();
    resize(qRound(size.width()), qRound(size.height()));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), isMask_ ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x71, 0x71, 0x71));
    const double m = data_.margin();
    const QRectF target = data_.imgRect.get().translated(m, m);
    if (isMask_) {
      painter.fillRect(target, Qt::black);
    } else if (!image_.isNull()) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(target, image_);
    }
  }

 private:
  EditData& data_;
  bool isMask_;
  QImage image_;
};

}  // namespace

QWidget* makeCaptureView(EditData& data, bool isMask, const QString& imagePath) {
  return new CaptureView(data, isMask, imagePath);
}

}  // namespace crop_image

namespace crop_image {
namespace {

// Shows the frame and the image while the interactive editor is not wired in.
class StillEditor : public QWidget {
 public:
  StillEditor(EditData& data, QWidget* overlay, const QString& imagePath, QWidget* parent)
      : QWidget(parent), data_(data), overlay_(overlay) {
    image_.load(imagePath);
    setObjectName(QStringLiteral("cropEditor"));
    if (overlay_) overlay_->setParent(this);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (overlay_) overlay_->setGeometry(rect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x41, 0x41, 0x41));
    if (!data_.cropRect || !data_.imgRect.isSet()) return;
    const double m = data_.margin();
    painter.fillRect(data_.cropRect->translated(m, m), Qt::white);
    painter.drawImage(data_.imgRect.get().translated(m, m), image_);
    painter.setPen(QPen(QColor(0x3D, 0xAD, 0xFC), 2));
    painter.drawRect(data_.cropRect->translated(m, m));
  }

 private:
  EditData& data_;
  QWidget* overlay_;
  QImage image_;
};

}  // namespace

QWidget* makeEditorWidget(EditData& data, std::function<void()> refresh, QWidget* overlay, const QString& imagePath,
                          QWidget* parent) {
  (void)refresh;
  return new StillEditor(data, overlay, imagePath, parent);
}

}  // namespace crop_image
