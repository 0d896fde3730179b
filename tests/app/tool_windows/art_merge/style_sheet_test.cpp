// The style strip and the style sheet inside a shown window, over the stand-ins: the strip's tiles,
// the sheet's category tabs (their width, and the category they ask the service for) and a choice.
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/l10n/i18n.h"
#include "app/manager/art_style_manager.h"
#include "app/tool_windows/art_merge/style_panel/more_style_panel.h"
#include "app/tool_windows/art_merge/style_panel/panel_look.h"
#include "app/tool_windows/art_merge/style_panel/style_strip.h"
#include "app/widgets/common/units.h"
#include "app/widgets/image_loader/image_box.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "tests/app/tool_windows/art_merge/panel_fixture.h"

namespace art_merge_test {
namespace {

using art_merge::MoreStylePanel;
using art_merge::PanelListview;
using art_merge::StyleGridBox;

// Completes at once with the given path, so a picker built on it hands back that path without any
// dialog.
QCoro::Task<std::optional<QString>> pickedFile(QString path) { co_return path; }

class StyleSheetTest : public PanelFixture {
 protected:
  // Same as the view test's helper: the panel is a child of root_, laid along the window's bottom
  // 150 px.
  MoreStylePanel* showPanel() {
    auto* panel = new MoreStylePanel(nullptr, {QStringLiteral("ART_MERGE"), nullptr}, root_.get());
    panel->setGeometry(0, root_->height() - 150, root_->width(), 150);
    panel->show();
    // EXPECT, not ASSERT, so the panel is still returned and deleted by the test even if it never
    // reaches INITED.
    EXPECT_TRUE(base::processEventsUntil([&] { return panel->bloc()->state()->viewStat == bramble::ViewStat::INITED; },
                                         kWaitMs));
    settle();
    return panel;
  }
  StyleGridBox* openSheet() {
    // The sheet is opened through the global event and appears as a child of root_; this waits for
    // it and returns null on timeout.
    event_wrapper::sendEvent(MoreStyleDialog{});
    StyleGridBox* sheet = nullptr;
    EXPECT_TRUE(
        base::processEventsUntil([&] { return (sheet = root_->findChild<StyleGridBox*>()) != nullptr; }, kWaitMs));
    return sheet;
  }
  static void tap(QWidget* widget) {
    // An ASSERT in a void helper only returns from the helper; the test itself carries on after a
    // null widget.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    // Taps closer than the window's quiet time are dropped.
    QTest::qWait(220);
  }
};

TEST_F(StyleSheetTest, TheStripShowsTheCustomTileAtMostSevenStylesAndTheMoreTile) {
  // Each pair is {styles served, tiles expected}: 3 styles give 3 plus the custom and more tiles,
  // 5; 12 styles are cut to 7 plus 2, 9; none gives the 2 end tiles alone.
  for (const auto& [styles, tiles] : std::vector<std::pair<int, std::size_t>>{{3, 5}, {12, 9}, {0, 2}}) {
    // Cleared so each round fetches its own style list rather than reusing the cache the previous
    // round filled.
    ArtStyleManager::instance().styleLists.clear();
    setCategories({{"ink", 11}});
    setStyles(styles);
    MoreStylePanel* panel = showPanel();
    auto* strip = panel->findChild<PanelListview*>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->tiles().size(), tiles) << styles;
    EXPECT_EQ(strip->tiles().front()->objectName(), QStringLiteral("customStyleTile"));
    EXPECT_EQ(strip->tiles().back()->objectName(), QStringLiteral("moreStyleTile"));
    delete panel;
  }
}

TEST_F(StyleSheetTest, TabBarWidthFollowsTheCategoryNames) {
  const auto types = [](std::initializer_list<const char*> names) {
    std::vector<MixType> list;
    for (const char* n : names) list.push_back(MixType{QString::fromUtf8(n), 1});
    return list;
  };
  // Two two-character names give 72, that is 36 each; adding the four-character name adds 250 to
  // make 322.
  EXPECT_DOUBLE_EQ(art_merge::tagBarWidth(types({"油画", "水墨"})), 72);
  EXPECT_DOUBLE_EQ(art_merge::tagBarWidth(types({"油画", "水墨", "赛博朋克"})), 322);
  // A single three-character name gives 250, and no categories at all give 0.
  EXPECT_DOUBLE_EQ(art_merge::tagBarWidth(types({"水彩画"})), 250);
  EXPECT_DOUBLE_EQ(art_merge::tagBarWidth({}), 0);
}

// The service knows its categories by their own ids, which need not be their positions.
TEST_F(StyleSheetTest, ATappedTabAsksForItsCategorysIdAndKeepsItsPosition) {
  // Ids 11, 22 and 37 differ from positions 0, 1 and 2, so a request carrying a position instead
  // of an id would show.
  setCategories({{"油画", 11}, {"水墨", 22}, {"赛博朋克", 37}});
  setStyles(4);
  MoreStylePanel* panel = showPanel();
  StyleGridBox* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(panel->bloc()->state()->dialogUp);
  // The first tab's styles came with the panel's start and are served from the cache.
  ASSERT_TRUE(base::processEventsUntil([&] { return sheet->grid()->controller->itemList.size() == 4; }, kWaitMs));
  // Still a single request, for "11", made at the panel's start: opening the sheet asked for
  // nothing new.
  EXPECT_EQ(requestedCategoryIds(), QStringList{QStringLiteral("11")});
  // The bar's width is the tagBarWidth result for these names, 36 + 36 + 250, scaled by sdPx.
  EXPECT_EQ(sheet->tabBar()->width(), widgets::sdPx(36 + 36 + 250));

  // The third tab, whose category id is 37.
  QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabRect(2).center());
  ASSERT_TRUE(base::processEventsUntil([&] { return requestedCategoryIds().size() == 2; }, kWaitMs));
  EXPECT_EQ(requestedCategoryIds().last(), QStringLiteral("37"));
  // The bloc keeps the tab's position, 2, while the request carries the category's own id, 37.
  EXPECT_EQ(panel->bloc()->state()->currentTag.tabIndex, 2);
  EXPECT_EQ(panel->bloc()->state()->tabController()->index, 2);
  delete panel;
}

TEST_F(StyleSheetTest, AGridChoiceTakesTheStylesWeightWithinRangeAndClosesTheSheet) {
  setCategories({{"ink", 11}});
  // Each style's extra data asks for weight 7; the manager's weight ends at 2.0 below, so the
  // chosen weight is held to that value.
  setStyles(5, Json{{"weight", 7}});
  MoreStylePanel* panel = showPanel();
  StyleGridBox* sheet = openSheet();
  ASSERT_TRUE(base::processEventsUntil([&] { return sheet->grid()->controller->itemList.size() == 5; }, kWaitMs));
  settle();
  // Drops any event from the panel's start so only the tap's choice is counted.
  chosenStyles_.clear();
  // The fourth tile, style s3.png with id 103 (100 + 3).
  tap(sheet->findChild<QWidget*>(QStringLiteral("gridTile3")));
  ASSERT_TRUE(base::processEventsUntil([&] { return root_->findChild<StyleGridBox*>() == nullptr; }, kWaitMs));
  settle();
  ASSERT_EQ(chosenStyles_.size(), 1u);
  EXPECT_EQ(chosenStyles_[0].picItem.id, 103);
  const art_merge::MoreStyleState& s = *panel->bloc()->state();
  EXPECT_EQ(s.currentChooseId, 103);
  // The path is the image base, the mix-style folder and the file name s3.png, with the
  // res_version 3 as a query.
  EXPECT_EQ(s.currentChooseImagePath, QStringLiteral("https://pics.example/lumetra/mix_style/s3.png?v=3"));
  EXPECT_DOUBLE_EQ(ArtStyleManager::instance().weight, 2.0);
  EXPECT_FALSE(s.dialogUp);
  delete panel;
}

TEST_F(StyleSheetTest, ATapBesideTheSheetsPanelClosesItAndKeepsTheChosenStyle) {
  setCategories({{"ink", 11}});
  setStyles(2);
  MoreStylePanel* panel = showPanel();
  // Taken before the sheet opens, to show a dismissal leaves the choice unchanged.
  const QString chosen = panel->bloc()->state()->currentChooseImagePath;
  StyleGridBox* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  // A point 5 px in from the sheet's bottom-right corner, beside its panel.
  QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() - 5, sheet->height() - 5));
  ASSERT_TRUE(base::processEventsUntil([&] { return root_->findChild<StyleGridBox*>() == nullptr; }, kWaitMs));
  settle();
  EXPECT_FALSE(panel->bloc()->state()->dialogUp);
  EXPECT_EQ(panel->bloc()->state()->currentChooseImagePath, chosen);
  delete panel;
}

// The grid's rows lie on the sheet's own dark panel: no band of another colour behind or between
// the tiles.
TEST_F(StyleSheetTest, TheGridRowsShowTheSheetsPanelBehindThem) {
  setCategories({{"ink", 11}});
  setStyles(3);
  MoreStylePanel* panel = showPanel();
  StyleGridBox* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  // Waits for all three tiles before the grab, and settle lets them paint.
  ASSERT_TRUE(base::processEventsUntil([&] { return sheet->grid()->tilesInView() == 3; }, kWaitMs));
  settle();
  auto* rows = sheet->grid()->findChild<QScrollArea*>(QStringLiteral("styleGridRows"));
  ASSERT_NE(rows, nullptr);
  const QImage shot = sheet->panel()->grab().toImage();
  // Converts logical points into the grab's device pixels when sampling.
  const double ratio = shot.devicePixelRatio();
  const QColor dark = QColor::fromRgba(art_merge::look::sheetFill);
  // Beside the three tiles of the first row, and the empty row under it.
  const int row = widgets::sdPx(art_merge::look::gridTileHeight);
  for (const QPoint at :
       {QPoint(rows->viewport()->width() - 20, row / 2), QPoint(rows->viewport()->width() / 2, row + row / 2)}) {
    const QPoint inPanel = rows->viewport()->mapTo(sheet->panel(), at);
    ASSERT_TRUE(sheet->panel()->rect().contains(inPanel));
    // Colours are compared by name, #rrggbb, which leaves alpha out.
    EXPECT_EQ(shot.pixelColor(inPanel * ratio).name().toStdString(), dark.name().toStdString())
        << inPanel.x() << "," << inPanel.y();
  }
  delete panel;
}

// A category of thousands of styles makes tiles, and starts picture loads, only for the rows in view.
TEST_F(StyleSheetTest, ThousandsOfStylesMakeTilesOnlyForTheRowsInView) {
  setCategories({{"ink", 11}});
  setStyles(2000);
  MoreStylePanel* panel = showPanel();
  StyleGridBox* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  const auto tiles = [&] {
    int count = 0;
    // Counts only widgets named gridTile followed by digits that are visible within the sheet.
    for (QWidget* w : sheet->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^gridTile\\d+$"))))
      count += w->isVisibleTo(sheet) ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(base::processEventsUntil([&] { return tiles() > 0; }, kWaitMs));
  EXPECT_EQ(sheet->grid()->controller->itemList.size(), 2000u);
  // Out of 2000 styles, no more than 42 tiles may be visible at once.
  EXPECT_LE(tiles(), 7 * 6);
  // Each ImageBox stands for a picture load, so this bounds the loads started.
  EXPECT_LE(int(sheet->findChildren<widgets::ImageBox*>().size()), 7 * 6) << "pictures asked for tiles out of view";

  // Scrolled to the end, the last styles have tiles and the first ones have let theirs go.
  auto* rows = sheet->grid()->findChild<QScrollArea*>(QStringLiteral("styleGridRows"));
  ASSERT_NE(rows, nullptr);
  rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
  settle();
  // Runs pending deleteLater calls so tiles released by the scroll are really gone before
  // gridTile0 is looked up.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("gridTile1999")), nullptr);
  EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("gridTile0")), nullptr);
  EXPECT_LE(tiles(), 7 * 6);
  delete panel;
}

TEST_F(StyleSheetTest, ThousandsOfCategoriesOpenTheSheetOnOneTabBarThatScrolls) {
  std::vector<std::pair<std::string, int>> many;
  // Ids start at 1000, so the second tab's category id is 1001.
  for (int i = 0; i < 3000; ++i) many.push_back({"category " + std::to_string(i), 1000 + i});
  setCategories(many);
  setStyles(3);
  MoreStylePanel* panel = showPanel();
  StyleGridBox* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  // The bar has no child widgets, so its tabs are drawn rather than built as one widget per
  // category.
  EXPECT_TRUE(sheet->tabBar()->findChildren<QWidget*>().isEmpty()) << "one widget per category";
  // The bar's visible part fits inside the panel; the rest is reached by scrolling.
  EXPECT_LE(sheet->tabBar()->visibleRegion().boundingRect().width(), sheet->panel()->width());
  QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabRect(1).center());
  ASSERT_TRUE(base::processEventsUntil([&] { return requestedCategoryIds().size() == 2; }, kWaitMs));
  EXPECT_EQ(requestedCategoryIds().last(), QStringLiteral("1001"));
  delete panel;
}

// A tab bar wider than the panel scrolls inside it, on the sheet's own dark ground: no band of
// another colour behind the tabs.
TEST_F(StyleSheetTest, AScrollingTabBarLiesOnTheSheetsPanel) {
  // Four long names make the bar wider than the panel, which is what brings in the tagTabScroller
  // checked below.
  setCategories({{"category one", 1}, {"category two", 2}, {"category three", 3}, {"category four", 4}});
  setStyles(3);
  MoreStylePanel* panel = showPanel();
  StyleGridBox* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->findChild<QScrollArea*>(QStringLiteral("tagTabScroller")), nullptr);
  settle();
  const QImage shot = sheet->panel()->grab().toImage();
  const double ratio = shot.devicePixelRatio();
  const QColor dark = QColor::fromRgba(art_merge::look::sheetFill);
  QWidget* bar = sheet->tabBar();
  // Corners of the first two tabs, whose names are centred, and the middle of the bar's visible part.
  for (const QPoint at : {QPoint(2, 2), QPoint(sheet->tabRect(1).left() + 2, 2),
                          QPoint(bar->visibleRegion().boundingRect().center().x(), 1)}) {
    const QPoint inPanel = bar->mapTo(sheet->panel(), at);
    ASSERT_TRUE(sheet->panel()->rect().contains(inPanel));
    EXPECT_EQ(shot.pixelColor(inPanel * ratio).name().toStdString(), dark.name().toStdString())
        << inPanel.x() << "," << inPanel.y();
  }
  delete panel;
}

// The custom tile's picker takes any file, but only a picture that reads whole within the size the
// window takes style pictures at becomes the style; anything else is explained and changes nothing.
TEST_F(StyleSheetTest, ACustomStyleIsTakenOnlyWhenThePickedFileIsAUsablePicture) {
  QTemporaryDir dir;
  // Returns the path even if the file could not be opened; the EXPECT records that failure.
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  // Random pixels keep the PNG from compressing small, so cutting it in half below leaves a
  // picture that cannot be read whole.
  QImage noise(300, 300, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, QRandomGenerator::global()->generate());
  const QString good = dir.filePath(QStringLiteral("good.png"));
  ASSERT_TRUE(noise.save(good));
  QFile whole(good);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray png = whole.readAll();
  // One pixel past 4096 on each side; a one-bit format keeps the file itself small.
  QImage huge(4097, 4097, QImage::Format_Mono);
  huge.fill(1);
  const QString oversized = dir.filePath(QStringLiteral("huge.png"));
  ASSERT_TRUE(huge.save(oversized));

  struct Case {
    const char* what;
    QString path;
    bool isTaken;
  };
  const std::vector<Case> cases = {
      {"a shell script", write(QStringLiteral("run.sh"), "#!/bin/sh\necho styled\n"), false},
      {"a truncated PNG", write(QStringLiteral("cut.png"), png.left(png.size() / 2)), false},
      {"a picture beyond 4096 x 4096 px", oversized, false},
      {"a missing file", dir.filePath(QStringLiteral("gone.png")), false},
      {"a picture", good, true},
  };
  setCategories({{"ink", 11}});
  setStyles(3);
  MoreStylePanel* panel = showPanel();
  auto* strip = panel->findChild<PanelListview*>();
  ASSERT_NE(strip, nullptr);
  // A reference, so the checks below read the state as each pick leaves it.
  const art_merge::MoreStyleState& state = *panel->bloc()->state();
  // A copy from before any pick, to show rejected files leave the more-style item as it was.
  const PicItem before = state.moreStyleItem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearToast();
    chosenStyles_.clear();
    // Each case swaps in a picker that returns its own path.
    art_merge::setStylePicker([path = c.path] { return pickedFile(path); });
    base::runToCompletion(strip->pickCustom(), kWaitMs);
    settle();
    // Picking has ended after every case, whether the file was taken or rejected.
    EXPECT_FALSE(strip->isPicking());
    if (c.isTaken) {
      ASSERT_EQ(chosenStyles_.size(), 1u);
      EXPECT_EQ(chosenStyles_.front().picItem.img, c.path);
      EXPECT_EQ(state.customStylePic, c.path);
      EXPECT_TRUE(toastText().isEmpty()) << toastText().toStdString();
    } else {
      EXPECT_TRUE(chosenStyles_.empty());
      EXPECT_TRUE(state.customStylePic.isEmpty());
      EXPECT_EQ(state.moreStyleItem.img, before.img);
      // Every rejected file, whatever its kind, gets the same localised not-a-picture message.
      EXPECT_EQ(toastText(), l10n::I18N::text(l10n::LangKey::custom_style_not_picture));
    }
  }
  // Puts back the default picker so later tests do not get this case's path.
  art_merge::setStylePicker({});
  delete panel;
}

}  // namespace
}  // namespace art_merge_test
