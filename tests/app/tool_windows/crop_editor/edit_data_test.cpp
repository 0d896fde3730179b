#include "app/tool_windows/crop_image/editor/edit_data.h"

#include <gtest/gtest.h>

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/console_storage.h"
#include "tests/app/tool_windows/crop_editor/crop_editor_support.h"
#include "tests/app/utils/qt_printers.h"

namespace crop_image {
namespace {

// One design unit per UI unit: margin 33.5, so a 867 x 567 editor area gives a canvas area of
// 800 x 500 UI units, wider than tall, at 2.56 output pixels per UI unit.
class EditDataTest : public ::testing::Test {
 protected:
  EditData& laidOut(double imageW, double imageH) {
    data.psConfig = configOfSize(imageW, imageH);
    data.initSize(kEditorArea);
    toasts.clear();
    return data;
  }
  double pxWidth(const QRectF& r) const { return data.convertUIToPx(r.width()); }

  base::WindowScope scope;
  QStringList toasts;
  EditData data{1.0, [this](const QString& text) { toasts << text; }};
};

TEST_F(EditDataTest, OutputSizeIsEmptyWithoutAFrame) {
  EXPECT_EQ(data.getOutImgSize(), QSizeF(0, 0));
  laidOut(1000, 500);
  data.setResetSize();
  EXPECT_FALSE(data.cropRect.has_value());
  EXPECT_EQ(data.getOutImgSize(), QSizeF(0, 0));
}

TEST_F(EditDataTest, ReadingALateFieldBeforeLayoutFails) {
  EXPECT_THROW(data.imgRect.get(), LateInitializationError);
  EXPECT_THROW(data.convertUIToPx(1), LateInitializationError);
  EXPECT_THROW(data.initSize(kEditorArea), LateInitializationError);  // no selection geometry yet
}

// The picture opens at its own pixel size unless it is under 30 % of the canvas area along the
// fitted side (then 30 %) or longer than the area's longer side in UI units (then 80 %); the first
// output size adds a tenth of the shorter displayed side to each axis.
TEST_F(EditDataTest, FirstLayoutFitsThePictureAndSizesTheOutput) {
  struct Case {
    double w, h;
    QSizeF shownPx;
    QSizeF outPx;
  };
  const Case cases[] = {
      {1000, 500, {1638.4, 819.2}, {1720.32, 901.12}},  // long: 80 % of the 800-unit width
      {100, 100, {384, 384}, {422.4, 422.4}},           // small: 30 % of the 500-unit height
      {700, 350, {700, 350}, {735, 385}},               // between: its own size
      {3000, 3000, {1024, 1024}, {1126.4, 1126.4}},     // large square: 80 % of the height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.w).arg(c.h).toStdString());
    EditData fresh(1.0, {});
    fresh.psConfig = configOfSize(c.w, c.h);
    fresh.initSize(kEditorArea);
    const QRectF img = fresh.imgRect.get();
    EXPECT_EQ(fresh.zoom.get(), 1.0);
    EXPECT_NEAR(fresh.convertUIToPx(img.width()), c.shownPx.width(), 1e-6);
    EXPECT_NEAR(fresh.convertUIToPx(img.height()), c.shownPx.height(), 1e-6);
    EXPECT_NEAR(fresh.getOutImgSize().width(), c.outPx.width(), 1e-6);
    EXPECT_NEAR(fresh.getOutImgSize().height(), c.outPx.height(), 1e-6);
    // Both centred in the canvas area; the unfitted copy converts back to the picture's pixels.
    EXPECT_NEAR(fresh.cropRect->center().x(), 400, 1e-9);
    EXPECT_NEAR(fresh.cropRect->center().y(), 250, 1e-9);
    EXPECT_NEAR(img.center().x(), 400, 1e-9);
    EXPECT_NEAR(fresh.oriImgRect.get().width() / img.width() * fresh.convertUIToPx(img.width()), c.w, 1e-6);
  }
}

TEST_F(EditDataTest, LayoutRunsOnceUntilReset) {
  log_wrapper::ConsoleStorage::shared().enabled = true;
  laidOut(1000, 500);
  const QRectF frame = *data.cropRect;
  data.initSize(QSizeF(500, 500));
  EXPECT_EQ(*data.cropRect, frame);
  EXPECT_EQ(data.initUISize.get(), kEditorArea);
  const auto& logs = log_wrapper::ConsoleStorage::shared().logs();
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.back().message, QStringLiteral("AA->initSize true"));

  data.setResetSize();
  data.initSize(QSizeF(567, 867));  // the window turned tall
  EXPECT_EQ(data.oriCropRect.get(), QRectF(0, 0, 500, 800));
  EXPECT_NEAR(data.cropRect->center().y(), 400, 1e-9);
}

TEST_F(EditDataTest, TargetSizeIsClampedWithOneToastPerLimit) {
  laidOut(1000, 500);
  const QSizeF current = data.getOutImgSize();
  EXPECT_FALSE(data.setTargetSize(current.width(), current.height()));
  EXPECT_TRUE(toasts.isEmpty());

  EXPECT_TRUE(data.setTargetSize(5, 5000));
  EXPECT_EQ(toasts,
            (QStringList{QStringLiteral("允许的最大扩图范围为 2048.0"), QStringLiteral("允许的最小扩图范围为 10.0")}));
  EXPECT_NEAR(data.getOutImgSize().width(), 10, 1e-9);
  EXPECT_NEAR(data.getOutImgSize().height(), 2048, 1e-9);
  EXPECT_NEAR(data.cropRect->center().x(), 400, 1e-9);
  EXPECT_NEAR(data.cropRect->center().y(), 250, 1e-9);
  // 2048 pixels tall no longer fits the 500-unit height at zoom 1.
  EXPECT_NEAR(data.cropRect->height(), 500, 1e-9);

  toasts.clear();
  EXPECT_TRUE(data.setTargetSize(0, 0));
  EXPECT_EQ(toasts, QStringList{QStringLiteral("允许的最小扩图范围为 10.0")});
  EXPECT_NEAR(data.getOutImgSize().width(), 10, 1e-9);
  EXPECT_NEAR(data.getOutImgSize().height(), 10, 1e-9);
}

// In a canvas area wider than tall only the frame's height decides the zoom, and a re-zoom keeps
// the output size of frame and picture.
TEST_F(EditDataTest, ZoomFollowsTheFrameHeightOnly) {
  laidOut(1000, 500);
  struct Step {
    QSizeF request;
    double zoom;
  };
  const Step steps[] = {
      {{1000, 2048}, 500.0 / 800.0},  // taller than the area at zoom 1: the frame fills the height
      {{1500, 2048}, 500.0 / 800.0},  // width alone: zoom kept
      {{1500, 1600}, 500.0 / 625.0},  // less tall but still over the area
      {{1500, 1000}, 1.0},            // fits again: back to 1, never above
      {{400, 1000}, 1.0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.request.height());
    const double imagePx = pxWidth(data.imgRect.get());
    const double oriPx = pxWidth(data.oriImgRect.get());
    data.setTargetSize(step.request.width(), step.request.height());
    EXPECT_NEAR(data.zoom.get(), step.zoom, 1e-9);
    EXPECT_NEAR(data.getOutImgSize().width(), step.request.width(), 1e-9);
    EXPECT_NEAR(data.getOutImgSize().height(), step.request.height(), 1e-9);
    EXPECT_NEAR(pxWidth(data.imgRect.get()), imagePx, 1e-9);
    EXPECT_NEAR(pxWidth(data.oriImgRect.get()), oriPx, 1e-9);
    EXPECT_FALSE(data.cropRectBeforeDrag.has_value());
  }
}

TEST_F(EditDataTest, MovedPictureStopsWithItsCentreOnTheFrameEdge) {
  laidOut(1000, 500);
  const QRectF frame = *data.cropRect;
  const QRectF start = data.imgRect.get();
  data.onImgMove(start, QPointF(1e6, -1e6));
  EXPECT_EQ(data.imgRect.get().center(), QPointF(frame.right(), frame.top()));
  EXPECT_EQ(data.imgRect.get().size(), start.size());
  data.onImgMove(start, QPointF(-5, 7));
  EXPECT_EQ(data.imgRect.get(), start.translated(-5, 7));
}

TEST_F(EditDataTest, ScalingKeepsTheOppositeCornerFixed) {
  laidOut(1000, 500);
  const QRectF start = data.imgRect.get();
  struct Case {
    AnchorType anchor;
    QPointF fixed;
  };
  const Case cases[] = {
      {AnchorType::leftTop, start.bottomRight()}, {AnchorType::rightTop, start.bottomLeft()},
      {AnchorType::rightBottom, start.topLeft()}, {AnchorType::leftBottom, start.topRight()},
      {AnchorType::center, start.center()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(anchorTypeText(c.anchor).toStdString());
    data.imgRect = start;
    data.onImgDragScaleStart(c.anchor);
    data.onImgDragScaleUpdate(0.25);
    data.onImgDragScaleUpdate(-0.75);  // factors add up: 0.5 in all
    const QRectF scaled = data.imgRect.get();
    EXPECT_NEAR(scaled.width(), start.width() * 0.5, 1e-9);
    EXPECT_NEAR(scaled.height(), start.height() * 0.5, 1e-9);
    const QPointF corners[] = {scaled.topLeft(), scaled.topRight(), scaled.bottomLeft(), scaled.bottomRight(),
                               scaled.center()};
    EXPECT_TRUE(std::any_of(std::begin(corners), std::end(corners), [&](QPointF p) {
      return std::abs(p.x() - c.fixed.x()) < 1e-9 && std::abs(p.y() - c.fixed.y()) < 1e-9;
    }));
    data.onImgDragScaleEnd();
    EXPECT_FALSE(data.scaleAnchor.has_value());
    EXPECT_EQ(data.imgRectTempScale.get(), 0.0);
  }
}

TEST_F(EditDataTest, ShrinkingUnderTenPixelsIsRefusedButGrowingIsNot) {
  laidOut(1000, 500);
  data.onImgDragScaleStart(AnchorType::rightBottom);
  const double shorterPx = data.convertUIToPx(data.imgRect.get().height());  // 819.2
  data.onImgDragScaleUpdate(9.0 / shorterPx - 1);                            // to 9 pixels
  EXPECT_EQ(toasts, QStringList{QStringLiteral("已经缩放到最小了")});
  EXPECT_NEAR(data.convertUIToPx(data.imgRect.get().height()), shorterPx, 1e-9);

  data.onImgDragScaleUpdate(11.0 / shorterPx - 1);  // to 11 pixels: allowed
  EXPECT_NEAR(data.convertUIToPx(data.imgRect.get().height()), 11, 1e-9);
  data.onImgDragScaleUpdate(-1.0 / shorterPx * 2);  // to 9 pixels again: refused
  EXPECT_NEAR(data.convertUIToPx(data.imgRect.get().height()), 11, 1e-9);
  data.imgRectTempScale = 1e-3;  // far under the limit already: a growing step still applies
  data.onImgDragScaleUpdate(0.0005);
  EXPECT_NEAR(data.imgRect.get().height(), data.imgRectBeforeScale->height() * 0.0015, 1e-12);
  EXPECT_EQ(toasts.size(), 2);
}

TEST_F(EditDataTest, CornerLineSeparatesGrowingFromShrinking) {
  laidOut(1000, 500);
  const QRectF img = data.imgRect.get();
  // Each corner's line is parallel to the other diagonal: moving along it from the corner keeps
  // the y that getFuncY gives.
  EXPECT_NEAR(data.getFuncY(AnchorType::rightBottom, img.bottomRight()), img.bottom(), 1e-9);
  EXPECT_NEAR(data.getFuncY(AnchorType::rightBottom, img.bottomRight() + QPointF(img.width(), 0)),
              img.bottom() - img.height(), 1e-9);
  EXPECT_NEAR(data.getFuncY(AnchorType::leftBottom, img.bottomLeft() + QPointF(img.width(), 0)),
              img.bottom() + img.height(), 1e-9);
  EXPECT_THROW(data.getFuncY(AnchorType::top, img.center()), std::invalid_argument);
  data.onImgDragScaleStart(AnchorType::rightTop);
  EXPECT_EQ(data.convertToImgOffsetInDrag(QPointF(3, 4), AnchorType::rightTop), img.topRight() + QPointF(3, 4));
  EXPECT_EQ(data.convertToImgOffsetInDrag(QPointF(3, 4), AnchorType::top), QPointF(0, 0));
}

TEST_F(EditDataTest, HandleBarsAndGuideBandsInEditorCoordinates) {
  laidOut(1000, 500);
  data.cropRect = QRectF(QPointF(100, 50), QPointF(300, 250));
  data.imgRect = QRectF(QPointF(120, 70), QPointF(220, 170));
  // m = 33.5: the frame spans 133.5..333.5 by 83.5..283.5 in the editor; T = 7, L = 30.
  const std::pair<AnchorType, QRectF> bars[] = {
      {AnchorType::left, {130, 168.5, 7, 30}},
      {AnchorType::top, {218.5, 80, 30, 7}},
      {AnchorType::right, {330, 168.5, 7, 30}},
      {AnchorType::bottom, {218.5, 280, 30, 7}},
      {AnchorType::leftTop1, {130, 80, 30, 7}},
      {AnchorType::leftTop2, {130, 80, 7, 30}},
      {AnchorType::rightTop1, {307, 80, 30, 7}},
      {AnchorType::rightTop2, {330, 80, 7, 30}},
      {AnchorType::leftBottom1, {130, 280, 30, 7}},
      {AnchorType::leftBottom2, {130, 257, 7, 30}},
      {AnchorType::rightBottom1, {307, 280, 30, 7}},
      {AnchorType::rightBottom2, {330, 257, 7, 30}},
      {AnchorType::center, {0, 0, 0, 0}},
      {AnchorType::leftTop, {0, 0, 0, 0}},
  };
  for (const auto& [anchor, rect] : bars) {
    EXPECT_EQ(data.getGestureRect(anchor), rect) << anchorTypeText(anchor).toStdString();
  }
  EXPECT_EQ(data.GetImageGestureRect(AnchorType::rightTop), QRectF(250.5, 100.5, 6, 6));
  EXPECT_EQ(data.GetImageGestureRect(AnchorType::center), data.GetImageGestureRect(AnchorType::leftBottom));

  const double w = kEditorArea.width();
  const std::tuple<int, int, QRectF> guide[] = {
      {0, 0, QRectF(QPointF(153.5, 103.5), QPointF(253.5, 203.5))},     // the picture, no extra room
      {0, 1, QRectF(QPointF(131.75, 81.75), QPointF(335.25, 285.25))},  // the frame and T/4 around it
      {1, 2, QRectF(QPointF(0, 0), QPointF(w, 81.75))},
      {2, 2, QRectF(QPointF(0, 285.25), QPointF(w, 100285.25))},
      {3, 2, QRectF(QPointF(0, 81.75), QPointF(131.75, 285.25))},
      {4, 2, QRectF(QPointF(335.25, 81.75), QPointF(w, 285.25))},
      {5, 2, QRectF(0, 0, 0, 0)},
  };
  for (const auto& [type, step, rect] : guide) {
    EXPECT_EQ(data.getRectOut(type, step), rect) << type << " / " << step;
  }
}

TEST(AnchorTypeTest, TextNamesTheValue) {
  EXPECT_EQ(anchorTypeText(AnchorType::center), QStringLiteral("AnchorType.center"));
  EXPECT_EQ(anchorTypeText(AnchorType::leftBottom2), QStringLiteral("AnchorType.leftBottom2"));
  EXPECT_EQ(static_cast<int>(AnchorType::rightBottom), 11);
}

}  // namespace
}  // namespace crop_image
