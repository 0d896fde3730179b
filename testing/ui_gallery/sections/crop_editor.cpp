#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/tool_windows/crop_image/editor/crop_capture.h"
#include "app/tool_windows/crop_image/editor/crop_frame_editor.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_crop_editor {

using ui_gallery::Gallery;

namespace {

// The editor area of the canvas-extension window at the tool windows' factor, on a design-sized screen;
// the screen scale grows it as it grows the window.
QSize cropEditorArea() {
  return (QSizeF(867, 567) * plateform_adapter::ScreenAdapter2::instance().screenScale()).toSize();
}

// A wide picture with a clear horizon and a sun, so the frame's cut and the stretch are easy to see.
// The first layout shows a picture at its own pixel size unless it is longer, in pixels, than the
// canvas area is in UI units, which grow with the screen scale; a picture longer than the canvas at
// every scale drawn here opens at the same share of the canvas at each of them.
QImage cropScene() {
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(2, 2);
  QLinearGradient sky(0, 0, 0, 540);
  sky.setColorAt(0, QColor(0x2f, 0x6f, 0xc9));
  sky.setColorAt(1, QColor(0xf4, 0xc8, 0x6a));
  painter.fillRect(QRect(0, 0, 960, 540), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xff, 0xe2, 0x70));
  painter.drawEllipse(QPointF(700, 170), 70, 70);
  painter.setBrush(QColor(0x2e, 0x7d, 0x32));
  painter.drawEllipse(QRectF(-160, 340, 720, 440));
  painter.setBrush(QColor(0x1b, 0x5e, 0x20));
  painter.drawEllipse(QRectF(360, 380, 800, 400));
  return image;
}

std::shared_ptr<crop_image::EditData> laidOutModel(QSize picture) {
  auto data = std::make_shared<crop_image::EditData>(sd(1), [](const QString&) {});
  PSConfig config;
  config.size = {double(picture.width()), double(picture.height())};
  data->psConfig = config;
  data->initSize(QSizeF(cropEditorArea()));
  return data;
}

void shotEditor(Gallery& gallery, const QString& name, std::shared_ptr<crop_image::EditData> data,
                const QString& picturePath) {
  auto* editor = new crop_image::CropFrameEditor(
      std::move(data), [] {}, nullptr, picturePath);
  gallery.shot(name, editor, cropEditorArea());
}

QWidget* captureLabel(const QImage& capture) {
  auto* label = new QLabel();
  label->setPixmap(QPixmap::fromImage(capture));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

UI_GALLERY_SECTION(crop_editor) {
  QTemporaryDir folder;
  const QImage scene = cropScene();
  const QString picturePath = folder.filePath(QStringLiteral("ori.png"));
  scene.save(picturePath);

  // The first layout: the picture inside a frame a little larger than it.
  auto first = laidOutModel(scene.size());
  shotEditor(gallery, QStringLiteral("picture_in_frame"), first, picturePath);

  // A frame smaller than the picture with the picture moved right and down: the frame cuts into
  // the picture and shows canvas on its left and top.
  auto cut = laidOutModel(scene.size());
  const QSizeF out = cut->getOutImgSize();
  cut->setTargetSize(out.width() * 0.6, out.height() * 0.75);
  // The move is in UI pixels: it grows with the screen scale, so the cut keeps its look.
  cut->onImgMove(cut->imgRect.get(), QPointF(170, 70) * gallery.screenScale());
  shotEditor(gallery, QStringLiteral("frame_cuts_picture"), cut, picturePath);

  // A tall frame of the largest height: the view zooms out and every handle shows on the canvas.
  auto tall = laidOutModel(scene.size());
  tall->setTargetSize(1100, 2048);
  tall->onImgMove(tall->imgRect.get(), QPointF(0, -1000));
  shotEditor(gallery, QStringLiteral("zoomed_out_handles"), tall, picturePath);

  // What the engine receives for the first layout: the mask and the canvas, cut to the frame.
  const double ratio = crop_image::targetResolution(first->getOutImgSize()) / first->cropRect->width() / 2;
  crop_image::CropGeometry geometry;
  geometry.cropRect = *first->cropRect;
  geometry.imgRect = first->imgRect.get();
  geometry.initUISize = first->initUISize.get();
  geometry.margin = first->margin();
  for (bool isMask : {true, false}) {
    const QImage capture = crop_image::renderFrameCapture(geometry, isMask, scene, ratio);
    gallery.shot(isMask ? QStringLiteral("capture_mask") : QStringLiteral("capture_canvas"), captureLabel(capture),
                 capture.size() + QSize(24, 24));
  }
}

}  // namespace gallery_crop_editor
