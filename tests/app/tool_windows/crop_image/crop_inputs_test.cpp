// The arithmetic that turns the editor's frame into the generation's inputs.
#include <gtest/gtest.h>

#include "app/tool_windows/crop_image/crop_inputs.h"

namespace crop_image_test {
namespace {

using crop_image::CropGeometry;

TEST(CropInputsTest, TheSourceCropIsTheFramesOverlapInSourcePixels) {
  CropGeometry g;
  g.imgRect = QRectF(100, 50, 200, 100);  // a 600 x 300 picture shown at a third
  // A frame that holds the whole picture crops all of it.
  g.cropRect = QRectF(80, 40, 260, 130);
  EXPECT_EQ(crop_image::sourceCropRect(g, 600), QRectF(0, 0, 600, 300));
  // A frame that cuts into the left edge starts where it cuts.
  g.cropRect = QRectF(150, 0, 400, 400);
  EXPECT_EQ(crop_image::sourceCropRect(g, 600), QRectF(150, 0, 450, 300));
  // A frame beside the picture covers nothing.
  g.cropRect = QRectF(400, 0, 10, 10);
  EXPECT_TRUE(crop_image::sourceCropRect(g, 600).isEmpty());
}

TEST(CropInputsTest, ThePlacementRecordHasOffsetScaleAndAnchor) {
  CropGeometry g;
  g.imgRect = QRectF(100, 50, 200, 100);
  g.oriImgRect = QRectF(0, 0, 600, 300);
  g.cropRect = QRectF(100, 50, 400, 200);  // the picture in the frame's top-left quarter
  g.pxPerUI = 2;
  const Json extra = crop_image::extraData(g);
  EXPECT_EQ(extra, (Json{{"offset", {200.0, 100.0}}, {"scale", 3.0}, {"anchor", {0.25, 0.25}}}));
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
