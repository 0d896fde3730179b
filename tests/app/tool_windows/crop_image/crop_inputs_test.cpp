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

// The size asked of the engine (and captured) for frames of these output sizes, whatever the editor's
// scale: the width at the target, the longer side within twice the target, the shorter at least 64, both
// whole cells of 8; a narrow frame turned the other way is asked the same size turned.
TEST(CropInputsTest, TheAskedSizeIsWholeCellsTheSameRuleEitherWayRound) {
  struct Case {
    const char* shape;
    QSizeF outPx;
    QSize asked;
  };
  const Case cases[] = {
      {"square", QSizeF(400, 400), QSize(512, 512)},
      {"tiny", QSizeF(10, 10), QSize(512, 512)},
      {"huge", QSizeF(2048, 2048), QSize(1024, 1024)},
      {"wider than tall", QSizeF(300, 200), QSize(512, 344)},
      {"taller than wide", QSizeF(500, 1000), QSize(1024, 2048)},
      {"narrow tall", QSizeF(12, 957), QSize(64, 2048)},
      {"narrow wide", QSizeF(957, 12), QSize(2048, 64)},
      {"narrow tall, 768 target", QSizeF(20, 565), QSize(64, 1536)},
      {"narrow wide, 768 target", QSizeF(565, 20), QSize(1536, 64)},
      {"narrowest tall", QSizeF(10, 2048), QSize(64, 2048)},
      {"narrowest wide", QSizeF(2048, 10), QSize(2048, 64)},
      {"tall at the cap", QSizeF(1000, 2048), QSize(1000, 2048)},
  };
  for (const double uiPerPx : {0.37, 1.6}) {  // any editor scale asks the same
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.outPx.width()) + "x" +
                   std::to_string(c.outPx.height()) + " at " + std::to_string(uiPerPx));
      const std::optional<crop_image::CapturePlan> plan = crop_image::planCapture(c.outPx, c.outPx * uiPerPx);
      ASSERT_TRUE(plan);
      EXPECT_EQ(plan->size, c.asked);
      EXPECT_EQ(plan->size.width() % 8, 0);
      EXPECT_EQ(plan->size.height() % 8, 0);
      EXPECT_DOUBLE_EQ(plan->zoom, c.asked.width() / c.outPx.width());
    }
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
