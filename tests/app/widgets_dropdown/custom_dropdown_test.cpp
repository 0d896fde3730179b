#include <memory>

#include <gtest/gtest.h>
#include <QAnimationDriver>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/dropdown/animated_section.h"
#include "app/widgets/dropdown/custom_dropdown.h"
#include "app/widgets/dropdown/drop_down_field.h"
#include "app/widgets/dropdown/dropdown_overlay.h"
#include "app/widgets/dropdown/items_list.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/utils/qt_printers.h"

using namespace widgets;

namespace {

const QColor kHighlight = QColor::fromRgb(0x3A, 0xB0, 0xFA);

QStringList rowTexts(const DropdownOverlay* overlay) {
  QStringList texts;
  if (overlay->listBox()) {
    for (const DropdownItemRow* row : overlay->listBox()->rows()) texts << row->text();
  }
  return texts;
}

QStringList highlightedTexts(const DropdownOverlay* overlay) {
  QStringList texts;
  if (overlay->listBox()) {
    for (const DropdownItemRow* row : overlay->listBox()->rows())
      if (row->isHighlighted()) texts << row->text();
  }
  return texts;
}

DropdownItemRow* rowNamed(const DropdownOverlay* overlay, const QString& text) {
  if (!overlay->listBox()) return nullptr;
  for (DropdownItemRow* row : overlay->listBox()->rows())
    if (row->text() == text) return row;
  return nullptr;
}

// Drives the panel's animation to whichever end it is heading for, through its own clock.
void runAnimationToEnd(DropdownOverlay* overlay) {
  QVariantAnimation* anim = overlay->section()->animController();
  anim->setCurrentTime(anim->direction() == QAbstractAnimation::Forward ? anim->duration() : 0);
}

// Stands in for the animation clock while installed: its time never moves, so animations go only
// where a test sets them. With the real clock a loaded machine could run a roll-up to its end
// inside a test's own processEvents(), and the layer's deleteLater() from that tick waits for the
// outermost loop, not the nested one the test then waits in.
class StoppedAnimationClock : public QAnimationDriver {
 public:
  qint64 elapsed() const override { return 0; }
};

// A shown window of 400 x 600, one design unit per pixel, with a caller-owned controller.
class CustomDropdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.install();
    plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
    window = std::make_unique<QWidget>();
    window->resize(400, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    window.reset();
    clock.uninstall();
  }

  CustomDropdown* addDropdown(const QStringList& items, QPoint at = {20, 20}, CustomDropdownSettings settings = {}) {
    settings.items = items;
    if (!settings.controller) settings.controller = &controller;
    if (!settings.onChanged) settings.onChanged = [this](const QString& value) { reported << value; };
    auto* dropdown = new CustomDropdown(std::move(settings), window.get());
    dropdown->setGeometry(QRect(at, QSize(340, 44)));
    dropdown->show();
    return dropdown;
  }

  // A press and release at `pos` of the window; hit testing decides which widget gets it.
  void tapAt(QPoint pos) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
    QCoreApplication::processEvents();
  }
  void tapOn(QWidget* widget) { tapAt(widget->mapTo(window.get(), widget->rect().center())); }

  DropdownOverlay* open(CustomDropdown* dropdown) {
    tapOn(dropdown->field());
    DropdownOverlay* overlay = dropdown->overlay();
    if (overlay) runAnimationToEnd(overlay);
    return overlay;
  }

  // Lets a closing panel run back and answers whether its layer then went away.
  ::testing::AssertionResult runsBackAndGoes(QPointer<DropdownOverlay> overlay) {
    if (!overlay) return ::testing::AssertionFailure() << "the layer went before its roll-up had run back";
    if (overlay->isOpen()) return ::testing::AssertionFailure() << "the panel is still open";
    const QVariantAnimation* anim = overlay->section()->animController();
    if (anim->state() != QAbstractAnimation::Running || anim->direction() != QAbstractAnimation::Backward)
      return ::testing::AssertionFailure() << "the panel is not rolling up";
    runAnimationToEnd(overlay);
    if (base::processEventsUntil([&] { return overlay.isNull(); }, 2000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the layer outlived its roll-up";
  }

  StoppedAnimationClock clock;
  base::WindowScope scope;
  std::unique_ptr<QWidget> window;
  DropdownTextController controller;
  QStringList reported;
};

struct ListingCase {
  const char* name;
  QStringList items;
  QString chosen;
  QStringList listed;
  QStringList highlighted;
};

class DropdownListingTest : public CustomDropdownTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(DropdownListingTest, ListsTheItemsAroundTheChosenValue) {
  const ListingCase& c = GetParam();
  controller.setText(c.chosen);
  CustomDropdown* dropdown = addDropdown(c.items);
  DropdownOverlay* overlay = open(dropdown);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->headerText(), c.chosen);
  EXPECT_EQ(overlay->items(), c.listed);
  EXPECT_EQ(rowTexts(overlay), c.listed);
  EXPECT_EQ(highlightedTexts(overlay), c.highlighted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DropdownListingTest,
    ::testing::Values(ListingCase{"ThreeItemsKeepAndHighlightTheChosen", {"A", "B", "C"}, "B", {"A", "B", "C"}, {"B"}},
                      ListingCase{"FourItemsLeaveTheChosenOut", {"A", "B", "C", "D"}, "B", {"A", "C", "D"}, {}},
                      ListingCase{"NothingChosenListsAll", {"A", "B", "C", "D"}, "", {"A", "B", "C", "D"}, {}},
                      ListingCase{"ChosenValueNotInTheList", {"A", "B", "C", "D"}, "Z", {"A", "B", "C", "D"}, {}},
                      ListingCase{"EveryCopyOfTheChosenGoes", {"A", "B", "C", "B"}, "B", {"A", "C"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CustomDropdownTest, PickingANewEntryAsTheFirstActionStoresReportsAndCloses) {
  CustomDropdown* dropdown = addDropdown({"PS 2022", "PS 2023", "PS 2024"});
  QPointer<DropdownOverlay> overlay = open(dropdown);
  ASSERT_TRUE(overlay);

  tapOn(rowNamed(overlay, "PS 2023"));

  EXPECT_EQ(controller.text(), "PS 2023");
  EXPECT_EQ(reported, QStringList{"PS 2023"});
  EXPECT_EQ(dropdown->field()->displayText(), "PS 2023");
  EXPECT_TRUE(runsBackAndGoes(overlay));
  EXPECT_EQ(dropdown->overlay(), nullptr);

  // Each opening starts from the value kept in the controller.
  DropdownOverlay* again = open(dropdown);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->headerText(), "PS 2023");
  EXPECT_EQ(highlightedTexts(again), QStringList{"PS 2023"});
}

TEST_F(CustomDropdownTest, PickingTheEntryAlreadyShownOnlyCloses) {
  controller.setText("B");
  CustomDropdown* dropdown = addDropdown({"A", "B", "C"});
  QPointer<DropdownOverlay> overlay = open(dropdown);
  ASSERT_TRUE(overlay);

  tapOn(rowNamed(overlay, "B"));

  EXPECT_EQ(controller.text(), "B");
  EXPECT_TRUE(reported.isEmpty());
  EXPECT_TRUE(runsBackAndGoes(overlay));
}

TEST_F(CustomDropdownTest, TapOutsideTheEntriesClosesWithoutAPick) {
  CustomDropdown* dropdown = addDropdown({"A", "B", "C"});
  const QPoint fieldCentre = dropdown->geometry().center();
  for (const QPoint outside : {QPoint(395, 595), QPoint(2, 2), fieldCentre}) {
    SCOPED_TRACE(testing::Message() << outside.x() << "," << outside.y());
    QPointer<DropdownOverlay> overlay = open(dropdown);
    ASSERT_TRUE(overlay);
    tapAt(outside);
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->isOpen());
    // Taps during the roll-up pick nothing.
    overlay->pick("A");
    EXPECT_TRUE(runsBackAndGoes(overlay));
  }
  EXPECT_TRUE(controller.text().isEmpty());
  EXPECT_TRUE(reported.isEmpty());
}

TEST_F(CustomDropdownTest, HintFallsBackToSelectValue) {
  struct HintCase {
    std::optional<QString> hint;
    QString shown;
  };
  for (const HintCase& c : {HintCase{std::nullopt, "Select value"}, HintCase{QString("PS 2023"), "PS 2023"}}) {
    SCOPED_TRACE(c.shown.toStdString());
    CustomDropdownSettings settings;
    settings.hintText = c.hint;
    CustomDropdown* dropdown = addDropdown({"A"}, {20, 20}, settings);
    EXPECT_TRUE(dropdown->field()->isShowingHint());
    EXPECT_EQ(dropdown->field()->displayText(), c.shown);
    QPointer<DropdownOverlay> overlay = open(dropdown);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->header()->text(), c.shown);
    EXPECT_EQ(overlay->header()->style(), dropdown->look().hintStyle);
    overlay->closePanel();
    EXPECT_TRUE(runsBackAndGoes(overlay));
    delete dropdown;
  }
}

TEST_F(CustomDropdownTest, CallerStylesOverrideOnlyWhatTheySet) {
  CustomDropdownSettings settings;
  settings.hintStyle = {QColor(Qt::white), 20, std::nullopt};
  settings.selectedStyle = {QColor(Qt::white), 20, std::nullopt};
  settings.listItemStyle = {std::nullopt, std::nullopt, 700};
  const DropdownLook look = addDropdown({"A"}, {20, 20}, settings)->look();

  EXPECT_EQ(look.hintStyle, (DropdownTextStyle{QColor(Qt::white), 20, 400}));
  EXPECT_EQ(look.selectedStyle, (DropdownTextStyle{QColor(Qt::white), 20, 500}));
  EXPECT_EQ(look.listItemStyle, (DropdownTextStyle{std::nullopt, 16, 700}));

  const DropdownLook defaults = addDropdown({"A"})->look();
  EXPECT_EQ(defaults.hintStyle, (DropdownTextStyle{QColor::fromRgb(0xA7, 0xA7, 0xA7), 16, 400}));
  EXPECT_EQ(defaults.selectedStyle, (DropdownTextStyle{std::nullopt, 16, 500}));
  EXPECT_EQ(defaults.listItemStyle, (DropdownTextStyle{std::nullopt, 16, std::nullopt}));
}

TEST_F(CustomDropdownTest, PanelOpensBelowOrAboveTheField) {
  struct PlacementCase {
    const char* name;
    int fieldTop;
    int entries;
    bool below;
  };
  for (const PlacementCase& c :
       {PlacementCase{"top, short list", 20, 3, true}, PlacementCase{"top, long list", 20, 8, true},
        PlacementCase{"bottom, short list", 556, 3, false}, PlacementCase{"bottom, no entries", 556, 0, true},
        PlacementCase{"list just too tall", 600 - 180, 8, false},
        PlacementCase{"list just fits", 600 - 181, 8, true}}) {
    SCOPED_TRACE(c.name);
    QStringList items;
    for (int i = 0; i < c.entries; ++i) items << QString("Item %1").arg(i);
    CustomDropdown* dropdown = addDropdown(items, {30, c.fieldTop});
    QPointer<DropdownOverlay> overlay = open(dropdown);
    ASSERT_TRUE(overlay);
    const QRect field = dropdown->geometry();
    const QRect box = overlay->panelBoxRect();
    EXPECT_EQ(overlay->isShowingBelow(), c.below);
    EXPECT_EQ(box.left(), field.left());
    EXPECT_EQ(box.width(), field.width());
    if (c.below) {
      EXPECT_EQ(box.top(), field.top());
    } else {
      EXPECT_EQ(box.bottom() + 1, field.top() + 48);
    }
    // The arrow points away from the field.
    EXPECT_EQ(overlay->header()->isArrowUp(), c.below);
    // The box sits where it was placed, on the window.
    EXPECT_EQ(overlay->panelBox()->mapTo(window.get(), QPoint(0, 0)), box.topLeft());
    overlay->closePanel();
    EXPECT_TRUE(runsBackAndGoes(overlay));
    delete dropdown;
  }
}

TEST_F(CustomDropdownTest, PanelHeightFollowsTheNumberOfEntries) {
  for (int entries : {0, 1, 4, 5, 7, 12}) {
    SCOPED_TRACE(entries);
    QStringList items;
    for (int i = 0; i < entries; ++i) items << QString("Item %1").arg(i);
    CustomDropdown* dropdown = addDropdown(items);
    QPointer<DropdownOverlay> overlay = open(dropdown);
    ASSERT_TRUE(overlay);
    const int header = overlay->header()->height();
    EXPECT_EQ(header, dropdown->height());
    if (entries == 0) {
      EXPECT_EQ(overlay->listBox(), nullptr);
      EXPECT_EQ(overlay->panelBoxRect().height(), header + 12);
    } else if (entries < 5) {
      const int rowHeight = overlay->listBox()->rows().first()->height();
      EXPECT_EQ(overlay->panelBoxRect().height(), header + entries * rowHeight);
      EXPECT_EQ(overlay->listBox()->verticalScrollBar()->maximum(), 0);
    } else {
      EXPECT_EQ(overlay->panelBoxRect().height(), 225);
      EXPECT_EQ(overlay->listBox()->geometry().bottom() + 1, 225);
      // Rows that do not fit scroll, with the thumb in sight.
      const int rowHeight = overlay->listBox()->rows().first()->height();
      const bool overflows = entries * rowHeight > overlay->listBox()->height();
      EXPECT_EQ(overlay->listBox()->verticalScrollBar()->maximum() > 0, overflows);
      EXPECT_EQ(overlay->listBox()->verticalScrollBar()->isVisible(), overflows);
    }
    overlay->closePanel();
    EXPECT_TRUE(runsBackAndGoes(overlay));
    delete dropdown;
  }
}

TEST_F(CustomDropdownTest, PanelUnrollsFromNothingAndRollsBackBeforeItGoes) {
  CustomDropdown* dropdown = addDropdown({"A", "B"});
  tapOn(dropdown->field());
  QPointer<DropdownOverlay> overlay = dropdown->overlay();
  ASSERT_TRUE(overlay);
  AnimatedSection* section = overlay->section();
  EXPECT_EQ(section->value(), 0.0);
  EXPECT_EQ(section->height(), 0);

  runAnimationToEnd(overlay);
  EXPECT_EQ(section->value(), 1.0);
  EXPECT_EQ(section->geometry(), section->fullGeometry());
  // The area reaches 12 beyond the box at the sides and the bottom.
  EXPECT_EQ(section->fullGeometry(), overlay->panelBoxRect().adjusted(-12, 0, 12, 12));

  overlay->closePanel();
  QCoreApplication::processEvents();
  EXPECT_TRUE(overlay) << "the layer stays until the roll-up has run back";
  EXPECT_EQ(dropdown->overlay(), overlay.data());
  EXPECT_TRUE(runsBackAndGoes(overlay));
  EXPECT_EQ(dropdown->overlay(), nullptr);
}

TEST_F(CustomDropdownTest, FieldReportsEachNewNonEmptyValueWhileItHasACallback) {
  CustomDropdown* dropdown = addDropdown({"A", "B"});
  for (const char* value : {"A", "", "A", "B"}) controller.setText(value);
  EXPECT_EQ(reported, (QStringList{"A", "A", "B"}));

  dropdown->setOnChanged(nullptr);
  controller.setText("C");
  dropdown->setOnChanged([this](const QString& value) { reported << value; });
  controller.setText("C");  // no notification: unchanged
  controller.setText("D");
  EXPECT_EQ(reported, (QStringList{"A", "A", "B", "D"}));
}

TEST_F(CustomDropdownTest, ValueAlreadyHeldWhenBuiltIsReportedOnItsFirstChangeOnly) {
  controller.setText("A");
  addDropdown({"A", "B"});
  controller.setText("B");
  controller.setText("B");
  EXPECT_EQ(reported, QStringList{"B"});
}

TEST_F(CustomDropdownTest, DisposingTheControlRemovesAnOpenPanel) {
  CustomDropdown* dropdown = addDropdown({"A", "B"});
  QPointer<DropdownOverlay> overlay = open(dropdown);
  ASSERT_TRUE(overlay);
  delete dropdown;
  EXPECT_TRUE(base::processEventsUntil([&] { return overlay.isNull(); }, 2000));
  tapAt({395, 595});  // nothing left to receive it
}

TEST_F(CustomDropdownTest, CallbackThatDisposesTheControlDuringAPickIsSafe) {
  QPointer<CustomDropdown> dropdown;
  CustomDropdownSettings settings;
  settings.onChanged = [&](const QString& value) {
    reported << value;
    delete dropdown.data();
  };
  dropdown = addDropdown({"A", "B", "C"}, {20, 20}, settings);
  QPointer<DropdownOverlay> overlay = open(dropdown);
  ASSERT_TRUE(overlay);
  tapOn(rowNamed(overlay, "C"));
  EXPECT_EQ(reported, QStringList{"C"});
  EXPECT_TRUE(dropdown.isNull());
  EXPECT_TRUE(base::processEventsUntil([&] { return overlay.isNull(); }, 2000));
}

TEST_F(CustomDropdownTest, ControllerGoneBeforeTheControlLeavesItEmpty) {
  auto own = std::make_unique<DropdownTextController>("A");
  CustomDropdownSettings settings;
  settings.controller = own.get();
  CustomDropdown* dropdown = addDropdown({"A", "B"}, {20, 20}, settings);
  own.reset();
  EXPECT_EQ(dropdown->field()->displayText(), "Select value");
  QPointer<DropdownOverlay> overlay = open(dropdown);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->headerText(), "");
  tapOn(rowNamed(overlay, "B"));
  EXPECT_TRUE(reported.isEmpty());
  EXPECT_TRUE(runsBackAndGoes(overlay));
}

TEST_F(CustomDropdownTest, PanelFollowsTheFieldWhenTheWindowChanges) {
  CustomDropdown* dropdown = addDropdown({"A", "B"}, {20, 100});
  QPointer<DropdownOverlay> overlay = open(dropdown);
  ASSERT_TRUE(overlay);
  dropdown->move(40, 150);
  window->resize(500, 700);
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay->geometry(), window->rect());
  EXPECT_EQ(overlay->panelBox()->mapTo(window.get(), QPoint(0, 0)), QPoint(40, 150));
}

TEST_F(CustomDropdownTest, RowsLightUpWhenChosenHoveredOrPressed) {
  controller.setText("B");
  CustomDropdown* dropdown = addDropdown({"A", "B", "C"});
  DropdownOverlay* overlay = open(dropdown);
  ASSERT_NE(overlay, nullptr);
  DropdownItemRow* chosen = rowNamed(overlay, "B");
  DropdownItemRow* other = rowNamed(overlay, "C");
  QCoreApplication::processEvents();
  EXPECT_EQ(chosen->grab().toImage().pixelColor(2, 2), kHighlight);
  EXPECT_NE(other->grab().toImage().pixelColor(2, 2), kHighlight);

  const QPoint otherCentre = other->mapTo(window.get(), other->rect().center());
  QTest::mouseMove(window->windowHandle(), otherCentre);
  QCoreApplication::processEvents();
  EXPECT_TRUE(other->isHighlighted()) << "hovered";
  QTest::mouseMove(window->windowHandle(), QPoint(395, 595));
  QCoreApplication::processEvents();
  EXPECT_FALSE(other->isHighlighted());

  QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, otherCentre);
  QCoreApplication::processEvents();
  EXPECT_TRUE(other->isHighlighted()) << "pressed";
  EXPECT_EQ(other->grab().toImage().pixelColor(2, 2), kHighlight);
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, otherCentre);
  EXPECT_EQ(reported, QStringList{"C"});
}

// A page's dropdown under the window's dialog overlay, and the real user: one inside a dialog.
TEST_F(CustomDropdownTest, PanelJoinsTheDialogOverlayItSitsIn) {
  OverlayHost* host = installOverlay(window.get());
  CustomDropdown* onPage = addDropdown({"A", "B"});
  QPointer<DropdownOverlay> overlay = open(onPage);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->parentWidget(), window.get());
  tapOn(rowNamed(overlay, "B"));
  EXPECT_EQ(reported, QStringList{"B"});
  EXPECT_TRUE(runsBackAndGoes(overlay));
  delete onPage;
  reported.clear();
  controller.clear();

  auto* view = new QWidget;
  view->setFixedSize(380, 200);
  CustomDropdownSettings settings;
  settings.items = {"PS 2022", "PS 2023", "PS 2024"};
  settings.controller = &controller;
  settings.hintText = "PS 2024";
  settings.onChanged = [this](const QString& value) { reported << value; };
  auto* inDialog = new CustomDropdown(settings, view);
  inDialog->setGeometry(20, 20, 340, 44);
  const DialogId dialog = host->showDialog(view, true, 0x80000000);
  QCoreApplication::processEvents();

  overlay = open(inDialog);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->parentWidget(), host);
  tapOn(rowNamed(overlay, "PS 2022"));
  EXPECT_EQ(reported, QStringList{"PS 2022"});
  EXPECT_TRUE(runsBackAndGoes(overlay));

  overlay = open(inDialog);
  ASSERT_TRUE(overlay);
  tapAt({395, 595});  // over the dialog's mask, which the panel's layer covers
  EXPECT_TRUE(runsBackAndGoes(overlay));
  EXPECT_TRUE(host->isDialogOpen(dialog));
}

}  // namespace
