#include "app/tool_windows/crop_image/editor/crop_capture.h"

#include <gtest/gtest.h>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include "app/widgets/ui_services/capture_util.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/tool_windows/crop_editor/crop_editor_support.h"

namespace crop_image {
namespace {

TEST(CropCaptureTest, TargetResolutionFollowsTheLongerSide) {
  const std::pair<QSizeF, int> cases[] = {
      {{512, 100}, 512}, {{100, 513}, 768},    {{768, 768}, 768},
      {{769, 10}, 1024}, {{2048, 2048}, 1024}, {{500, 1000}, 1024},
  };
  for (const auto& [size, target] : cases) EXPECT_EQ(targetResolution(size), target) << size.width();
}

TEST(CropCaptureTest, CutExtentIgnoresFloatingPointNoise) {
  const std::pair<double, int> cases[] = {
      {1023.0004, 1023}, {1023.002, 1024}, {1023.0, 1023}, {1023.5, 1024}, {1023.9999999, 1024},
  };
  for (const auto& [unrounded, whole] : cases) EXPECT_EQ(cutExtent(unrounded), whole) << unrounded;
}

class CropCaptureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    data->psConfig = configOfSize(1000, 500);
    data->initSize(kEditorArea);
  }
  CropGeometry geometry() const {
    CropGeometry g;
    g.cropRect = *data->cropRect;
    g.imgRect = data->imgRect.get();
    g.initUISize = data->initUISize.get();
    g.margin = data->margin();
    return g;
  }
  QImage cut(bool isMask, const QImage& picture, double ratio) const {
    return renderFrameCapture(geometry(), isMask, picture, ratio);
  }

  base::WindowScope scope;
  std::shared_ptr<EditData> data = std::make_shared<EditData>(1.0, [](const QString&) {});
};

TEST_F(CropCaptureFixture, MaskOfAFrameInsideThePictureIsAllBlack) {
  data->cropRect = data->imgRect.get().adjusted(20, 10, -30, -15);
  const QImage mask = cut(true, {}, 1.37);
  ASSERT_FALSE(mask.isNull());
  for (int y = 0; y < mask.height(); ++y) {
    for (int x = 0; x < mask.width(); ++x) ASSERT_EQ(mask.pixel(x, y), 0xFF000000u) << x << ", " << y;
  }
}

// The frame of the first layout is larger than the picture: black over the picture, white on the
// canvas around it, and nothing in between.
TEST_F(CropCaptureFixture, MaskOfALargerFrameMarksThePicture) {
  for (const double ratio : {0.62, 1.0, 1.5}) {
    SCOPED_TRACE(ratio);
    const QImage mask = cut(true, {}, ratio);
    const QRect frame = captureCutRect(*data, ratio);
    EXPECT_EQ(mask.size(), frame.size());
    const double m = data->margin();
    const QRectF picture = data->imgRect.get().translated(m, m);
    int black = 0;
    int wrong = 0;
    for (int y = 0; y < mask.height(); ++y) {
      for (int x = 0; x < mask.width(); ++x) {
        const QRgb pixel = mask.pixel(x, y);
        const QPointF centre((frame.x() + x + 0.5) / ratio, (frame.y() + y + 0.5) / ratio);
        const bool inside = picture.adjusted(1, 1, -1, -1).contains(centre);
        const bool outside = !picture.adjusted(-1, -1, 1, 1).contains(centre);
        wrong += (pixel != 0xFF000000u && pixel != 0xFFFFFFFFu) || (inside && pixel != 0xFF000000u) ||
                 (outside && pixel != 0xFFFFFFFFu);
        black += pixel == 0xFF000000u;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_NEAR(black, picture.width() * picture.height() * ratio * ratio,
                (picture.width() + picture.height()) * 4 * ratio);
  }
}

TEST_F(CropCaptureFixture, CanvasShowsThePictureOnGrey) {
  QImage red(40, 20, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  const QImage canvas = cut(false, red, 1.0);
  EXPECT_EQ(canvas.pixel(2, 2), 0xFF717171u);  // the frame's corner lies outside the picture
  EXPECT_EQ(canvas.pixel(canvas.width() / 2, canvas.height() / 2), 0xFFFF0000u);
}

// A frame of 500 x 1000 output pixels is captured 1024 wide, so about 1024 x 2048.
TEST_F(CropCaptureFixture, TallFrameIsCapturedAtTheTargetWidth) {
  ASSERT_TRUE(data->setTargetSize(500, 1000));
  const int target = targetResolution(data->getOutImgSize());
  EXPECT_EQ(target, 1024);
  const double ratio = target / data->cropRect->width();
  EXPECT_EQ(captureCutRect(*data, ratio).size(), QSize(1024, 2048));
  EXPECT_EQ(cut(true, {}, ratio).size(), QSize(1024, 2048));
}

// The view that the off-screen capture renders draws what renderCapture draws, also below one
// pixel per UI unit (a large editor area).
TEST_F(CropCaptureFixture, CaptureViewRendersTheSamePicture) {
  for (const double ratio : {0.62, 1.0, 1.25}) {
    SCOPED_TRACE(ratio);
    auto* view = new CropFrameCaptureView(data, true, QImage());
    const std::optional<QByteArray> png =
        base::runToCompletion(CaptureUtil::exportWidgetFrame(view, ratio, data->initUISize.get().toSize(), 0));
    delete view;
    ASSERT_TRUE(png.has_value());
    const QImage rendered = QImage::fromData(*png).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(rendered.copy(captureCutRect(*data, ratio)), cut(true, {}, ratio));
  }
}

// A picture whose left half is red and right half blue.
QImage halves(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(QColor(0, 0, 255));
  QPainter painter(&picture);
  painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(255, 0, 0));
  return picture;
}

// Each pixel of the mask and the canvas against what the geometry says lies under its centre: the
// canvas grey or white around the picture, black under it in the mask, the picture's red or blue half
// in the canvas. Pixels within the blur of an edge (one source pixel, at least one device pixel) are
// left out; so is nothing else.
struct FrameCase {
  const char* name;
  double ratio;  // 0 for target / frame width
  QSizeF frame;  // output pixels; empty for the first layout's frame
  int target;
};

TEST_F(CropCaptureFixture, FrameCaptureShowsWhatLiesUnderEachPixel) {
  const QImage picture = halves(QSize(1000, 500));
  const FrameCase cases[] = {
      {"first layout at 0.62", 0.62, {}, 0},
      {"first layout at 1", 1.0, {}, 0},
      {"first layout at 1.5", 1.5, {}, 0},
      {"10 px frame at 1024", 0, {10, 10}, 1024},
      {"10 px frame off the picture's edge at 1024", 0, {10, 10}, 1024},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    data->setResetSize();
    data->initSize(kEditorArea);
    if (!c.frame.isEmpty()) {
      ASSERT_TRUE(data->setTargetSize(c.frame.width(), c.frame.height()));
      if (QString(c.name).contains("edge")) {
        // The picture moved so that its right edge crosses the frame.
        const QRectF frame = *data->cropRect;
        const QRectF image = data->imgRect.get();
        data->imgRect = image.translated(frame.center().x() - image.right(), 0);
      }
    }
    const CropGeometry g = geometry();
    const double ratio = c.ratio > 0 ? c.ratio : c.target / g.cropRect.width();
    const QRect frame = captureCutRect(g, ratio);
    if (c.target) EXPECT_EQ(frame.width(), c.target);
    const QRectF image = g.imgRect.translated(g.margin, g.margin);
    const double devicePerSource = ratio * image.width() / picture.width();
    const double blur = std::max(1.0, devicePerSource) / ratio + 1.0 / ratio;
    for (const bool isMask : {true, false}) {
      SCOPED_TRACE(isMask ? "mask" : "canvas");
      const QImage shot = renderFrameCapture(g, isMask, picture, ratio);
      ASSERT_EQ(shot.size(), frame.size());
      int checked = 0;
      int wrong = 0;
      QString first;
      for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
          const QPointF at((frame.x() + x + 0.5) / ratio, (frame.y() + y + 0.5) / ratio);
          const bool inside = image.adjusted(blur, blur, -blur, -blur).contains(at);
          const bool outside = !image.adjusted(-blur, -blur, blur, blur).contains(at);
          const bool nearMiddle = std::abs(at.x() - image.center().x()) < blur;
          if (!inside && !outside) continue;
          if (!isMask && inside && nearMiddle) continue;
          QRgb expected;
          if (isMask) {
            expected = inside ? 0xFF000000u : 0xFFFFFFFFu;
          } else {
            expected = outside ? 0xFF717171u : at.x() < image.center().x() ? 0xFFFF0000u : 0xFF0000FFu;
          }
          ++checked;
          if (shot.pixel(x, y) != expected && wrong++ == 0) {
            first = QStringLiteral("%1,%2: %3 for %4").arg(x).arg(y).arg(shot.pixel(x, y), 0, 16).arg(expected, 0, 16);
          }
        }
      }
      EXPECT_GT(checked, shot.width() * shot.height() / 2);
      EXPECT_EQ(wrong, 0) << first.toStdString();
    }
  }
}

// The picture read from its file, at no more than the size it is shown, in a worker.
TEST_F(CropCaptureFixture, CaptureFrameReadsThePictureItDraws) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ori.png"));
  ASSERT_TRUE(halves(QSize(4000, 2000)).save(path));
  ASSERT_TRUE(data->setTargetSize(40, 40));
  const double ratio = 512 / data->cropRect->width();
  const std::optional<QImage> canvas =
      base::runToCompletion(captureFrame(CaptureJob{geometry(), false, path, ratio}), 10000);
  ASSERT_TRUE(canvas.has_value());
  ASSERT_EQ(canvas->size(), QSize(512, 512));
  EXPECT_EQ(canvas->pixel(100, 256), 0xFFFF0000u);
  EXPECT_EQ(canvas->pixel(412, 256), 0xFF0000FFu);
  // A missing picture leaves its place empty; the mask never reads it.
  const std::optional<QImage> empty =
      base::runToCompletion(captureFrame(CaptureJob{geometry(), false, dir.filePath("none.png"), ratio}), 10000);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->pixel(256, 256), 0xFF717171u);
  // A cut no JPEG could hold is refused rather than drawn.
  EXPECT_EQ(base::runToCompletion(captureFrame(CaptureJob{geometry(), true, QString(), 1e7}), 10000), std::nullopt);
}

TEST_F(CropCaptureFixture, JpegIsWrittenOrRefused) {
  QTemporaryDir dir;
  const QImage mask = cut(true, {}, 1.0);
  const QString path = dir.filePath(QStringLiteral("mask.jpg"));
  ASSERT_TRUE(writeCaptureJpeg(mask, path));
  QImageReader reader(path);
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.size(), mask.size());
  EXPECT_FALSE(writeCaptureJpeg(mask, dir.filePath(QStringLiteral("missing/mask.jpg"))));
  EXPECT_FALSE(writeCaptureJpeg(QImage(), dir.filePath(QStringLiteral("empty.jpg"))));
}

}  // namespace
}  // namespace crop_image
