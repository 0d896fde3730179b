// The canvas-extension window's screen on the offscreen platform, over the same stand-ins as its bloc.
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "app/manager/extend_image_manager.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/tool_windows/crop_image/editor/crop_frame_editor.h"
#include "app/tool_windows/crop_image/extend_image_panel_view.h"
#include "app/widgets/common/units.h"
#include "foundation/base/async.h"

#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_controller.h"
#include "app/tool_windows/crop_image/crop_image_view.h"
#include "app/tool_windows/crop_image/edit_data_access.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/tool_windows/crop_image/crop_image_fixture.h"

namespace crop_image_test {
namespace {

class CropImageViewTest : public CropImageFixture {
 protected:
  void SetUp() override {
    CropImageFixture::SetUp();
    if (HasFatalFailure()) return;
    services_factory::registerInstance<multi_window::MultiWindowService>(
        std::make_shared<multi_window::ToolWindowClient>(60, dir_.filePath("no-hub"), QString()));
    makeSource(QSize(300, 200));
  }

  // The window as its page builds it, shown at the size of a tool window.
  crop_image::CropImageView* showWindow(const Json& args) {
    startBloc(args, fastOptions(), QSizeF());
    auto controller = std::make_shared<multi_window::WindowController>(60, [](const multi_window::WindowOperation&) {});
    window_ = std::make_unique<crop_image::CropImageView>(controller, cropBloc_.get());
    window_->resize(1000, 700);
    window_->show();
    return window_.get();
  }

  void TearDown() override {
    window_.reset();
    CropImageFixture::TearDown();
  }

  template <class W = QWidget>
  W* find(const QString& name) {
    for (W* w : window_->findChildren<W*>(name)) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }

  // "x,y,w,h" as the editor publishes its frame and picture, in the editor's coordinates.
  QRectF editorRect(const char* property) {
    const QStringList parts = find("cropFrameEditor")->property(property).toString().split(',');
    if (parts.size() != 4) return {};
    return QRectF(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble());
  }

  // A left-button drag delivered at the window, so that hit-testing picks the widget that takes it.
  void dragInWindow(QPointF fromInEditor, QPointF by) {
    QWindow* window = window_->windowHandle();
    const QPoint from = find("cropFrameEditor")->mapTo(window_.get(), fromInEditor.toPoint());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(window, from + (by * i / 4).toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + by.toPoint());
  }

  // The widget a press at that point of the editor would reach.
  QWidget* hitAt(QPointF inEditor) {
    return window_->childAt(find("cropFrameEditor")->mapTo(window_.get(), inEditor.toPoint()));
  }

  std::unique_ptr<crop_image::CropImageView> window_;
};

// The guide darkens all but what it asks the designer to drag: the picture, then the frame. Presses
// there reach the editor, and the drags move the guide on; presses on the dark bands stay the guide's.
TEST_F(CropImageViewTest, TheGuidesDragsReachTheEditorThroughItsUncoveredPart) {
  showWindow(launchArgs(QSize(300, 200)));
  ASSERT_TRUE(waitUntil([&] { return find("cropFrameEditor") && find("cropGuide"); }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QWidget* guide = find("cropGuide");
  QWidget* editor = find("cropFrameEditor");
  EXPECT_EQ(guide->property("step").toInt(), 0);

  const QRectF picture = editorRect("pictureRect");
  ASSERT_FALSE(picture.isEmpty());
  EXPECT_EQ(hitAt(picture.center()), editor) << "the picture is uncovered";
  EXPECT_EQ(hitAt(QPointF(picture.center().x(), picture.top() - 8)), guide) << "the band above it is not";
  dragInWindow(picture.center(), QPointF(picture.width() / 5, picture.height() / 5));
  ASSERT_TRUE(waitUntil([&] { return find("cropGuide") && find("cropGuide")->property("step").toInt() == 2; }))
      << state().userGuide();
  EXPECT_NE(editorRect("pictureRect"), picture) << "the picture moved";

  const QRectF frame = editorRect("frameRect");
  const QPointF handle(frame.right(), frame.center().y());
  EXPECT_EQ(hitAt(handle), editor) << "the frame's handle is uncovered";
  dragInWindow(handle, QPointF(40, 0));
  EXPECT_TRUE(waitUntil([&] { return find("cropGuide") == nullptr && state().userGuide() == 4; }))
      << state().userGuide();
}

// The loading card shows the canvas capture at the frame's size on screen, whatever the UI scale.
TEST_F(CropImageViewTest, TheLoadingCardShowsTheCaptureAtTheFramesSize) {
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.5);
  webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::Delay, 3000);
  crop_image::CropImageState::addUserGuide(4);
  showWindow(launchArgs(QSize(300, 200)));
  ASSERT_TRUE(waitUntil([&] { return find("cropFrameEditor") && find("generateAIButton"); }));
  const QSizeF frame = state().editData->cropRect->size();
  QWidget* button = find("generateAIButton");
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  QWidget* picture = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    QWidget* host = window_->findChild<QWidget*>(QStringLiteral("cropLoadingHost"));
    picture = host ? host->findChild<QWidget*>(QStringLiteral("renderImage")) : nullptr;
    return picture && picture->isVisible() && picture->width() > 0;
  })) << logLines().join("\n").toStdString();
  EXPECT_NEAR(picture->width(), frame.width(), 1.5);
  EXPECT_NEAR(picture->height(), frame.height(), 1.5);
}

// The history strip's arrows step from where the strip is and stop at its ends, so a press the other
// way after an end always moves it.
TEST_F(CropImageViewTest, TheStripsArrowsStopAtItsEnds) {
  ExtendImageManager& history = ExtendImageManager::instance();
  for (int i = 0; i < 30; ++i) {
    ImageListItem record;
    record.pid = QString::number(1000 + i);
    ASSERT_TRUE(base::runToCompletion(history.insertHistory(record)));
  }
  showWindow(launchArgs(QSize(300, 200)));
  ASSERT_TRUE(waitUntil([&] { return find("aiWinTab1") != nullptr; }));
  QWidget* tab = find("aiWinTab1");
  QTest::mouseClick(tab, Qt::LeftButton, Qt::NoModifier, tab->rect().center());
  crop_image::ExtendImagePanelView* panel = window_->panel();
  QScrollBar* bar = panel->historyStrip()->horizontalScrollBar();
  ASSERT_TRUE(waitUntil([&] { return find("arrowRight") && bar->maximum() > 0; }));
  // The arrows' own taps pass the window's tap debounce; each step here is the arrow's action.
  const auto settlesAt = [&](int value) { return waitUntil([&] { return bar->value() == value; }); };
  const int step = widgets::sdPx(500);
  for (int pressed = 0; bar->value() < bar->maximum() && pressed < 100; ++pressed) {
    const int expected = std::min(bar->value() + step, bar->maximum());
    panel->arrowFunc(false);
    ASSERT_TRUE(settlesAt(expected)) << bar->value() << " for " << expected;
  }
  panel->arrowFunc(false);
  EXPECT_EQ(panel->historyOffset(), bar->maximum()) << "a press at the end aims at the end";
  panel->arrowFunc(true);
  EXPECT_TRUE(settlesAt(std::max(0, bar->maximum() - step))) << "the next press the other way moves it";
  bar->setValue(0);
  panel->arrowFunc(true);
  EXPECT_EQ(panel->historyOffset(), 0);
  panel->arrowFunc(false);
  EXPECT_TRUE(settlesAt(std::min(step, bar->maximum()))) << bar->value();
}

// A shown result is a large picture: the window decodes it at the size its box draws it (not the file's
// 2048 px), and a tapped record shows its own picture, not the one shown before.
TEST_F(CropImageViewTest, AShownResultIsDecodedAtItsBoxsSize) {
  ExtendImageManager& history = ExtendImageManager::instance();
  const QList<QColor> colours{Qt::green, Qt::magenta};
  for (int i = 0; i < colours.size(); ++i) {
    ImageListItem record;
    record.pid = QString::number(1000 + i);
    record.params.output_folder = dir_.filePath(record.pid) + "/";
    record.params.ai_file_name = QStringLiteral("ai.png");
    record.psConfig.size_ai = {2048, 2048};
    ASSERT_TRUE(QDir().mkpath(record.params.output_folder));
    QImage picture(2048, 2048, QImage::Format_RGB32);
    picture.fill(colours[i]);
    ASSERT_TRUE(picture.save(record.aiImg(), "PNG"));
    ASSERT_TRUE(base::runToCompletion(history.insertHistory(record)));
  }
  showWindow(launchArgs(QSize(300, 200)));
  ASSERT_TRUE(waitUntil([&] { return find("aiWinTab1") != nullptr; }));
  QWidget* tab = find("aiWinTab1");
  QTest::mouseClick(tab, Qt::LeftButton, Qt::NoModifier, tab->rect().center());
  // Newest first: the strip shows magenta, then green.
  for (const int shown : {1, 0}) {
    SCOPED_TRACE(shown);
    const QString pid = QString::number(1000 + shown);
    ASSERT_TRUE(waitUntil([&] { return window_->findChildren<QWidget*>("cropHistoryTile").size() == 2; }));
    state().currentChooseItem = history.data.list.at(1 - shown);
    ASSERT_EQ(state().currentChooseItem->pid, pid);
    bloc().refresh();
    ASSERT_TRUE(waitUntil([&] { return find("cropResultLayer") != nullptr; }));
    QWidget* result = find("cropResult");
    QWidget* box = find("cropResultLayer");
    ASSERT_TRUE(waitUntil([&] {
      const QImage shot = window_->grab().toImage();
      const QPoint centre = box->mapTo(window_.get(), box->rect().center()) * shot.devicePixelRatio();
      return QColor(shot.pixel(centre)) == colours[shown];
    })) << "the record's own picture is drawn";
    const QSize decoded = result->property("pictureSize").toSize();
    const QSizeF drawn = QSizeF(box->size()) * result->devicePixelRatioF();
    EXPECT_TRUE(decoded.isValid());
    EXPECT_LE(decoded.width(), drawn.width() + 2) << "not the file's 2048 px";
    EXPECT_LE(decoded.height(), drawn.height() + 2);
  }
}

TEST_F(CropImageViewTest, TheGenerateButtonRunsAGenerationToItsShownResult) {
  showWindow(launchArgs(QSize(300, 200)));
  ASSERT_TRUE(waitUntil([&] { return find("cropFrameEditor") && crop_image::hasFrame(*state().editData); }));
  ASSERT_TRUE(waitUntil([&] { return find("generateAIButton") != nullptr; }));
  clearLog();
  QWidget* button = find("generateAIButton");
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  ASSERT_TRUE(waitUntil([&] { return find("cropResult") != nullptr; })) << logLines().join("\n").toStdString();
  EXPECT_EQ(generations().size(), 1u);
  // The strip takes the new record when the history answers, which may be a step after the result shows.
  EXPECT_TRUE(waitUntil([&] { return find("cropHistoryTile") != nullptr; }));
  EXPECT_TRUE(find("cropGenerateAgain")) << "the latest result can be generated again";
}

TEST_F(CropImageViewTest, WithoutAUsableSelectionThereIsNoEditor) {
  Json args = launchArgs(QSize(300, 200));
  args["psConfig"].erase("size_ai");
  showWindow(args);
  ASSERT_TRUE(waitUntil([&] { return find("generateAIButton") != nullptr; }));
  // The editor is made by the first drawing of the started window once its area is on screen; one more
  // drawing asked for after that is the moment it would have come.
  ASSERT_TRUE(waitUntil([&] {
    QWidget* area = find("cropEditorArea");
    return area && !area->size().isEmpty() && state().viewStat == bramble::ViewStat::INITED;
  }));
  int drawings = 0;
  QObject counting;
  QObject::connect(cropBloc_.get(), &bramble::BlocBase::stateChanged, &counting, [&drawings] { ++drawings; });
  cropBloc_->refresh();
  ASSERT_TRUE(waitUntil([&] { return drawings > 0; }));
  EXPECT_EQ(find("cropFrameEditor"), nullptr);
  EXPECT_EQ(find("cropGuide"), nullptr);
}

}  // namespace
}  // namespace crop_image_test
