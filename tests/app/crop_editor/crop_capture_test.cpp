/*
 * Tests the crop editor's capture path. It covers choosing a target resolution from the frame's
 * longer side, rounding a cut extent, rendering the frame as a mask or as a picture on grey,
 * cutting it out at a pixel ratio, and writing a JPEG. The fixture lays out a 1000 x 500
 * configuration in the editor area. `cut` renders with renderCapture and crops with cutFrame, the
 * same pair the off-screen capture view is compared against.
 */
#include "app/multi_window/crop_image/editor/crop_capture.h"

#include <gtest/gtest.h>
#include <QImageReader>
#include <QTemporaryDir>

#include "app/utils/capture_util.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/crop_editor/crop_editor_support.h"

namespace crop_image {
namespace {

TEST(CropCaptureTest, TargetResolutionFollowsTheLongerSide) {
  // Sides up to 512 give 512, up to 768 give 768, and anything longer gives 1024. For example, 100
  // x 513 has a longer side of 513, so the target is 768.
  const std::pair<QSizeF, int> cases[] = {
      {{512, 100}, 512}, {{100, 513}, 768},    {{768, 768}, 768},
      {{769, 10}, 1024}, {{2048, 2048}, 1024}, {{500, 1000}, 1024},
  };
  for (const auto& [size, target] : cases) EXPECT_EQ(targetResolution(size), target) << size.width();
}

TEST(CropCaptureTest, CutExtentIgnoresFloatingPointNoise) {
  // A fraction as small as 0.0004 is dropped, while 0.002 already rounds up to the next whole
  // pixel.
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
  QImage cut(bool isMask, const QImage& picture, double ratio) const {
    return cutFrame(renderCapture(*data, isMask, picture, ratio), *data, ratio);
  }

  base::WindowScope scope;
  // The callback is empty, so any message the data reports is dropped.
  std::shared_ptr<EditData> data = std::make_shared<EditData>(1.0, [](const QString&) {});
};

TEST_F(CropCaptureFixture, MaskOfAFrameInsideThePictureIsAllBlack) {
  // Shrinking the picture rect on every side puts the frame fully inside the picture, so every
  // mask pixel must be black.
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
  const double ratio = 1.5;
  const QImage mask = cut(true, {}, ratio);
  const QRect frame = captureCutRect(*data, ratio);
  EXPECT_EQ(mask.size(), frame.size());
  const double m = data->margin();
  const QRectF picture = data->imgRect.get().translated(m, m);
  int black = 0;
  for (int y = 0; y < mask.height(); ++y) {
    for (int x = 0; x < mask.width(); ++x) {
      const QRgb pixel = mask.pixel(x, y);
      ASSERT_TRUE(pixel == 0xFF000000u || pixel == 0xFFFFFFFFu) << x << ", " << y;
      // Maps the centre of each output pixel back to UI units by adding the cut's origin and
      // dividing by the ratio.
      const QPointF centre((frame.x() + x + 0.5) / ratio, (frame.y() + y + 0.5) / ratio);
      // The one-unit band around the picture's edge is checked by neither test, so rounding there
      // may give either colour.
      if (picture.adjusted(1, 1, -1, -1).contains(centre)) EXPECT_EQ(pixel, 0xFF000000u) << x << ", " << y;
      if (!picture.adjusted(-1, -1, 1, 1).contains(centre)) EXPECT_EQ(pixel, 0xFFFFFFFFu) << x << ", " << y;
      black += pixel == 0xFF000000u;
    }
  }
  // The black count must match the picture's area in output pixels, within four pixels per unit of
  // half its perimeter. For example, a 100 x 50 picture at ratio 1.5 expects about 11250 black
  // pixels, with 600 allowed either way.
  EXPECT_NEAR(black, picture.width() * picture.height() * ratio * ratio, (picture.width() + picture.height()) * 4);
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
  // The ratio scales the frame's UI width to the target. The height follows at the same ratio, so
  // a frame twice as tall as it is wide comes out 1024 x 2048.
  const double ratio = target / data->cropRect->width();
  EXPECT_EQ(captureCutRect(*data, ratio).size(), QSize(1024, 2048));
  EXPECT_EQ(cut(true, {}, ratio).size(), QSize(1024, 2048));
}

// The view that the off-screen capture renders draws what renderCapture draws.
TEST_F(CropCaptureFixture, CaptureViewRendersTheSamePicture) {
  const double ratio = 1.25;
  // The view is deleted by hand at the end, after the capture has finished with it.
  auto* view = new CropFrameCaptureView(data, true, QImage());
  const std::optional<QByteArray> png =
      base::runToCompletion(CaptureUtil::exportWidgetFrame(view, ratio, data->initUISize.get().toSize(), 0));
  ASSERT_TRUE(png.has_value());
  QImage rendered = QImage::fromData(*png).convertToFormat(QImage::Format_RGB32);
  // The decoded PNG has no device pixel ratio, so it is set here before the frame is cut out the
  // same way as the direct render.
  rendered.setDevicePixelRatio(ratio);
  EXPECT_EQ(cutFrame(rendered, *data, ratio), cut(true, {}, ratio));
  delete view;
}

TEST_F(CropCaptureFixture, JpegIsWrittenOrRefused) {
  QTemporaryDir dir;
  const QImage mask = cut(true, {}, 1.0);
  const QString path = dir.filePath(QStringLiteral("mask.jpg"));
  ASSERT_TRUE(writeCaptureJpeg(mask, path));
  QImageReader reader(path);
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.size(), mask.size());
  // Writing into a folder that does not exist reports false, and so does writing a null image.
  EXPECT_FALSE(writeCaptureJpeg(mask, dir.filePath(QStringLiteral("missing/mask.jpg"))));
  EXPECT_FALSE(writeCaptureJpeg(QImage(), dir.filePath(QStringLiteral("empty.jpg"))));
}

}  // namespace
}  // namespace crop_image
