// The arithmetic that turns the editor's frame into the generation's inputs.
#include <gtest/gtest.h>

#include "app/tool_windows/crop_image/crop_inputs.h"
#include "app/tool_windows/crop_image/editor/crop_capture.h"

namespace crop_image_test {
namespace {

using crop_image::CropGeometry;

TEST(CropInputsTest, TheSourceCropIsTheFramesOverlapInSourcePixels) {
  CropGeometry g;
  g.imgRect = QRectF(100, 50, 200, 100);  // a 600 x 300 picture shown at a third
  // A frame that holds the whole picture crops all of it.
  g.cropRect = QRectF(80, 40, 260, 130);
  EXPECT_EQ(crop_image::sourceCropRect(g, QSizeF(600, 300)), QRectF(0, 0, 600, 300));
  // A frame that cuts into the left edge starts where it cuts.
  g.cropRect = QRectF(150, 0, 400, 400);
  EXPECT_EQ(crop_image::sourceCropRect(g, QSizeF(600, 300)), QRectF(150, 0, 450, 300));
  // A picture stretched over the image rectangle (a padded cut shown in the selection's shape) is
  // measured along each axis in its own pixels.
  g.cropRect = QRectF(200, 100, 200, 100);
  EXPECT_EQ(crop_image::sourceCropRect(g, QSizeF(600, 400)), QRectF(300, 200, 300, 200));
  // A frame beside the picture covers nothing.
  g.cropRect = QRectF(400, 0, 10, 10);
  EXPECT_TRUE(crop_image::sourceCropRect(g, QSizeF(600, 300)).isEmpty());
}

TEST(CropInputsTest, ThePlacementRecordIsInDocumentPixels) {
  CropGeometry g;
  g.imgRect = QRectF(100, 50, 200, 100);
  g.oriImgRect = QRectF(0, 0, 600, 300);
  g.cropRect = QRectF(100, 50, 400, 200);  // the picture in the frame's top-left quarter
  PSConfig config;
  // The picture shows a cut of 300 x 200 document pixels at 40,60: 1.5 per UI unit across, 2 down.
  config.pos_lt_final = {40, 60};
  config.pos_rb_final = {340, 260};
  crop_image::writePlacement(config, g);
  EXPECT_EQ(config.size_expend, (std::vector<double>{600, 400}));
  EXPECT_EQ(config.extra_data, (Json{{"offset", {150.0, 100.0}}, {"scale", 3.0}, {"anchor", {0.25, 0.25}}}));
  EXPECT_EQ(crop_image::frameInDocument(g, QRectF(40, 60, 300, 200)), QRectF(40, 60, 600, 400));
}

// The captures' size for frames of these output sizes, whatever the editor's scale.
TEST(CropInputsTest, TheCaptureScalesTheWidthToTheTargetWithinWhatAWebUIMakes) {
  struct Case {
    QSizeF outPx;
    QSize captured;
  };
  const Case cases[] = {
      {QSizeF(500, 1000), QSize(1024, 2048)},  // the written rule: the width at the target
      {QSizeF(300, 200), QSize(512, 342)},
      {QSizeF(565, 20), QSize(768, 28)},
      {QSizeF(20, 565), QSize(55, 1536)},  // the longer side at twice the target
      {QSizeF(10, 2048), QSize(10, 2048)},
      {QSizeF(2048, 10), QSize(1639, 8)},  // the shorter side no less than 8 pixels
      {QSizeF(1000, 2048), QSize(1000, 2048)},
  };
  const double uiPerPx = 0.37;  // any editor scale gives the same captures
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.outPx.width()) + "x" + std::to_string(c.outPx.height()));
    const QSizeF frameUI = c.outPx * uiPerPx;
    const std::optional<crop_image::CapturePlan> plan = crop_image::planCapture(c.outPx, frameUI);
    ASSERT_TRUE(plan);
    const int w = crop_image::cutExtent(frameUI.width() * plan->ratio);
    const int h = crop_image::cutExtent(frameUI.height() * plan->ratio);
    EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h),
              std::to_string(c.captured.width()) + "x" + std::to_string(c.captured.height()));
    EXPECT_NEAR(plan->zoom, frameUI.width() * plan->ratio / c.outPx.width(), 1e-9);
  }
  EXPECT_DOUBLE_EQ(crop_image::planCapture(QSizeF(500, 1000), QSizeF(185, 370))->zoom, 2.048);
  EXPECT_FALSE(crop_image::planCapture(QSizeF(0, 0), QSizeF(0, 0)));
}

TEST(CropInputsTest, LaunchArgumentsNeedTwoNumberSizes) {
  const Json good = Json{{"psConfig", {{"size", {300, 200}}, {"size_ai", {0, 0}}}}};
  EXPECT_TRUE(crop_image::hasUsableLaunchConfig(good));
  for (const Json& bad : {Json(), Json::object(), Json{{"psConfig", {{"size", {300, 200}}}}},
                          Json{{"psConfig", {{"size", {300}}, {"size_ai", {1, 1}}}}},
                          Json{{"psConfig", {{"size", {-3, 200}}, {"size_ai", {1, 1}}}}},
                          Json{{"psConfig", {{"size", {300, 200, 1}}, {"size_ai", {1, 1}}}}}}) {
    EXPECT_FALSE(crop_image::hasUsableLaunchConfig(bad)) << bad.dump();
  }
}

}  // namespace
}  // namespace crop_image_test
