// The canvas-extension window's lower panel on the offscreen platform, driven through the window with
// real pointer events, over the same stand-ins as the window's bloc.
#include <algorithm>
#include <string_view>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "app/manager/extend_image_manager.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_controller.h"
#include "app/tool_windows/crop_image/crop_image_look.h"
#include "app/tool_windows/crop_image/crop_image_view.h"
#include "app/tool_windows/crop_image/extend_image_panel_view.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/tool_windows/crop_image/crop_image_fixture.h"

namespace crop_image_test {
namespace {

namespace tap = widget_collections::base_button_tap;

class ExtendImagePanelViewTest : public CropImageFixture {
 protected:
  void SetUp() override {
    CropImageFixture::SetUp();
    if (HasFatalFailure()) return;
    // Every tap here is a separate gesture of the designer: the window's tap debounce sees them a
    // second apart, so a tap that changes nothing did so on its own merits.
    tap::setClock([at = QDateTime::currentDateTime()]() mutable { return at = at.addSecs(1); });
    // No user guide over the editor.
    crop_image::CropImageState::addUserGuide(4);
    makeSource(QSize(300, 200));
  }

  void TearDown() override {
    window_.reset();
    tap::setClock({});
    CropImageFixture::TearDown();
  }

  // Tool-window calls go nowhere, as in a window whose main window is gone; the prompt-editor test
  // keeps the fixture's hub instead.
  void withoutHub() {
    services_factory::registerInstance<multi_window::MultiWindowService>(
        std::make_shared<multi_window::ToolWindowClient>(60, dir_.filePath("no-hub"), QString()));
  }

  crop_image::CropImageView* showWindow() {
    startBloc(launchArgs(QSize(300, 200)), fastOptions(), QSizeF());
    auto controller = std::make_shared<multi_window::WindowController>(60, [](const multi_window::WindowOperation&) {});
    window_ = std::make_unique<crop_image::CropImageView>(controller, cropBloc_.get());
    window_->resize(1000, 700);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    return window_.get();
  }

  ExtendImageManager& history() { return ExtendImageManager::instance(); }

  // Records with the window's own placement, so that an insert reaches the plug-in.
  void addRecords(int count) {
    for (int i = 0; i < count; ++i) {
      ImageListItem record{QString::number(2000 + i), state().params, false, *state().psConfig};
      ASSERT_TRUE(base::runToCompletion(history().insertHistory(record)));
    }
    bloc().refresh();
    window_->panel()->refresh();
  }

  template <class W = QWidget>
  W* find(const QString& name) {
    for (W* w : window_->findChildren<W*>(name)) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }

  // The visible tiles of the history strip, left to right.
  QList<QWidget*> tiles() {
    QList<QWidget*> found;
    for (QWidget* w : window_->panel()->historyStrip()->findChildren<QWidget*>()) {
      if (w->isVisible() && (w->objectName() == QLatin1String("cropHistoryTile") ||
                             w->objectName() == QLatin1String("cropHistoryGenerating")))
        found << w;
    }
    std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return found;
  }

  QPoint inWindow(QWidget* w, QPoint at) { return w->mapTo(window_.get(), at); }
  QPoint centreOf(QWidget* w) { return inWindow(w, w->rect().center()); }

  // A left click delivered at the window, so that hit-testing picks the widget that takes it.
  void clickAt(QPoint at) {
    QWindow* window = window_->windowHandle();
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
  }
  // Whether a press at the middle of the widget reaches it: a control just added to a layout is
  // shown before the layout has placed it.
  bool reachable(QWidget* w) {
    if (!w || !w->isVisible()) return false;
    QWidget* hit = window_->childAt(centreOf(w));
    return hit && (hit == w || w->isAncestorOf(hit));
  }
  void click(QWidget* w) {
    ASSERT_TRUE(waitUntil([&] { return reachable(w); }));
    clickAt(centreOf(w));
  }
  bool clickWhenShown(const QString& name) {
    if (!waitUntil([&] { return reachable(find(name)); })) return false;
    clickAt(centreOf(find(name)));
    return true;
  }

  dialogs::CommonCenterDialog* openDialog() {
    for (QWidget* w : QApplication::allWidgets()) {
      if (auto* dialog = qobject_cast<dialogs::CommonCenterDialog*>(w); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  int pushes() const { return int(commandsSeen().count(QStringLiteral("pushImage"))); }

  // A generation from the panel's button that stays running until the WebUI answers, seconds later.
  // `holdMs` is how long the WebUI holds the generation: long enough for every step the test takes
  // while it runs, on a loaded machine too.
  void startSlowGeneration(int holdMs = 4000) {
    webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::Delay, holdMs);
    ASSERT_TRUE(clickWhenShown(QStringLiteral("generateAIButton")));
    ASSERT_TRUE(waitUntil([&] { return panel().isStateGenerating(); }));
  }

  std::unique_ptr<crop_image::CropImageView> window_;
};

// The history tab exists only while there is history: none at first, it comes with the first record
// and goes with the last one, taking the panel back to the settings.
TEST_F(ExtendImagePanelViewTest, TheHistoryTabComesAndGoesWithTheHistory) {
  withoutHub();
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return find("aiWinTab0") && find("cropPromptInput"); }));
  EXPECT_EQ(find("aiWinTab1"), nullptr) << "no history tab over an empty history";
  EXPECT_EQ(find("cropHistoryStrip"), nullptr);

  addRecords(1);
  ASSERT_TRUE(clickWhenShown(QStringLiteral("aiWinTab1")));
  ASSERT_TRUE(waitUntil([&] { return find("cropHistoryStrip") && tiles().size() == 1; }));
  EXPECT_EQ(state().currentState, 1);
  EXPECT_EQ(find("cropPromptInput"), nullptr) << "the history replaces the settings";

  base::runToCompletion(bloc().deleteImg(history().data.list.first()), index_test::kWaitMs);
  EXPECT_TRUE(waitUntil([&] { return find("cropPromptInput") && !find("aiWinTab1"); }));
  EXPECT_EQ(state().currentState, 0);
}

// Hovering a tile shows its delete control and leaving hides it; the control asks first, and only the
// confirmation removes the record.
TEST_F(ExtendImagePanelViewTest, HoverShowsTheDeleteControlAndAConfirmedDeleteRemovesTheRecord) {
  withoutHub();
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return find("cropPromptInput") != nullptr; }));
  addRecords(2);
  ASSERT_TRUE(clickWhenShown(QStringLiteral("aiWinTab1")));
  ASSERT_TRUE(waitUntil([&] { return tiles().size() == 2; }));
  QWidget* first = tiles().at(0);
  const QString firstPid = history().data.list.at(0).pid;
  const auto deleteOf = [](QWidget* tile) {
    QWidget* control = tile->findChild<QWidget*>(QStringLiteral("cropHistoryDelete"));
    return control && control->isVisible() ? control : nullptr;
  };
  EXPECT_EQ(deleteOf(first), nullptr);

  QTest::mouseMove(window_->windowHandle(), centreOf(first));
  ASSERT_TRUE(waitUntil([&] { return deleteOf(tiles().at(0)) != nullptr; }));
  EXPECT_EQ(window_->panel()->bloc()->state()->hoverIndex, 0);
  EXPECT_EQ(deleteOf(tiles().at(1)), nullptr) << "only the hovered tile";

  ASSERT_TRUE(waitUntil([&] { return find("aiWinTab0") != nullptr; }));
  QTest::mouseMove(window_->windowHandle(), centreOf(find("aiWinTab0")));
  ASSERT_TRUE(waitUntil([&] { return deleteOf(tiles().at(0)) == nullptr; }));
  EXPECT_EQ(window_->panel()->bloc()->state()->hoverIndex, -1);

  // Cancelled: the record stays.
  QTest::mouseMove(window_->windowHandle(), centreOf(tiles().at(0)));
  ASSERT_TRUE(waitUntil([&] { return deleteOf(tiles().at(0)) != nullptr; }));
  click(deleteOf(tiles().at(0)));
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  QTest::mouseClick(openDialog()->leftButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
  EXPECT_EQ(history().data.list.size(), 2);

  QTest::mouseMove(window_->windowHandle(), centreOf(tiles().at(0)));
  ASSERT_TRUE(waitUntil([&] { return deleteOf(tiles().at(0)) != nullptr; }));
  click(deleteOf(tiles().at(0)));
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  QTest::mouseClick(openDialog()->rightButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return history().data.list.size() == 1 && tiles().size() == 1; }));
  EXPECT_NE(history().data.list.first().pid, firstPid);
  EXPECT_EQ(window_->panel()->bloc()->state()->hoverIndex, -1);
}

// While a generation runs the strip leads with the placeholder; tapping it shows no record, tapping a
// record shows it, and the insert button follows the shown record, not the generation.
TEST_F(ExtendImagePanelViewTest, DuringAGenerationThePlaceholderLeadsAndInsertFollowsTheShownRecord) {
  withoutHub();
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return find("cropPromptInput") != nullptr; }));
  addRecords(2);
  startSlowGeneration();
  ASSERT_TRUE(clickWhenShown(QStringLiteral("aiWinTab1")));
  ASSERT_TRUE(waitUntil([&] { return tiles().size() == 3; })) << tiles().size();
  EXPECT_EQ(tiles().at(0)->objectName(), QStringLiteral("cropHistoryGenerating"));
  EXPECT_EQ(tiles().at(1)->objectName(), QStringLiteral("cropHistoryTile"));

  click(tiles().at(2));
  ASSERT_TRUE(waitUntil([&] { return state().currentChooseItem.has_value(); }));
  EXPECT_EQ(state().currentChooseItem->pid, history().data.list.at(1).pid) << "position 2 is record 1";
  click(tiles().at(0));
  ASSERT_TRUE(waitUntil([&] { return !state().currentChooseItem.has_value(); }));

  // No record shown: the tap sends nothing. The next insert of a shown record is then the only one.
  const int before = pushes();
  ASSERT_TRUE(clickWhenShown(QStringLiteral("insertBtn")));
  click(tiles().at(1));
  ASSERT_TRUE(waitUntil([&] { return state().currentChooseItem.has_value(); }));
  ASSERT_TRUE(clickWhenShown(QStringLiteral("insertBtn")));
  ASSERT_TRUE(waitUntil([&] { return pushes() > before; }));
  EXPECT_EQ(pushes(), before + 1);
  EXPECT_TRUE(panel().isStateGenerating()) << "all of it happened during the generation";
}

// A generation starting and ending only adds and takes away its placeholder, and its result only adds
// its own tile: the earlier records' tiles are the same widgets throughout, so a long strip is not built
// again (nor its pictures fetched again) while the window redraws the generation.
TEST_F(ExtendImagePanelViewTest, AGenerationKeepsTheTilesOfTheEarlierRecords) {
  withoutHub();
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return find("cropPromptInput") != nullptr; }));
  addRecords(3);
  ASSERT_TRUE(clickWhenShown(QStringLiteral("aiWinTab1")));
  ASSERT_TRUE(waitUntil([&] { return tiles().size() == 3; }));
  QList<QPointer<QWidget>> earlier;
  for (QWidget* tile : tiles()) earlier << tile;
  const auto expectKept = [&](int firstAt, const char* when) {
    for (int i = 0; i < earlier.size(); ++i) {
      ASSERT_TRUE(earlier[i]) << "tile " << i << " was made again " << when;
      EXPECT_EQ(tiles().at(firstAt + i), earlier[i].data()) << "tile " << i << " " << when;
    }
  };

  webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::Delay, 1500);
  bloc().onDoTaskAgain(false);
  ASSERT_TRUE(waitUntil([&] { return tiles().size() == 4; })) << tiles().size();
  EXPECT_EQ(tiles().at(0)->objectName(), QStringLiteral("cropHistoryGenerating"));
  expectKept(1, "at the start");

  // The result comes first in the history, in place of the placeholder.
  ASSERT_TRUE(waitUntil([&] {
    return !panel().isStateGenerating() && history().data.list.size() == 4 && tiles().size() == 4 &&
           tiles().at(0)->objectName() == QLatin1String("cropHistoryTile");
  })) << tiles().size();
  expectKept(1, "at the end");
}

// The strip as a designer meets it after generations: every record's tile takes a tap through the window
// (hit-testing, not a direct call, decides who gets the press) and the arrows reach both ends, with the
// strip grown by 1, 2 and 3 results and shrunk by a delete. A tile added while the strip is shown is
// measured with the strip, not left outside it or on top of its neighbour.
class StripAfterGenerations : public ExtendImagePanelViewTest, public ::testing::WithParamInterface<int> {
 protected:
  QScrollBar* bar() { return window_->panel()->historyStrip()->horizontalScrollBar(); }

  // One arrow tap through the window, waited until the strip stands where the arrow sends it.
  bool arrow(bool left) {
    QWidget* control = find(left ? "arrowLeft" : "arrowRight");
    if (!reachable(control)) return false;
    const int step = widgets::sdPx(crop_image::look::arrowStep);
    const int expected = std::clamp(bar()->value() + (left ? -step : step), bar()->minimum(), bar()->maximum());
    clickAt(centreOf(control));
    return waitUntil([&] { return bar()->value() == expected; });
  }
  bool insideStrip(QWidget* tile) {
    QWidget* viewport = window_->panel()->historyStrip()->viewport();
    const QRect inViewport(tile->mapTo(viewport, QPoint(0, 0)), tile->size());
    return viewport->rect().contains(inViewport);
  }

  // Each tile, left to right, is brought into the strip by the right arrow alone and tapped; the tap
  // must land on that tile and show its record.
  void expectEveryTileTakesATap(const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(waitUntil([&] { return !panel().isStateGenerating() && tiles().size() == history().data.list.size(); }))
        << tiles().size() << " tiles for " << history().data.list.size() << " records";
    for (int guard = 0; bar()->value() > bar()->minimum() && guard < 50; ++guard) ASSERT_TRUE(arrow(true));
    ASSERT_EQ(bar()->value(), bar()->minimum()) << "the left arrow reaches the first tile";
    const QList<ImageListItem> records = history().data.list;
    QList<QPointer<QWidget>> shown;
    for (QWidget* tile : tiles()) shown << tile;
    for (int i = 0; i < records.size(); ++i) {
      ASSERT_TRUE(shown[i]);
      for (int guard = 0; !insideStrip(shown[i]) && bar()->value() < bar()->maximum() && guard < 50; ++guard)
        ASSERT_TRUE(arrow(false));
      EXPECT_TRUE(insideStrip(shown[i])) << "tile " << i << " of " << records.size() << " lies beyond the strip's end";
      QWidget* hit = window_->childAt(centreOf(shown[i]));
      EXPECT_TRUE(hit && (hit == shown[i] || shown[i]->isAncestorOf(hit)))
          << "a press on tile " << i << " lands on " << (hit ? hit->metaObject()->className() : "nothing") << " "
          << (hit ? hit->objectName().toStdString() : std::string());
      state().currentChooseItem.reset();
      clickAt(centreOf(shown[i]));
      EXPECT_TRUE(waitUntil([&] {
        return state().currentChooseItem && state().currentChooseItem->pid == records[i].pid;
      })) << "tile "
          << i << " of " << records.size() << " did not take its tap";
    }
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "the right arrow reached the last tile";
  }
};

TEST_P(StripAfterGenerations, EveryTileTakesATapAndTheArrowsReachBothEnds) {
  withoutHub();
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return find("cropPromptInput") != nullptr; }));
  const int earlier = GetParam();
  if (earlier > 0) addRecords(earlier);
  for (int generation = 1; generation <= 3; ++generation) {
    ASSERT_TRUE(generateAndWait());
    ASSERT_EQ(history().data.list.size(), earlier + generation);
    ASSERT_NO_FATAL_FAILURE(expectEveryTileTakesATap("after " + std::to_string(generation) + " generation(s)"));
  }
  base::runToCompletion(bloc().deleteImg(history().data.list.at(1)), index_test::kWaitMs);
  window_->panel()->refresh();
  ASSERT_NO_FATAL_FAILURE(expectEveryTileTakesATap("after a delete"));
}

// From an empty history (the first result makes the history tab), and from a history that already
// fills more than the strip shows, so that the arrows have somewhere to go.
INSTANTIATE_TEST_SUITE_P(Histories, StripAfterGenerations, ::testing::Values(0, 6),
                         [](const auto& info) { return "Earlier" + std::to_string(info.param); });

// Progress ticks redraw the window several times a second; one that lands between the press on a
// control that offers to cancel the running generation (the panel's button, the loading card's link)
// and its release must not lose the tap.
TEST_F(ExtendImagePanelViewTest, CancelTapsSurviveAProgressTickBetweenPressAndRelease) {
  withoutHub();
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return find("cropPromptInput") != nullptr; }));
  // Two taps and their dialogs must all fall inside the one generation.
  startSlowGeneration(120000);
  QWindow* window = window_->windowHandle();
  for (const char* name : {"generateAIButton", "aiLoadingCancel"}) {
    SCOPED_TRACE(name);
    // Past the upload, and drawn so: from here on only the progress moves. (The panel's state says
    // "generating" a moment before the window draws it; until then the button still offers the upload's
    // face, and a tap on that one rightly ends with it.)
    ASSERT_TRUE(waitUntil([&] {
      QWidget* control = find(name);
      const bool drawnAsProgress =
          name != std::string_view("generateAIButton") ||
          (control && control->findChild<QWidget*>(QStringLiteral("aiProgressFace")) != nullptr);
      return panel().genState == EnumAIState::Generating && reachable(control) && drawnAsProgress;
    }));
    ASSERT_EQ(openDialog(), nullptr);
    const QPoint at = centreOf(find(name));
    QTest::mouseMove(window, at);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    // The window draws every state its bloc puts out: the tick's, or a poll's if that comes first.
    const auto pressedOver = bloc().state();
    panel().genProgress = 0.4;
    bloc().refresh();
    ASSERT_TRUE(waitUntil([&] { return bloc().state() != pressedOver; }));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; })) << "the tap was lost to the redraw";
    // "Think again": the generation goes on.
    QTest::mouseClick(openDialog()->leftButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
    EXPECT_TRUE(panel().isStateGenerating());
  }
}

// When idle, the insert button acts exactly while a record is shown.
TEST_F(ExtendImagePanelViewTest, InsertActsOnlyWhileARecordIsShown) {
  withoutHub();
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return find("cropPromptInput") != nullptr; }));
  addRecords(1);
  ASSERT_TRUE(clickWhenShown(QStringLiteral("aiWinTab1")));
  ASSERT_TRUE(waitUntil([&] { return tiles().size() == 1; }));
  ASSERT_FALSE(state().currentChooseItem.has_value());
  const int before = pushes();
  ASSERT_TRUE(clickWhenShown(QStringLiteral("insertBtn")));
  click(tiles().at(0));
  ASSERT_TRUE(waitUntil([&] { return state().currentChooseItem.has_value(); }));
  ASSERT_TRUE(clickWhenShown(QStringLiteral("insertBtn")));
  ASSERT_TRUE(waitUntil([&] { return pushes() > before; }));
  EXPECT_EQ(pushes(), before + 1) << "the tap with no record shown sent nothing";
}

// The clear button empties the box and the stored prompt when idle; during a generation it changes
// nothing, and the box cannot be typed into.
TEST_F(ExtendImagePanelViewTest, ClearEmptiesThePromptOnlyWhenNoGenerationRuns) {
  withoutHub();
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return find("cropPromptInput") != nullptr; }));
  auto* input = find<QPlainTextEdit>("cropPromptInput");
  ASSERT_TRUE(input);
  EXPECT_EQ(find("cropPromptClear"), nullptr) << "nothing to clear";
  QTest::keyClicks(input, QStringLiteral("sky"));
  ASSERT_TRUE(waitUntil([&] { return history().prompt == QStringLiteral("sky"); }));
  ASSERT_TRUE(clickWhenShown(QStringLiteral("cropPromptClear")));
  EXPECT_TRUE(waitUntil([&] { return input->toPlainText().isEmpty() && find("cropPromptClear") == nullptr; }));
  EXPECT_EQ(history().prompt, QString());

  QTest::keyClicks(input, QStringLiteral("sea"));
  ASSERT_TRUE(waitUntil([&] { return history().prompt == QStringLiteral("sea"); }));
  startSlowGeneration();
  ASSERT_TRUE(waitUntil([&] { return input->isReadOnly(); }));
  ASSERT_TRUE(clickWhenShown(QStringLiteral("cropPromptClear")));
  QCoreApplication::processEvents();
  EXPECT_EQ(input->toPlainText(), QStringLiteral("sea"));
  EXPECT_EQ(history().prompt, QStringLiteral("sea"));
  EXPECT_TRUE(find("cropPromptClear")) << "the text is still there to clear later";
  EXPECT_TRUE(panel().isStateGenerating());
}

// The prompt-word editor opened from the panel gets the panel's words, "isNegative" false even from
// the negative tab, and "openFrom" 2 so that it answers this window.
TEST_F(ExtendImagePanelViewTest, ThePromptEditorOpensFromThePanelWithItsOwnArguments) {
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return find("cropPromptInput") != nullptr; }));
  index_test::WindowCallRecorder calls;
  auto* input = find<QPlainTextEdit>("cropPromptInput");
  // QTest types ASCII only; the full-width comma comes as an input method would put it.
  QTest::keyClicks(input, QStringLiteral("sky"));
  input->insertPlainText(QStringLiteral("，sea"));
  ASSERT_TRUE(waitUntil([&] { return history().prompt == QStringLiteral("sky,sea"); }))
      << history().prompt.toStdString();
  ASSERT_TRUE(clickWhenShown(QStringLiteral("cropPromptNegative")));
  ASSERT_TRUE(waitUntil([&] { return window_->panel()->bloc()->state()->showNegative; }));
  QTest::keyClicks(find<QPlainTextEdit>("cropPromptInput"), QStringLiteral("blur"));
  ASSERT_TRUE(waitUntil([&] { return history().negativePrompt == QStringLiteral("blur"); }));

  ASSERT_TRUE(clickWhenShown(QStringLiteral("cropPromptEditor")));
  const auto started = calls.waitFor(QStringLiteral("fake_started"));
  ASSERT_TRUE(started);
  EXPECT_EQ(started->fromWindowId, 50);
  const Json args = index_test::startArgumentsOf(*started);
  EXPECT_EQ(args.value("isNegative", Json()), false);
  EXPECT_EQ(args.value("openFrom", Json()), 2);
  ASSERT_EQ(args.value("promptArr", Json()).size(), 2u) << args.dump();
  EXPECT_EQ(args["promptArr"][0]["key"], "sky");
  EXPECT_EQ(args["promptArr"][1]["key"], "sea");
  ASSERT_EQ(args.value("negativePromptArr", Json()).size(), 1u) << args.dump();
  EXPECT_EQ(args["negativePromptArr"][0]["key"], "blur");
}

}  // namespace
}  // namespace crop_image_test
