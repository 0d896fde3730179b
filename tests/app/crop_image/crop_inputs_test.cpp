// The arithmetic that turns the editor's frame into the generation's inputs.
#include <gtest/gtest.h>

#include "app/multi_window/crop_image/crop_inputs.h"

namespace crop_image_test {
namespace {

using crop_image::CropGeometry;

TEST(CropInputsTest, TheLongestSideChoosesTheTarget) {
  const std::vector<std::pair<double, int>> cases = {{10, 512},  {512, 512},  {513, 768},
                                                     {768, 768}, {769, 1024}, {2048, 1024}};
  for (const auto& [longest, target] : cases) EXPECT_EQ(crop_image::targetResolution(longest), target) << longest;
  // A tall frame: the target scales the width, so the height comes out twice the target.
  const double zoom = crop_image::targetResolution(1000) / 500.0;
  EXPECT_DOUBLE_EQ(zoom, 2.048);
}

TEST(CropInputsTest, TheCaptureCutRoundsUpOnlyPastNoise) {
  struct Case {
    QRectF crop;
    double margin;
    double ratio;
    QRect cut;
  };
  const std::vector<Case> cases = {
      {QRectF(10.7, 20.2, 1023.0004, 512), 0, 1, QRect(10, 20, 1023, 512)},
      {QRectF(10.7, 20.2, 1023.002, 512.5), 0, 1, QRect(10, 20, 1024, 513)},
      // The frame lies margin inside the capture's corner; the ratio scales both.
      {QRectF(5, 5, 100, 50), 33.5, 2, QRect(77, 77, 200, 100)},
  };
  for (const Case& c : cases) EXPECT_EQ(crop_image::captureCut(c.crop, c.margin, c.ratio), c.cut);
}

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
