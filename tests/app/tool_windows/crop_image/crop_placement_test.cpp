// Where a canvas extension lands in the document: the window writes the placement from its editor's
// geometry, the product's placing script (lumetra.jsx, run by a JavaScript engine) reads it, and the
// two must agree with the frame mapped into the document through the picture, whatever the screen.
#include <cmath>
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <QRect>
#include <QRectF>

#include "app/entity/ps/ps_config.h"
#include "app/tool_windows/crop_image/crop_inputs.h"
#include "app/tool_windows/crop_image/edit_data_access.h"
#include "app/tool_windows/crop_image/editor/crop_frame_editor.h"
#include "app/tool_windows/crop_image/editor/edit_data.h"
#include "testing/fake_ps_plugin/jsx_placement.h"

namespace crop_image_test {
namespace {

using crop_image::AnchorType;
using crop_image::EditData;
using fake_ps_plugin::scriptPlacement;

// The stand-in document's 512 x 512 selection at 100,50 with 20 pixels of padding: the cut, which the
// editor's picture shows, is 80,30 552 x 552.
const QRectF kCut(80, 30, 552, 552);

PSConfig selectionConfig() {
  PSConfig config;
  config.type = QStringLiteral("expand_pic");
  config.padding = 20;
  config.size = {512, 512};
  config.size_ai = {552, 552};
  config.size_expend = {0, 0};
  config.pos_lt_final = {kCut.left(), kCut.top()};
  config.pos_rb_final = {kCut.right(), kCut.bottom()};
  return config;
}

// The design unit and editor area the window gets on two screens (its start-up's scale and UI factor).
struct Screen {
  const char* name;
  double designUnit;
  QSizeF area;
};
const Screen kScreens[] = {{"1600x1000", 0.712, QSizeF(1116, 637)}, {"2560x1440", 1.078, QSizeF(1692, 966)}};

std::unique_ptr<EditData> laidOut(const Screen& screen) {
  auto data = std::make_unique<EditData>(screen.designUnit, nullptr);
  data->psConfig = selectionConfig();
  data->initSize(screen.area);
  return data;
}

// A frame drag as the editor's handle makes it: one step of `delta`, then the drag's end.
void dragFrame(EditData& data, AnchorType handle, QPointF delta) {
  data.dragAnchor = handle;
  data.cropDragStart = QPointF(0, 0);
  data.cropRectBeforeDrag = *data.cropRect;
  crop_image::_moveUpdate([] {}, data, handle, delta);
  data.onCropDragEnd();
}

// Document x = cut left + (frame x - picture x) * (cut width / picture width), and so for every edge;
// rounded edge by edge, as Photoshop takes whole pixels.
QRect expectedPlacement(const EditData& data) {
  const QRectF img = data.imgRect.get();
  const QRectF frame = *data.cropRect;
  const double kx = kCut.width() / img.width();
  const double ky = kCut.height() / img.height();
  const int left = qRound(kCut.left() + (frame.left() - img.left()) * kx);
  const int top = qRound(kCut.top() + (frame.top() - img.top()) * ky);
  const int right = qRound(kCut.left() + (frame.right() - img.left()) * kx);
  const int bottom = qRound(kCut.top() + (frame.bottom() - img.top()) * ky);
  return QRect(left, top, right - left, bottom - top);
}

// What the window writes for its current frame, as the script reads it back from the file.
Json windowConfig(const EditData& data) {
  PSConfig config = selectionConfig();
  const std::optional<crop_image::CropGeometry> geometry = crop_image::geometryOf(data);
  EXPECT_TRUE(geometry);
  if (geometry) crop_image::writePlacement(config, *geometry);
  return config.toJson();
}

void expectNear(const QRect& actual, const QRect& expected, int tolerance = 1) {
  EXPECT_LE(std::abs(actual.left() - expected.left()), tolerance) << "left";
  EXPECT_LE(std::abs(actual.top() - expected.top()), tolerance) << "top";
  EXPECT_LE(std::abs(actual.width() - expected.width()), tolerance) << "width";
  EXPECT_LE(std::abs(actual.height() - expected.height()), tolerance) << "height";
}

std::string text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

TEST(CropPlacementTest, TheScriptPlacesTheWindowsFrameWhereItLiesOverThePicture) {
  struct Case {
    const char* name;
    std::function<void(EditData&)> edit;
  };
  const Case cases[] = {
      {"untouched frame", [](EditData&) {}},
      {"dragged right", [](EditData& d) { dragFrame(d, AnchorType::right, QPointF(150, 0)); }},
      {"dragged left", [](EditData& d) { dragFrame(d, AnchorType::left, QPointF(-120, 0)); }},
      {"dragged up", [](EditData& d) { dragFrame(d, AnchorType::top, QPointF(0, -90)); }},
      {"corner dragged out", [](EditData& d) { dragFrame(d, AnchorType::rightBottom1, QPointF(60, 70)); }},
      {"frame inside the picture", [](EditData& d) { d.setTargetSize(300, 200); }},
      {"picture moved off centre", [](EditData& d) { d.onImgMove(d.imgRect.get(), QPointF(-35, 20)); }},
  };
  for (const Screen& screen : kScreens) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(screen.name) + ": " + c.name);
      const std::unique_ptr<EditData> data = laidOut(screen);
      c.edit(*data);
      QString error;
      const std::optional<QRect> placed = scriptPlacement(windowConfig(*data), &error);
      ASSERT_TRUE(placed) << error.toStdString();
      EXPECT_TRUE(error.isEmpty());
      const QRect expected = expectedPlacement(*data);
      expectNear(*placed, expected);
    }
  }
}

// The same frame on either screen lands on the same document pixels: an untouched frame is the cut
// grown by a tenth of its shorter side, and a drag to the right moves only the right edge, by the drag
// times the document pixels per UI unit.
TEST(CropPlacementTest, TheUntouchedAndTheDraggedFramePlaceTheSameOnEveryScreen) {
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    const std::unique_ptr<EditData> data = laidOut(screen);
    const std::optional<QRect> untouched = scriptPlacement(windowConfig(*data));
    ASSERT_TRUE(untouched);
    expectNear(*untouched, QRect(52, 2, 607, 607));

    const double docPxPerUI = kCut.width() / data->imgRect.get().width();
    dragFrame(*data, AnchorType::right, QPointF(150, 0));
    const std::optional<QRect> dragged = scriptPlacement(windowConfig(*data));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->left(), untouched->left()) << text(*dragged);
    EXPECT_EQ(dragged->top(), untouched->top());
    EXPECT_EQ(dragged->height(), untouched->height());
    EXPECT_NEAR(dragged->width(), untouched->width() + 150 * docPxPerUI, 1.0) << text(*dragged);
  }
}

TEST(CropPlacementTest, WithoutAnExtensionTheResultCoversTheCut) {
  const Json config = selectionConfig().toJson();
  EXPECT_EQ(scriptPlacement(config), kCut.toRect());
  Json noKey = config;
  noKey.erase("size_expend");
  EXPECT_EQ(scriptPlacement(noKey), kCut.toRect());
  // The window's own records write every list, an empty one where nothing was extended.
  Json emptyList = config;
  emptyList["size_expend"] = Json::array();
  EXPECT_EQ(scriptPlacement(emptyList), kCut.toRect());
  // The selection script may write its numbers as texts.
  Json texts = config;
  texts["pos_lt_final"] = Json::array({"80", "30"});
  texts["pos_rb_final"] = Json::array({"632", " 582.0"});
  EXPECT_EQ(scriptPlacement(texts), kCut.toRect());
}

// A record that does not say where gets no placement, never a guess over the cut.
TEST(CropPlacementTest, ARecordThatDoesNotSayWhereGivesNone) {
  const Json good = windowConfig(*laidOut(kScreens[0]));
  ASSERT_TRUE(scriptPlacement(good));
  struct Case {
    const char* name;
    std::function<void(Json&)> spoil;
  };
  const Case cases[] = {
      {"no cut corner", [](Json& c) { c.erase("pos_lt_final"); }},
      {"cut corner of texts",
       [](Json& c) {
         c["pos_rb_final"] = Json::array({"632px", ""});
       }},
      {"cut corner of one number", [](Json& c) { c["pos_rb_final"] = Json::array({632}); }},
      {"empty cut", [](Json& c) { c["pos_rb_final"] = c["pos_lt_final"]; }},
      {"extension size not a list", [](Json& c) { c["size_expend"] = "600x600"; }},
      {"extension size of nulls",
       [](Json& c) {
         c["size_expend"] = Json::array({nullptr, nullptr});
       }},
      {"negative extension size",
       [](Json& c) {
         c["size_expend"] = Json::array({-600.0, 600.0});
       }},
      {"half an extension size",
       [](Json& c) {
         c["size_expend"] = Json::array({600.0, 0.0});
       }},
      {"no extra data", [](Json& c) { c.erase("extra_data"); }},
      {"extra data not an object", [](Json& c) { c["extra_data"] = "offset"; }},
      {"no offset", [](Json& c) { c["extra_data"].erase("offset"); }},
      {"offset of texts",
       [](Json& c) {
         c["extra_data"]["offset"] = Json::array({"1,5", "two"});
       }},
      {"offset of three numbers",
       [](Json& c) {
         c["extra_data"]["offset"] = Json::array({1.0, 2.0, 3.0});
       }},
      {"offset beyond any number",
       [](Json& c) {
         c["extra_data"]["offset"] = Json::array({1e308, 1e308});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json config = good;
    c.spoil(config);
    QString error;
    EXPECT_EQ(scriptPlacement(config, &error), std::nullopt);
    EXPECT_TRUE(error.isEmpty()) << "the script answers null rather than failing: " << error.toStdString();
  }
}

}  // namespace
}  // namespace crop_image_test
