// The canvas-extension window's screen on the offscreen platform, over the same stand-ins as its bloc.
#include <QTest>

#include "app/multi_window/crop_image/crop_image_view.h"
#include "app/multi_window/crop_image/edit_data_access.h"
#include "app/multi_window/hub/multi_window_service.h"
#include "app/multi_window/hub/tool_window_client.h"
#include "app/multi_window/hub/window_controller.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/crop_image/crop_image_fixture.h"

namespace crop_image_test {
namespace {

class CropImageViewTest : public CropImageFixture {
 protected:
  void SetUp() override {
    CropImageFixture::SetUp();
    // Stops if the base fixture failed fatally, so no service or source is set up on a broken
    // fixture.
    if (HasFatalFailure()) return;
    // Registers, before any window is built, a tool-window client pointed at a path named no-hub
    // inside the test folder.
    services_factory::registerInstance<multi_window::MultiWindowService>(
        std::make_shared<multi_window::ToolWindowClient>(60, dir_.filePath("no-hub"), QString()));
    makeSource(QSize(300, 200));
  }

  // The window as its page builds it, shown at the size of a tool window.
  crop_image::CropImageView* showWindow(const Json& args) {
    startBloc(args, fastOptions(), QSizeF());
    // The controller's operation callback ignores every operation the window sends.
    auto controller = std::make_shared<multi_window::WindowController>(60, [](const multi_window::WindowOperation&) {});
    window_ = std::make_unique<crop_image::CropImageView>(controller, cropBloc_.get());
    window_->resize(1000, 700);
    window_->show();
    return window_.get();
  }

  void TearDown() override {
    // The window holds a raw pointer to the bloc, so it is destroyed before the base fixture's own
    // TearDown runs.
    window_.reset();
    CropImageFixture::TearDown();
  }

  template <class W = QWidget>
  W* find(const QString& name) {
    // Hidden children with the same object name are skipped; the first visible one is returned, or
    // null if there is none.
    for (W* w : window_->findChildren<W*>(name)) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }

  std::unique_ptr<crop_image::CropImageView> window_;
};

TEST_F(CropImageViewTest, TheGenerateButtonRunsAGenerationToItsShownResult) {
  showWindow(launchArgs(QSize(300, 200)));
  ASSERT_TRUE(waitUntil([&] { return find("cropFrameEditor") && crop_image::hasFrame(*state().editData); }));
  ASSERT_TRUE(waitUntil([&] { return find("generateAIButton") != nullptr; }));
  // Clearing the log first means the failure message shows only lines written after the click.
  clearLog();
  QWidget* button = find("generateAIButton");
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  ASSERT_TRUE(waitUntil([&] { return find("cropResult") != nullptr; })) << logLines().join("\n").toStdString();
  EXPECT_EQ(generations().size(), 1u);
  EXPECT_TRUE(find("cropHistoryTile"));
  EXPECT_TRUE(find("cropGenerateAgain")) << "the latest result can be generated again";
}

TEST_F(CropImageViewTest, WithoutAUsableSelectionThereIsNoEditor) {
  Json args = launchArgs(QSize(300, 200));
  // Without size_ai the launch arguments lack their second size, so the window must show no frame
  // editor and no guide.
  args["psConfig"].erase("size_ai");
  showWindow(args);
  ASSERT_TRUE(waitUntil([&] { return find("generateAIButton") != nullptr; }));
  // Gives the window time to build anything it would, so the absence checks below do not pass
  // merely by running early.
  QTest::qWait(100);
  EXPECT_EQ(find("cropFrameEditor"), nullptr);
  EXPECT_EQ(find("cropGuide"), nullptr);
}

}  // namespace
}  // namespace crop_image_test
