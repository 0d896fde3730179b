// The style panel view inside a shown window over the stand-ins: its tabs follow the fusion history
// file, and the insert button explains why it cannot place anything.
#include <functional>

#include <QDateTime>
#include <QEnterEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/manager/art_style_manager.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/tool_windows/art_merge/style_panel/advance_dialog.h"
#include "app/tool_windows/art_merge/style_panel/more_style_panel.h"
#include "app/tool_windows/art_merge/style_panel/style_strip.h"
#include "app/widgets/common/units.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/image_box.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/tool_windows/art_merge/panel_fixture.h"

namespace art_merge_test {
namespace {

using art_merge::MoreStylePanel;
namespace tap = widget_collections::base_button_tap;

// A display the scaler answers `scale` for: the design screen's sides times it.
class ScaledDisplay : public plateform_adapter::ScreenInfo {
 public:
  explicit ScaledDisplay(double scale) : scale_(scale) {}
  std::optional<QSizeF> primaryDisplaySize() const override {
    return QSizeF(BuildConfig::get().designScreenWidth * scale_, BuildConfig::get().designScreenHeight * scale_);
  }
  double devicePixelRatio() const override { return 1.0; }

 private:
  double scale_;
};

class PanelViewTest : public PanelFixture {
 protected:
  MoreStylePanel* showPanel() {
    auto* panel = new MoreStylePanel(nullptr, {QStringLiteral("ART_MERGE"), nullptr}, root_.get());
    panel->setGeometry(0, root_->height() - 150, root_->width(), 150);
    panel->show();
    EXPECT_TRUE(base::processEventsUntil([&] { return panel->bloc()->state()->viewStat == bramble::ViewStat::INITED; },
                                         kWaitMs));
    settle();
    return panel;
  }
  static ImageListItem record(const QString& pid) {
    ImageListItem item;
    item.pid = pid;
    return item;
  }
  // The control `name` of the panel once a press at its centre reaches it (hit-testing through the
  // window); null if it never does.
  QWidget* pressable(MoreStylePanel* panel, const QString& name) {
    QWidget* control = nullptr;
    const bool reached = base::processEventsUntil(
        [&] {
          control = panel->findChild<QWidget*>(name);
          if (!control || !control->isVisible()) return false;
          QWidget* hit = root_->childAt(control->mapTo(root_.get(), control->rect().center()));
          return hit && (hit == control || control->isAncestorOf(hit));
        },
        kWaitMs);
    return reached ? control : nullptr;
  }
  // A press at the centre of `control` through the window, `between` run, then the release.
  void tapAround(QWidget* control, const std::function<void()>& between) {
    const QPoint at = control->mapTo(root_.get(), control->rect().center());
    QTest::mousePress(root_->windowHandle(), Qt::LeftButton, {}, at);
    between();
    settle();
    QTest::mouseRelease(root_->windowHandle(), Qt::LeftButton, {}, at);
  }
  static bool hasTab(QWidget* panel, int index) {
    return panel->findChild<QWidget*>(QStringLiteral("aiWinTab%1").arg(index)) != nullptr;
  }
};

TEST_F(PanelViewTest, TheRecordsTabExistsOnlyWhileTheHistoryHoldsRecords) {
  setCategories({{"ink", 11}});
  MoreStylePanel* panel = showPanel();
  EXPECT_TRUE(hasTab(panel, 0));
  EXPECT_FALSE(hasTab(panel, 1));

  ArtStyleManager& manager = ArtStyleManager::instance();
  base::runToCompletion(manager.insertHistory(record(QStringLiteral("p1"))), kWaitMs);
  base::runToCompletion(manager.insertHistory(record(QStringLiteral("p2"))), kWaitMs);
  panel->bloc()->add(art_merge::ChangePanelEvent(1));
  settle();
  ASSERT_TRUE(hasTab(panel, 1));
  ASSERT_NE(panel->recordScroll(), nullptr);
  EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("recordTile1")), nullptr);
  EXPECT_EQ(panel->findChild<art_merge::PanelListview*>(), nullptr);

  // The history emptied elsewhere: the next draw is back on the styles tab.
  base::runToCompletion(manager.deleteHistoryItem(record(QStringLiteral("p1"))), kWaitMs);
  base::runToCompletion(manager.deleteHistoryItem(record(QStringLiteral("p2"))), kWaitMs);
  panel->bloc()->refresh();
  settle();
  EXPECT_FALSE(hasTab(panel, 1));
  EXPECT_EQ(panel->bloc()->state()->currentState, 0);
  EXPECT_NE(panel->findChild<art_merge::PanelListview*>(), nullptr);
  delete panel;
}

// The window redraws the panel when a placement or a record lands, which can fall between the press
// on a tab and its release: the tap still switches the tab.
TEST_F(PanelViewTest, ATabTapSurvivesARedrawBetweenPressAndRelease) {
  setCategories({{"ink", 11}});
  base::runToCompletion(ArtStyleManager::instance().insertHistory(record(QStringLiteral("p1"))), kWaitMs);
  MoreStylePanel* panel = showPanel();
  QWidget* tab = panel->findChild<QWidget*>(QStringLiteral("aiWinTab1"));
  ASSERT_NE(tab, nullptr);
  const QPoint at = tab->mapTo(root_.get(), tab->rect().center());
  QTest::mousePress(root_->windowHandle(), Qt::LeftButton, {}, at);
  panel->bloc()->refresh();
  settle();
  QTest::mouseRelease(root_->windowHandle(), Qt::LeftButton, {}, at);
  settle();
  EXPECT_EQ(panel->bloc()->state()->currentState, 1);
  EXPECT_NE(panel->recordScroll(), nullptr);
  delete panel;
}

// Every control of the panel keeps its tap across a redraw that changes nothing it shows (a placement
// or a record landing elsewhere in the window), pressed and released through the window.
TEST_F(PanelViewTest, TapsSurviveARedrawBetweenPressAndRelease) {
  setCategories({{"ink", 11}});
  // Wide enough for the styles tab's right side.
  root_->resize(1500, root_->height());
  // Each case's tap is a gesture of its own, a second after the last: the debounce lets each through.
  tap::setClock([at = QDateTime::currentDateTime()]() mutable { return at = at.addSecs(1); });
  ArtStyleManager& manager = ArtStyleManager::instance();
  for (int i = 0; i < 5; ++i)
    base::runToCompletion(manager.insertHistory(record(QStringLiteral("p%1").arg(i))), kWaitMs);
  struct Case {
    const char* name;
    int tab;
    const char* control;
    std::function<bool()> tapped;
  };
  const std::vector<Case> cases = {
      {"a record tile", 1, "recordTile2",
       [&] { return !manager.currentPid.isEmpty() && manager.currentPid == manager.getHistoryList().at(2).pid; }},
      {"the insert button", 1, "insertBtn", [&] { return toastText() == QStringLiteral("请选择需要插入的图片"); }},
      // Last: its dialog stays open.
      {"the advanced button", 0, "advancedButton",
       [&] { return root_->findChild<art_merge::AdvanceDialog*>() != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.currentPid.clear();
    manager.currentHistoryItem.reset();
    clearToast();
    MoreStylePanel* panel = showPanel();
    panel->bloc()->add(art_merge::ChangePanelEvent(c.tab));
    QWidget* control = pressable(panel, QString::fromLatin1(c.control));
    ASSERT_NE(control, nullptr);
    tapAround(control, [&] { panel->bloc()->refresh(); });
    EXPECT_TRUE(base::processEventsUntil(c.tapped, kWaitMs)) << "the tap was lost to the redraw";
    delete panel;
  }
  tap::setClock({});
}

// The record strip opens with the tiles in view and adds the rest while the window answers: it ends
// complete and in order, and a tile pressed while it fills takes the tap.
TEST_F(PanelViewTest, TheRecordStripFillsCompletelyInOrderAndTakesATapWhileFilling) {
  setCategories({{"ink", 11}});
  ArtStyleManager& manager = ArtStyleManager::instance();
  constexpr int kRecords = 40;
  for (int i = 0; i < kRecords; ++i)
    base::runToCompletion(manager.insertHistory(record(QStringLiteral("r%1").arg(i))), kWaitMs);
  MoreStylePanel* panel = showPanel();
  panel->bloc()->add(art_merge::ChangePanelEvent(1));
  QWidget* tile = pressable(panel, QStringLiteral("recordTile1"));
  ASSERT_NE(tile, nullptr);
  tapAround(tile, [] {});
  const QList<ImageListItem> history = manager.getHistoryList();
  ASSERT_GE(history.size(), kRecords);
  EXPECT_TRUE(base::processEventsUntil([&] { return manager.currentPid == history.at(1).pid; }, kWaitMs));

  const int count = int(history.size());
  const auto tileAt = [&](int i) { return panel->findChild<QWidget*>(QStringLiteral("recordTile%1").arg(i)); };
  ASSERT_TRUE(base::processEventsUntil([&] { return tileAt(count - 1) != nullptr; }, kWaitMs));
  settle();
  for (int i = 1; i < count; ++i) {
    ASSERT_NE(tileAt(i), nullptr) << i;
    EXPECT_GT(tileAt(i)->x(), tileAt(i - 1)->x()) << i;
  }
  EXPECT_EQ(tileAt(count), nullptr);
  delete panel;
}

TEST_F(PanelViewTest, ChoosingARecordMarksItAndInsertWithoutOneAsksForOne) {
  setCategories({{"ink", 11}});
  ArtStyleManager& manager = ArtStyleManager::instance();
  base::runToCompletion(manager.insertHistory(record(QStringLiteral("p1"))), kWaitMs);
  MoreStylePanel* panel = showPanel();
  panel->bloc()->add(art_merge::ChangePanelEvent(1));
  settle();
  clearToast();
  panel->tapInsert();
  EXPECT_EQ(toastText(), QStringLiteral("请选择需要插入的图片"));

  auto* tile = panel->findChild<QWidget*>(QStringLiteral("recordTile0"));
  ASSERT_NE(tile, nullptr);
  QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  settle();
  EXPECT_EQ(manager.currentPid, QStringLiteral("p1"));
  ASSERT_TRUE(manager.currentHistoryItem.has_value());
  auto* redrawn = panel->findChild<QWidget*>(QStringLiteral("recordTile0"));
  ASSERT_NE(redrawn, nullptr);
  bool marked = false;
  for (QWidget* part : redrawn->findChildren<QWidget*>()) marked = marked || part->property("selected").toBool();
  EXPECT_TRUE(marked);
  delete panel;
}

TEST_F(PanelViewTest, TheRecordArrowsScrollAStepFromWhereTheStripStandsAndStopAtItsEnds) {
  setCategories({{"ink", 11}});
  ArtStyleManager& manager = ArtStyleManager::instance();
  for (int i = 0; i < 30; ++i)
    base::runToCompletion(manager.insertHistory(record(QStringLiteral("r%1").arg(i))), kWaitMs);
  MoreStylePanel* panel = showPanel();
  panel->bloc()->add(art_merge::ChangePanelEvent(1));
  // The strip adds the tiles out of view while the window answers.
  const int last = int(manager.getHistoryList().size()) - 1;
  ASSERT_TRUE(base::processEventsUntil(
      [&] { return panel->findChild<QWidget*>(QStringLiteral("recordTile%1").arg(last)) != nullptr; }, kWaitMs));
  settle();
  ASSERT_NE(panel->recordScroll(), nullptr);
  QScrollBar* bar = panel->recordScroll()->horizontalScrollBar();
  ASSERT_GT(bar->maximum(), widgets::sdPx(1010));
  // A step is an animation of the bar's value, gone once it ends.
  const auto arrow = [&](bool right) {
    panel->scrollRecords(right);
    ASSERT_TRUE(waitUntil([&] { return bar->findChildren<QPropertyAnimation*>().isEmpty(); }));
  };
  arrow(false);
  EXPECT_EQ(bar->value(), 0);
  // Moved by hand first: the step starts from there.
  bar->setValue(widgets::sdPx(600));
  arrow(true);
  EXPECT_EQ(bar->value(), widgets::sdPx(600) + widgets::sdPx(410));
  bar->setValue(bar->maximum() - 5);
  arrow(true);
  EXPECT_EQ(bar->value(), bar->maximum());
  delete panel;
}

// More records than the strip shows: each arrow draws its chevron at every screen scale, and a press at
// its centre, through the window, lands on it and scrolls the strip.
TEST_F(PanelViewTest, TheRecordArrowsShowTheirChevronsAndTakeATapAtEveryScreenScale) {
  setCategories({{"ink", 11}});
  ArtStyleManager& manager = ArtStyleManager::instance();
  for (int i = 0; i < 14; ++i)
    base::runToCompletion(manager.insertHistory(record(QStringLiteral("r%1").arg(i))), kWaitMs);
  // Taps a second apart, past the window's debounce.
  QDateTime now = QDateTime::currentDateTime();
  tap::setClock([&now] { return now = now.addSecs(1); });
  for (double scale : {0.8, 1.0, 1.5}) {
    SCOPED_TRACE(scale);
    auto& screen = plateform_adapter::ScreenAdapter2::instance();
    screen.setScreenInfo(std::make_shared<ScaledDisplay>(scale));
    base::runToCompletion(screen.initialize(QSizeF(1271, 900)));
    ASSERT_DOUBLE_EQ(screen.screenScale(), scale);
    root_->resize(widgets::sdPx(1280), widgets::sdPx(300));
    auto* panel = new MoreStylePanel(nullptr, {QStringLiteral("ART_MERGE"), nullptr}, root_.get());
    panel->setGeometry(0, root_->height() - widgets::sdPx(150), root_->width(), widgets::sdPx(150));
    panel->show();
    ASSERT_TRUE(base::processEventsUntil([&] { return panel->bloc()->state()->viewStat == bramble::ViewStat::INITED; },
                                         kWaitMs));
    panel->bloc()->add(art_merge::ChangePanelEvent(1));
    ASSERT_TRUE(base::processEventsUntil(
        [&] { return panel->findChild<QWidget*>(QStringLiteral("recordTile13")) != nullptr; }, kWaitMs));
    settle();
    QScrollBar* bar = panel->recordScroll()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    const QImage shot = panel->grab().toImage();
    for (const QString& name : {QStringLiteral("arrowLeft"), QStringLiteral("arrowRight")}) {
      SCOPED_TRACE(name.toStdString());
      QWidget* arrow = pressable(panel, name);
      ASSERT_NE(arrow, nullptr);
      // The chevron is a light stroke on the panel's dark ground.
      const QRect box(arrow->mapTo(panel, QPoint()), arrow->size());
      int light = 0;
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
          const QColor pixel = shot.pixelColor(x, y);
          light += pixel.red() > 0x90 && pixel.green() > 0x90 && pixel.blue() > 0x90;
        }
      EXPECT_GE(light, 4) << "no chevron drawn inside the " << box.width() << " x " << box.height() << " arrow";
    }

    bar->setValue(widgets::sdPx(100));
    for (const auto& [name, right] :
         {std::pair{QStringLiteral("arrowRight"), true}, std::pair{QStringLiteral("arrowLeft"), false}}) {
      SCOPED_TRACE(name.toStdString());
      QWidget* arrow = pressable(panel, name);
      ASSERT_NE(arrow, nullptr);
      const int before = bar->value();
      QTest::mouseClick(root_->windowHandle(), Qt::LeftButton, {}, arrow->mapTo(root_.get(), arrow->rect().center()));
      EXPECT_TRUE(waitUntil([&] { return right ? bar->value() > before : bar->value() < before; }));
    }
    delete panel;
  }
  tap::setClock({});
}

// A record's picture is decoded once, off the UI thread, at the tile's pixels; the pointer crossing a
// tile only shows and hides its veil, so the strip (and every picture in it) is not built again.
TEST_F(PanelViewTest, RecordPicturesAreKeptAtTheTileSizeAndHoveringDoesNotRebuildTheStrip) {
  setCategories({{"ink", 11}});
  QTemporaryDir dir;
  QImage picture(1024, 1024, QImage::Format_RGB32);
  picture.fill(Qt::darkMagenta);
  ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("ai.png"))));
  ImageListItem item = record(QStringLiteral("p1"));
  item.params.output_folder = dir.path() + QLatin1Char('/');
  item.params.ai_file_name = QStringLiteral("ai.png");
  ArtStyleManager& manager = ArtStyleManager::instance();
  base::runToCompletion(manager.insertHistory(item), kWaitMs);
  MoreStylePanel* panel = showPanel();
  panel->bloc()->add(art_merge::ChangePanelEvent(1));
  settle();

  auto* box = panel->findChild<widgets::ImageBox*>(QStringLiteral("renderImage"));
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(base::processEventsUntil([&] { return box->phase() != widgets::ImageBox::Phase::loading; }, kWaitMs));
  ASSERT_EQ(box->phase(), widgets::ImageBox::Phase::loaded);
  const double ratio = box->devicePixelRatioF();
  EXPECT_LE(box->image().width(), std::ceil(box->width() * ratio));
  EXPECT_LE(box->image().height(), std::ceil(box->height() * ratio));

  const QPointer<QWidget> tile = box->parentWidget();
  const auto veilShown = [&] {
    auto* veil = tile ? tile->findChild<QWidget*>(QStringLiteral("recordVeil")) : nullptr;
    return veil && !veil->isHidden();
  };
  // A strip holds up to fifty tiles: a tile makes its veil and delete icon when first hovered.
  EXPECT_EQ(tile->findChild<QWidget*>(QStringLiteral("recordVeil")), nullptr);
  EXPECT_TRUE(tile->findChildren<widgets::AssetImage*>().isEmpty());
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(tile, &enter);
  settle();
  ASSERT_FALSE(tile.isNull()) << "the strip was built again for a hover";
  EXPECT_TRUE(veilShown());
  EXPECT_EQ(panel->bloc()->state()->currentHover, 0);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(tile, &leave);
  settle();
  ASSERT_FALSE(tile.isNull());
  EXPECT_FALSE(veilShown());
  EXPECT_EQ(panel->bloc()->state()->currentHover, -1);

  // Drawn again (a choice, a state change): the picture is found decoded at once.
  panel->bloc()->refresh();
  settle();
  auto* again = panel->findChild<widgets::ImageBox*>(QStringLiteral("renderImage"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->phase(), widgets::ImageBox::Phase::loaded);
  delete panel;
}

}  // namespace
}  // namespace art_merge_test
