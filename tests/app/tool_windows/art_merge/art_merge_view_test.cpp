// The style-fusion window's page on the offscreen platform: the bloc and view on the frame, over the
// same real peers as the bloc's tests. The generation states are set on the window's panel as the
// base flow sets them, so each screen can be looked at without waiting for a generation.
#include <QApplication>
#include <QDateTime>
#include <QEnterEvent>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/manager/art_style_manager.h"
#include "app/multi_window/multi_window_service.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/tool_windows/art_merge/art_merge_view.h"
#include "app/tool_windows/art_merge/style_panel/more_style_panel.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/tool_windows/art_merge/art_merge_fixture.h"

namespace art_merge_test {
namespace {

using art_merge::ArtMergePage;
using art_merge::ArtMergeView;
using art_merge::FilePicture;
namespace tap = widget_collections::base_button_tap;

// A display the scaler answers `scale` for: the design screen's width and height times it.
class DisplayOfScale : public plateform_adapter::ScreenInfo {
 public:
  explicit DisplayOfScale(double scale) : scale_(scale) {}
  std::optional<QSizeF> primaryDisplaySize() const override {
    return QSizeF(BuildConfig::get().designScreenWidth * scale_, BuildConfig::get().designScreenHeight * scale_);
  }
  double devicePixelRatio() const override { return 1.0; }

 private:
  double scale_;
};

// The current window's screen scale, as start-up sets it on such a display.
void useScreenScale(double scale) {
  auto& screen = plateform_adapter::ScreenAdapter2::instance();
  screen.setScreenInfo(std::make_shared<DisplayOfScale>(scale));
  base::runToCompletion(screen.initialize(QSizeF(1271, 900)));
  ASSERT_DOUBLE_EQ(screen.screenScale(), scale);
}

class ArtMergeViewTest : public ArtMergeFixture {
 protected:
  ArtMergePage* openPage(const Json& arguments) {
    page_ = new ArtMergePage(client_->windowController(40), {QStringLiteral("ART_MERGE"), arguments});
    auto* layout = new QVBoxLayout(root_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    EXPECT_TRUE(waitUntil([&] { return page_->bloc()->state()->viewStat == bramble::ViewStat::INITED; }));
    settle();
    return page_;
  }
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  art_merge::ArtMergeState& state() { return page_->bloc()->artState(); }
  // Redraws after a change made in place, as every part of the window does.
  void redraw() {
    page_->bloc()->refresh();
    settle();
  }
  template <class W = QWidget>
  W* find(const char* name) const {
    return page_->findChild<W*>(QString::fromLatin1(name));
  }
  bool shown(const char* name) const {
    QWidget* w = find(name);
    return w && w->isVisibleTo(root_.get());
  }
  static void enter(QWidget* w) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &event);
  }
  static void leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
  }
  // A finished generation as the base flow leaves it, its result picture of `side` px.
  void showResult(int side = 64) {
    writePicture("ai.png", Qt::cyan, {side, side});
    ImageListItem item;
    item.pid = state().params.pid;
    item.params = state().params;
    state().result = item;
    panel().setGenState(EnumAIState::PushImage);
    redraw();
  }

  ArtMergePage* page_ = nullptr;
};

class ArtMergeOnMacTest : public ArtMergeViewTest {
 protected:
  OsKind platformOs() const override { return OsKind::mac; }
};

TEST_F(ArtMergeOnMacTest, WhereThePlatformDragResizesThePointerOverThePageIsTheAliasArrow) {
  openPage(launchArguments());
  ArtMergeView* view = page_->view();
  ASSERT_TRUE(waitUntil([&] { return view->resizeFrame() != nullptr; }));
  EXPECT_EQ(view->pageWrapper()->cursor().shape(), Qt::DragLinkCursor);
}

TEST_F(ArtMergeViewTest, GainingTheFocusTellsTheMainWindowNothing) {
  openPage(launchArguments());
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(page_->window(), &activate);
  settle();
  // A marker call follows everything the window sent before it on the same connection.
  multi_window::multiWindowService().invokeMethod(0, QStringLiteral("test_marker"));
  multi_window::FrameReader reader;
  QStringList methods;
  ASSERT_TRUE(waitUntil([&] {
    reader.append(hubSide_->readAll());
    Json frame;
    QString error;
    while (reader.next(frame, error) == multi_window::FrameReader::Status::frame) {
      if (frame.value("type", "") == "call") methods << QString::fromStdString(frame.value("method", ""));
    }
    return methods.contains(QStringLiteral("test_marker"));
  }));
  EXPECT_TRUE(methods.contains(QStringLiteral("disable_main_control"))) << methods.join(", ").toStdString();
  EXPECT_FALSE(methods.contains(QStringLiteral("multi_window_onfocus"))) << methods.join(", ").toStdString();
}

TEST_F(ArtMergeViewTest, AFreshWindowShowsTheSourceAnEmptyStyleAndThePlaceholder) {
  openPage(launchArguments());
  EXPECT_EQ(page_->view()->titleBar()->title->text(), l10n::I18N::text(l10n::LangKey::art_merge));
  auto* source = find<FilePicture>("artMergeSourcePicture");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->path(), exportDir_ + "ori.png");
  EXPECT_TRUE(waitUntil([&] { return source->isLoaded(); }));
  EXPECT_TRUE(shown("artMergePlaceholder"));
  EXPECT_FALSE(shown("artMergeDownload"));
  EXPECT_FALSE(shown("artMergeChooseLayer"));
  EXPECT_TRUE(page_->findChild<art_merge::MoreStylePanel*>());
  EXPECT_EQ(find("artMergeStylePanel")->height(), qRound(sd(150)));
}

TEST_F(ArtMergeViewTest, WithoutASourceThePosterIsShown) {
  Json arguments = launchArguments();
  arguments["img"] = "";
  openPage(arguments);
  QWidget* source = find("artMergeSourcePicture");
  ASSERT_TRUE(source);
  EXPECT_FALSE(qobject_cast<FilePicture*>(source));
}

TEST_F(ArtMergeViewTest, TheChooseLayerStaysUntilThePointerLeavesIt) {
  openPage(launchArguments());
  // An empty style still offers the layer, so the sheet can be opened from it.
  enter(find("artMergeStyleArea"));
  ASSERT_TRUE(waitUntil([&] { return shown("artMergeChooseLayer"); }));
  // Leaving the area without touching the layer leaves it on.
  leave(find("artMergeStyleArea"));
  settle();
  EXPECT_TRUE(shown("artMergeChooseLayer"));
  leave(find("artMergeChooseLayer"));
  ASSERT_TRUE(waitUntil([&] { return !shown("artMergeChooseLayer"); }));

  bool asked = false;
  auto subscription =
      event_wrapper::registerGlobalEvent<MoreStyleDialog>([&](const MoreStyleDialog&) { asked = true; });
  enter(find("artMergeStyleArea"));
  ASSERT_TRUE(waitUntil([&] { return shown("artMergeChooseLayer"); }));
  QTest::mouseClick(find("artMergeChooseStyle"), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return asked; }));
  subscription.cancel();
}

TEST_F(ArtMergeViewTest, TheResultPaneFollowsTheGenerationState) {
  openPage(launchArguments());
  struct Case {
    EnumAIState genState;
    const char* shownName;  // null: the pane is empty
  };
  const std::vector<Case> cases = {{EnumAIState::Normal, "artMergePlaceholder"},
                                   {EnumAIState::Uploading, "aiLoadingUI"},
                                   {EnumAIState::Generating, "aiLoadingUI"},
                                   {EnumAIState::Sorting, "aiLoadingUI"},
                                   {EnumAIState::GetImage, nullptr},
                                   {EnumAIState::PushImage, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.genState));
    panel().setGenState(c.genState);
    redraw();
    for (const char* name : {"artMergePlaceholder", "aiLoadingUI", "artMergeResult"}) {
      EXPECT_EQ(shown(name), c.shownName && QByteArray(name) == c.shownName) << name;
    }
  }
  panel().setGenState(EnumAIState::Normal);
}

// The window's generation moves on its own bloc; the style panel's generate button shows every step.
TEST_F(ArtMergeViewTest, ThePanelsGenerateButtonFollowsTheWindowsGeneration) {
  openPage(launchArguments());
  const auto face = [&]() -> QWidget* {
    QWidget* button = find("generateAIButton");
    return button ? button->findChild<QWidget*>(QStringLiteral("aiProgressFace")) : nullptr;
  };
  ASSERT_TRUE(find("generateAIButton"));
  EXPECT_EQ(face(), nullptr) << "before a generation the button offers one";
  for (const double progress : {0.1, 0.6}) {
    SCOPED_TRACE(progress);
    panel().setGenState(EnumAIState::Generating);
    panel().genProgress = progress;
    redraw();
    ASSERT_TRUE(waitUntil([&] { return face() && face()->property("progress").toDouble() == progress; }));
  }
  panel().setGenState(EnumAIState::Normal);
  redraw();
  ASSERT_TRUE(waitUntil([&] { return find("generateAIButton") && face() == nullptr; }));
}

// The window and its style panel are drawn again on progress steps and when a record lands; a redraw
// between the press on a control that offers to cancel the running generation (the panel's button,
// the loading card's link) and its release must not lose the tap.
TEST_F(ArtMergeViewTest, CancelTapsSurviveARedrawBetweenPressAndRelease) {
  // Each tap is a gesture of its own, a second after the last: the debounce lets each through.
  tap::setClock([at = QDateTime::currentDateTime()]() mutable { return at = at.addSecs(1); });
  openPage(launchArguments());
  panel().setGenState(EnumAIState::Generating);
  panel().genProgress = 0.2;
  event_wrapper::sendEvent(RefreshPanelEvent{});
  redraw();
  const auto underItsCentre = [&](QWidget* w) {
    if (!w || !w->isVisible()) return false;
    QWidget* hit = root_->childAt(w->mapTo(root_.get(), w->rect().center()));
    return hit && (hit == w || w->isAncestorOf(hit));
  };
  const auto question = []() -> dialogs::CommonCenterDialog* {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* dialog = qobject_cast<dialogs::CommonCenterDialog*>(w); dialog && dialog->isVisible()) return dialog;
    return nullptr;
  };
  for (const char* name : {"generateAIButton", "aiLoadingCancel"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(waitUntil([&] { return underItsCentre(find(name)); }));
    QWidget* control = find(name);
    const QPoint at = control->mapTo(root_.get(), control->rect().center());
    QTest::mousePress(root_->windowHandle(), Qt::LeftButton, {}, at);
    panel().genProgress += 0.3;
    event_wrapper::sendEvent(RefreshPanelEvent{});
    redraw();
    QTest::mouseRelease(root_->windowHandle(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; })) << "the tap was lost to the redraw";
    QTest::mouseClick(question()->leftButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
  }
  panel().setGenState(EnumAIState::Normal);
  tap::setClock({});
}

TEST_F(ArtMergeViewTest, AResultOffersInsertAndComparesWithTheSource) {
  openPage(launchArguments());
  showResult();
  ASSERT_TRUE(shown("artMergeResult"));
  EXPECT_TRUE(shown("artMergeDownload"));
  EXPECT_TRUE(shown("artMergeCompare"));
  auto* picture = find<FilePicture>("artMergeResultPicture");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->path(), exportDir_ + "ai.png");
  // The hover layer has the selection's engine size.
  EXPECT_EQ(find("artMergeResultLayer")->size(), QSize(64, 64));

  EXPECT_FALSE(shown("artMergeInsert"));
  enter(find("artMergeResultLayer"));
  ASSERT_TRUE(waitUntil([&] { return shown("artMergeInsert"); }));
  // A second entry without a leave in between (and a press inside) keeps it on.
  enter(find("artMergeResultLayer"));
  QTest::mousePress(find("artMergeResultLayer"), Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseRelease(find("artMergeResultLayer"), Qt::LeftButton, {}, QPoint(2, 2));
  settle();
  EXPECT_TRUE(shown("artMergeInsert"));
  leave(find("artMergeResultLayer"));
  ASSERT_TRUE(waitUntil([&] { return !shown("artMergeInsert"); }));
  // Touch brings no entry: a press on the result offers the insert all the same.
  QTest::mousePress(find("artMergeResultLayer"), Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseRelease(find("artMergeResultLayer"), Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_TRUE(waitUntil([&] { return shown("artMergeInsert"); }));

  // Resting on the compare icon shows the source, and no insert is offered over it.
  enter(find("artMergeCompare"));
  ASSERT_TRUE(waitUntil([&] { return find<FilePicture>("artMergeResultPicture")->path() == exportDir_ + "ori.png"; }));
  EXPECT_FALSE(shown("artMergeInsert"));
  leave(find("artMergeCompare"));
  ASSERT_TRUE(waitUntil([&] { return find<FilePicture>("artMergeResultPicture")->path() == exportDir_ + "ai.png"; }));
  panel().setGenState(EnumAIState::Normal);
}

TEST_F(ArtMergeViewTest, AChosenRecordIsShownOnlyInTheRecordTab) {
  openPage(launchArguments());
  ArtStyleManager& manager = ArtStyleManager::instance();
  ImageListItem record;
  record.pid = "555";
  record.params = state().params;
  record.params.pid = "555";
  record.psConfig.pos_ui_size = {1364, 682};
  manager.currentHistoryItem = record;
  manager.currentPid = "555";
  manager.currentTab = 1;
  redraw();
  auto* view = page_->view();
  EXPECT_TRUE(view->isRecordShown());
  ASSERT_TRUE(shown("artMergeResult"));
  EXPECT_EQ(view->downloadTarget()->pid, "555");
  EXPECT_TRUE(shown("artMergeDownload"));

  // The styles tab: the window's own generation again, and with no result nothing to save.
  manager.currentTab = 0;
  redraw();
  EXPECT_FALSE(view->isRecordShown());
  EXPECT_TRUE(shown("artMergePlaceholder"));
  EXPECT_TRUE(shown("artMergeDownload"));
  EXPECT_FALSE(view->downloadTarget());
  manager.currentHistoryItem.reset();
  manager.currentPid.clear();
}

TEST_F(ArtMergeViewTest, ARecordLargerThanThePaneIsCentredAndClippedWithoutGrowingTheWindow) {
  openPage(launchArguments());
  const QSize window = root_->size();
  ArtStyleManager& manager = ArtStyleManager::instance();
  ImageListItem record;
  record.pid = "556";
  record.params = state().params;
  // A small selection makes the box many times the pane's size.
  record.psConfig.pos_ui_size = {100, 100};
  manager.currentHistoryItem = record;
  manager.currentPid = "556";
  manager.currentTab = 1;
  redraw();
  ASSERT_TRUE(shown("artMergeResult"));
  EXPECT_EQ(root_->size(), window);
  QWidget* pane = find("artMergeResultPane");
  QWidget* picture = find("artMergeResultPicture");
  EXPECT_GT(picture->height(), pane->height());
  const QPoint centre = picture->mapTo(pane, picture->rect().center());
  EXPECT_LE((centre - pane->rect().center()).manhattanLength(), 2);
  manager.currentHistoryItem.reset();
  manager.currentPid.clear();
  manager.currentTab = 0;
}

TEST(ArtMergeRecordBoxTest, TheBoxSideFollowsTheSelectionsShownSizeAndGrowsOnceWithTheScreen) {
  struct Case {
    std::vector<double> posUiSize;
    double factor;  // of sd(682) at screen scale 1
  };
  for (double scale : {1.0, 0.8, 1.5}) {
    SCOPED_TRACE(scale);
    base::WindowScope scope(40);
    const double unit = sd(682);
    useScreenScale(scale);
    const std::vector<Case> cases = {{{341, 682}, unit / 682}, {{1364, 682}, unit / 1364}, {{}, 0}, {{0, 0}, 0}};
    for (const Case& c : cases) {
      PSConfig config;
      config.pos_ui_size = c.posUiSize;
      // The box keeps its share of the window: it grows with the screen as the window does.
      EXPECT_NEAR(ArtMergeView::recordBoxSide(config), unit * c.factor * scale, 1e-9);
    }
  }
}

// A result on a scaled screen keeps the share of the pane it has at scale 1, and its hover frame
// stays on it, also where the pane is too small for it.
struct ScaledResult {
  double scale;
  int side;  // of the picture and its "size_ai"
  bool shrinks;
  friend void PrintTo(const ScaledResult& c, std::ostream* out) { *out << "scale " << c.scale << ", side " << c.side; }
};

class ArtMergeScaledResultTest : public ArtMergeViewTest, public ::testing::WithParamInterface<ScaledResult> {};

TEST_P(ArtMergeScaledResultTest, TheResultAndItsFrameScaleWithTheScreenAndShrinkTogetherIntoThePane) {
  const ScaledResult c = GetParam();
  useScreenScale(c.scale);
  openPage(launchArguments(Json::array({c.side, c.side})));
  showResult(c.side);
  auto* picture = find<FilePicture>("artMergeResultPicture");
  QWidget* layer = find("artMergeResultLayer");
  ASSERT_TRUE(picture && layer);
  const QSize pane = find("artMergeResultPane")->size();
  const double own = c.side * c.scale;
  const double expected = std::min({own, double(pane.width()), double(pane.height())});
  EXPECT_EQ(expected < own, c.shrinks);
  ASSERT_EQ(layer->parentWidget(), picture->parentWidget());
  const QRectF drawn = picture->pictureRect().translated(picture->pos());
  EXPECT_NEAR(drawn.width(), expected, 1);
  EXPECT_NEAR(drawn.height(), expected, 1);
  // The frame lies on the picture: same place, same size.
  const QRect frame = layer->geometry();
  EXPECT_NEAR(frame.left(), drawn.left(), 1);
  EXPECT_NEAR(frame.top(), drawn.top(), 1);
  EXPECT_NEAR(frame.width(), drawn.width(), 1);
  EXPECT_NEAR(frame.height(), drawn.height(), 1);
  // Decoded off the UI thread for the place it takes, not at its own size.
  ASSERT_TRUE(waitUntil([&] { return picture->isLoaded(); }));
  const double ratio = picture->devicePixelRatioF();
  EXPECT_LE(picture->decodedSize().width(), std::ceil(drawn.width() * ratio));
  EXPECT_LE(picture->decodedSize().height(), std::ceil(drawn.height() * ratio));
  panel().setGenState(EnumAIState::Normal);
}

// At 1.5 a 512 picture is taller than the pane, and a 1024 one at 1; the others fit.
INSTANTIATE_TEST_SUITE_P(Scales, ArtMergeScaledResultTest,
                         ::testing::Values(ScaledResult{0.8, 512, false}, ScaledResult{1.0, 64, false},
                                           ScaledResult{1.0, 1024, true}, ScaledResult{1.5, 64, false},
                                           ScaledResult{1.5, 512, true}));

}  // namespace
}  // namespace art_merge_test
