#include "app/tool_windows/crop_image/editor/crop_frame_editor.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QUrl>

#include "app/l10n/i18n.h"
#include "app/utils/launch_web.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/tool_windows/crop_editor/crop_editor_support.h"
#include "tests/app/utils/qt_printers.h"

namespace crop_image {
namespace {

using Layer = CropFrameEditor::Layer;
using Hit = CropFrameEditor::Hit;

void PrintTo(const Hit& hit, std::ostream* os) {
  *os << "layer " << static_cast<int>(hit.layer);
  if (hit.anchor) *os << " " << anchorTypeText(*hit.anchor).toStdString();
}

// A shown editor over a laid-out model with a plain geometry: the frame spans (133.5, 83.5) to
// (533.5, 383.5) in the editor and the picture (143.5, 93.5) to (333.5, 233.5). The guide step
// and the refreshes are counted here.
class CropFrameEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::runToCompletion(I18N::LoadLangCfg());
    data->psConfig = configOfSize(1000, 500);
    data->initSize(kEditorArea);
    data->cropRect = QRectF(QPointF(100, 50), QPointF(500, 350));
    data->imgRect = QRectF(QPointF(110, 60), QPointF(300, 200));
    overlay = new QWidget();
    overlay->setObjectName(QStringLiteral("loadingCard"));
    overlay->hide();
    editor = std::make_unique<CropFrameEditor>(
        data, [this] { ++refreshes; }, overlay, QString());
    editor->setGuideSteps({[this] { return guide; }, [this](int steps) { guide += steps; }});
    editor->resize(kEditorArea.toSize());
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  }

  QWindow* window() const { return editor->windowHandle(); }
  void press(QPointF p) { QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, p.toPoint()); }
  void moveTo(QPointF p) { QTest::mouseMove(window(), p.toPoint()); }
  void release(QPointF p) { QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, p.toPoint()); }

  base::WindowScope scope;
  std::shared_ptr<EditData> data = std::make_shared<EditData>(1.0, [](const QString&) {});
  QWidget* overlay = nullptr;
  std::unique_ptr<CropFrameEditor> editor;
  int refreshes = 0;
  int guide = 4;
};

TEST_F(CropFrameEditorTest, PressGoesToTheTopmostLayer) {
  const std::pair<QPointF, Hit> cases[] = {
      {{133.5, 83.5}, {Layer::frameHandle, AnchorType::leftTop2}},  // both corner bars: the later one
      {{150, 85}, {Layer::frameHandle, AnchorType::leftTop1}},
      {{140, 95}, {Layer::frameHandle, AnchorType::leftTop2}},     // over the picture's corner too
      {{143.5, 93.5}, {Layer::imageCorner, AnchorType::leftTop}},  // over the picture
      {{333.5, 233.5}, {Layer::imageCorner, AnchorType::rightBottom}},
      {{535, 385}, {Layer::frameHandle, AnchorType::rightBottom2}},
      {{200, 150}, {Layer::image, std::nullopt}},
      {{450, 300}, {Layer::none, std::nullopt}},  // canvas without picture
      {{20, 20}, {Layer::none, std::nullopt}},
      {{850, 17}, {Layer::helpTip, std::nullopt}},
  };
  for (const auto& [pos, hit] : cases) {
    EXPECT_EQ(editor->hitAt(pos), hit) << pos.x() << ", " << pos.y();
  }
}

TEST_F(CropFrameEditorTest, ShownOverlayTakesThePress) {
  overlay->show();
  press({200, 150});
  moveTo({260, 150});
  moveTo({300, 150});
  release({300, 150});
  EXPECT_EQ(data->imgRect.get(), QRectF(QPointF(110, 60), QPointF(300, 200)));
  EXPECT_EQ(refreshes, 0);

  overlay->hide();
  press({200, 150});
  moveTo({210, 150});
  moveTo({250, 150});
  release({250, 150});
  EXPECT_EQ(data->imgRect.get(), QRectF(QPointF(150, 60), QPointF(340, 200)));
}

// The dragged side follows the pointer between the size limits, measured from the opposite side,
// which never moves; the frame is re-centred and re-zoomed only when the drag ends.
TEST_F(CropFrameEditorTest, FrameHandleDragMovesOneSideWithinTheLimits) {
  const double zoom = data->zoom.get();
  press({133.5, 233.5});
  moveTo({136, 233.5});  // the drag begins here
  moveTo({176, 233.5});
  EXPECT_EQ(*data->cropRect, QRectF(QPointF(140, 50), QPointF(500, 350)));
  EXPECT_EQ(data->dragAnchor, AnchorType::left);
  moveTo({900, 233.5});
  EXPECT_DOUBLE_EQ(data->cropRect->left(), 500 - data->minUISize());
  moveTo({-2000, 233.5});
  EXPECT_DOUBLE_EQ(data->cropRect->left(), 500 - data->maxUISize());
  EXPECT_EQ(data->cropRect->right(), 500);
  EXPECT_EQ(data->zoom.get(), zoom);
  const int during = refreshes;
  moveTo({-2100, 233.5});  // held at the limit: nothing changes, no refresh
  EXPECT_EQ(refreshes, during);

  release({-2100, 233.5});
  EXPECT_EQ(data->cropRect->center(), data->oriCropRect.get().center());
  EXPECT_FALSE(data->dragAnchor.has_value());
  EXPECT_FALSE(data->cropRectBeforeDrag.has_value());
  EXPECT_EQ(refreshes, during + 1);
}

TEST_F(CropFrameEditorTest, CornerBarMovesTwoSides) {
  press({150, 85});  // leftTop1
  moveTo({152, 85});
  moveTo({182, 115});
  EXPECT_EQ(*data->cropRect, QRectF(QPointF(130, 80), QPointF(500, 350)));
  moveTo({182, 116});  // another handle's update would be ignored; this one keeps going
  EXPECT_EQ(data->cropRect->top(), 81);
  // An update for a handle that does not own the drag changes nothing.
  _moveUpdate([] {}, *data, AnchorType::right, QPointF(50, 0));
  EXPECT_EQ(data->cropRect->right(), 500);
  release({182, 116});
}

TEST_F(CropFrameEditorTest, PictureMoveAdvancesTheGuideAndStopsAtTheFrameEdge) {
  guide = 0;
  press({200, 150});
  moveTo({202, 150});
  moveTo({212, 150});
  EXPECT_EQ(guide, 1);
  moveTo({232, 160});
  EXPECT_EQ(guide, 1);
  EXPECT_EQ(data->imgRect.get().topLeft(), QPointF(140, 70));
  moveTo({2000, 2000});
  EXPECT_EQ(data->imgRect.get().center(), QPointF(500, 350));
  const int before = refreshes;
  release({2000, 2000});
  EXPECT_EQ(guide, 2);
  EXPECT_EQ(refreshes, before + 1);
  EXPECT_FALSE(data->imgDragStart.has_value());
  EXPECT_FALSE(data->imgRectBeforeMove.has_value());
}

TEST_F(CropFrameEditorTest, FrameDragAdvancesTheGuideFromItsOwnSteps) {
  guide = 2;
  press({533.5, 233.5});  // right
  moveTo({536, 233.5});
  moveTo({546, 233.5});
  moveTo({556, 233.5});
  EXPECT_EQ(guide, 3);
  release({556, 233.5});
  EXPECT_EQ(guide, 4);
}

// Outward from the dragged dot grows the picture about the opposite corner, inward shrinks it;
// the step depends on how far the pointer moved, so resting changes nothing.
TEST_F(CropFrameEditorTest, CornerDragScalesAboutTheOppositeCorner) {
  const QRectF start = data->imgRect.get();
  press({333.5, 233.5});
  moveTo({336, 236});
  for (int i = 1; i <= 5; ++i) moveTo({336.0 + 10 * i, 236.0 + 10 * i});
  const QRectF grown = data->imgRect.get();
  EXPECT_GT(grown.width(), start.width());
  EXPECT_EQ(grown.topLeft(), start.topLeft());
  EXPECT_NEAR(grown.width() / grown.height(), start.width() / start.height(), 1e-9);
  moveTo({386, 286});  // no travel
  EXPECT_EQ(data->imgRect.get(), grown);

  for (int i = 1; i <= 12; ++i) moveTo({386.0 - 15 * i, 286.0 - 15 * i});
  EXPECT_LT(data->imgRect.get().width(), start.width());
  EXPECT_EQ(data->imgRect.get().topLeft(), start.topLeft());
  release({206, 106});
  EXPECT_FALSE(data->scaleAnchor.has_value());
  EXPECT_GT(refreshes, 0);
}

TEST_F(CropFrameEditorTest, LayoutResetDuringADragEndsIt) {
  press({533.5, 233.5});  // right
  moveTo({536, 233.5});
  moveTo({546, 233.5});
  data->setResetSize();
  moveTo({556, 233.5});
  release({556, 233.5});
  EXPECT_FALSE(data->cropRect.has_value());
  data->initSize(kEditorArea);  // the next layout: the editor works on the new frame
  const QRectF laidOut = data->imgRect.get();
  press({200, 150});
  moveTo({210, 150});
  moveTo({230, 150});
  release({230, 150});
  EXPECT_EQ(data->imgRect.get(), laidOut.translated(20, 0));
}

TEST_F(CropFrameEditorTest, HelpTipOpensTheHelpPage) {
  QUrl opened;
  setUrlLauncher([&opened](const QUrl& url) {
    opened = url;
    return true;
  });
  press({850, 17});
  release({850, 17});
  QTest::qWait(20);
  setUrlLauncher(nullptr);
  EXPECT_EQ(opened, QUrl(CropFrameEditor::helpUrl()));
  EXPECT_TRUE(CropFrameEditor::helpUrl().startsWith(QStringLiteral("https://")));
}

}  // namespace
}  // namespace crop_image
