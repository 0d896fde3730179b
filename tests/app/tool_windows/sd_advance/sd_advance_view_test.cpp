// The advanced settings screen in its window: the page (bloc and view on the frame) over the same real
// peers as the bloc's tests, driven through its widgets on the offscreen platform.
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "app/tool_windows/frame/tool_window_view.h"
#include "app/tool_windows/sd_advance/sd_advance_view.h"
#include "app/utils/launch_web.h"
#include "app/widgets/dropdown_btn/dropdown_btn.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/base/async.h"
#include "tests/app/tool_windows/sd_advance/sd_advance_fixture.h"

namespace sd_advance_test {
namespace {

using sd_advance::SdAdvancePage;

// Builds the whole page under root_ and reaches its widgets by object name.
class SdAdvanceViewTest : public SdAdvanceFixture {
 protected:
  // With waitForInit false the caller can look at the page before its first load ends.
  SdAdvancePage* openPage(const QString& operation, bool waitForInit = true) {
    router_wrapper::RouteSettings settings{QStringLiteral("AI_SD_ADVANCE"),
                                           Json{{"currentOperate", operation.toStdString()}}};
    page_ = new SdAdvancePage(client_->windowController(20), settings);
    // The layout is made once; later pages in the same test go into it.
    if (!root_->layout()) {
      auto* layout = new QVBoxLayout(root_.get());
      layout->setContentsMargins(0, 0, 0, 0);
    }
    root_->layout()->addWidget(page_);
    if (waitForInit) {
      EXPECT_TRUE(waitInited(*page_->bloc()));
      settle();
    }
    return page_;
  }
  template <class W = QWidget>
  W* find(const char* name) const {
    // Searches all descendants; the result is null when no widget has that name.
    return page_->findChild<W*>(QString::fromLatin1(name));
  }
  // Whether the panel holding that control is on show (an empty place keeps its room).
  bool offered(const char* name) const {
    QWidget* control = find(name);
    // Visibility is judged relative to root_, so it answers the same whether or not root_ is on
    // screen; a missing control counts as not offered.
    return control && control->isVisibleTo(root_.get());
  }
  static void typeInto(QWidget* field, const QString& keys) {
    field->setFocus();
    // One key at a time, so each character is a separate edit reaching the bloc.
    QTest::keyClicks(field, keys);
    settle();
  }
  const ai_engine::StableDiffusionAdvanceCfg& record() const { return *page_->bloc()->state()->record(); }

  SdAdvancePage* page_ = nullptr;
};

// Seed is offered for all but art_fusion, and picture difference only for repaint and
// similarity_graph. Every operation shows 30, 7, -1, alpha and DPM++ 2M Karras.
TEST_F(SdAdvanceViewTest, EachOperationShowsItsPanelsWithTheRecordsValues) {
  struct Case {
    QString operation;
    bool seed;
    bool picDiff;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("text_to_pic"), true, false},     {QStringLiteral("line_draft_coloring"), true, false},
      {QStringLiteral("expand_pic"), true, false},      {QStringLiteral("non_destructive"), true, false},
      {QStringLiteral("art_fusion"), false, false},     {QStringLiteral("repaint"), true, true},
      {QStringLiteral("similarity_graph"), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation.toStdString());
    openPage(c.operation);
    EXPECT_TRUE(offered("modelDropdown"));
    EXPECT_TRUE(offered("samplerDropdown"));
    EXPECT_TRUE(offered("samplingStepField"));
    EXPECT_TRUE(offered("textStrengthField"));
    EXPECT_EQ(offered("randomSeedField"), c.seed);
    EXPECT_EQ(offered("picDiffField"), c.picDiff);
    EXPECT_EQ(find<QLineEdit>("samplingStepField")->text(), "30");
    EXPECT_EQ(find<QLineEdit>("textStrengthField")->text(), "7");
    // Read even where the seed panel is hidden; the field still carries the record's value.
    EXPECT_EQ(find<QLineEdit>("randomSeedField")->text(), "-1");
    EXPECT_EQ(find<widgets::DropdownBtn>("modelDropdown")->value(), "alpha");
    EXPECT_EQ(find<widgets::DropdownBtn>("samplerDropdown")->value(), "DPM++ 2M Karras");
    if (c.operation == "repaint") EXPECT_EQ(find<QLineEdit>("picDiffField")->text(), "0.75");
    // The places of the grid keep one width, offered or not.
    EXPECT_EQ(find("modelDropdown")->width(), find("samplerDropdown")->width());
    // Removes the page from root_, so the next case's search finds only the new one.
    delete page_;
  }
}

TEST_F(SdAdvanceViewTest, UntilTheFirstLoadingEndsOnlyTheLoadingViewIsSeen) {
  // The delayed WebUI keeps the first load pending long enough to see the loading view.
  webui_.setFault(QString(), fake_sd_webui::Fault::Delay, 1500);
  openPage(QStringLiteral("repaint"), false);
  settle();
  auto* view = page_->view();
  EXPECT_EQ(view->pageWrapper()->viewStat(), bramble::ViewStat::LOADING);
  EXPECT_FALSE(offered("modelDropdown"));
  ASSERT_TRUE(waitInited(*page_->bloc()));
  settle();
  EXPECT_EQ(view->pageWrapper()->viewStat(), bramble::ViewStat::INITED);
  EXPECT_TRUE(offered("modelDropdown"));
}

// While the reload runs, the engine object is still the first one, yet the loading view already
// hides the fields.
TEST_F(SdAdvanceViewTest, AReloadOnAdvancedChangedShowsTheLoadingViewUntilTheNewEngineIsInstalled) {
  openPage(QStringLiteral("repaint"));
  auto* view = page_->view();
  ASSERT_TRUE(offered("samplingStepField"));
  const auto firstEngine = page_->bloc()->state()->aiEngine;
  webui_.setFault(QString(), fake_sd_webui::Fault::Delay, 1500);
  deliver(kChanged, Json{{"windowId", 20}}, kEngineListWindowId);
  ASSERT_TRUE(
      base::processEventsUntil([&] { return view->pageWrapper()->viewStat() == bramble::ViewStat::LOADING; }, kWaitMs))
      << "no field to edit while the record is being replaced";
  EXPECT_FALSE(offered("samplingStepField"));
  EXPECT_EQ(page_->bloc()->state()->aiEngine, firstEngine);
  ASSERT_TRUE(base::processEventsUntil([&] { return page_->bloc()->state()->aiEngine != firstEngine; }, kWaitMs));
  settle();
  EXPECT_EQ(view->pageWrapper()->viewStat(), bramble::ViewStat::INITED);
  EXPECT_TRUE(offered("samplingStepField"));
}

TEST_F(SdAdvanceViewTest, FieldsKeepOnlyTheirCharactersAndLength) {
  openPage(QStringLiteral("repaint"));
  struct Case {
    const char* field;
    QString keys;
    QString shown;
  };
  // Letters and a second minus are dropped. Steps keep at most three characters ("12345" shows
  // "123"), strength takes no point, picture difference keeps its point, and the seed keeps a
  // leading minus.
  for (const Case& c : std::vector<Case>{{"samplingStepField", "1a-2x9", "129"},
                                         {"samplingStepField", "12345", "123"},
                                         {"textStrengthField", "2.5", "25"},
                                         {"picDiffField", "0.5x", "0.5"},
                                         {"randomSeedField", "-1.2a3", "-123"}}) {
    SCOPED_TRACE(c.keys.toStdString());
    auto* field = find<QLineEdit>(c.field);
    field->selectAll();
    // Backspace over the full selection empties the field before the keys go in.
    QTest::keyClick(field, Qt::Key_Backspace);
    typeInto(field, c.keys);
    EXPECT_EQ(field->text(), c.shown);
  }
  // Pasted text is filtered the same way.
  auto* steps = find<QLineEdit>("samplingStepField");
  steps->selectAll();
  QTest::keyClick(steps, Qt::Key_Backspace);
  steps->insert(QStringLiteral("9z9"));
  // The test emits textEdited itself, so the view's edit handler runs on the inserted text.
  emit steps->textEdited(steps->text());
  settle();
  EXPECT_EQ(steps->text(), "99");
  // The filtered "99" reached the record as well.
  EXPECT_EQ(record().sampling_step, 99);
}

// Seed edits are stored as typed but only Return sends a message. Text that is not a whole number
// keeps the stored value, and the reset button's handler restores -1 without a message.
TEST_F(SdAdvanceViewTest, TheSeedIsStoredAsTypedAndOnlyEnterTellsTheMainWindow) {
  openPage(QStringLiteral("text_to_pic"));
  callsToMain();
  auto* seed = find<QLineEdit>("randomSeedField");
  seed->selectAll();
  typeInto(seed, QStringLiteral("-12"));
  EXPECT_EQ(record().random_seed, -12);
  EXPECT_TRUE(callsToMain().isEmpty());
  QTest::keyClick(seed, Qt::Key_Return);
  EXPECT_EQ(callsToMain(), QStringList{kChanged});

  // Texts that are no whole number leave the stored seed.
  seed->selectAll();
  // The emptied field is no number, so -12 stays stored.
  QTest::keyClick(seed, Qt::Key_Backspace);
  settle();
  EXPECT_EQ(record().random_seed, -12);
  typeInto(seed, QStringLiteral("-"));
  EXPECT_EQ(record().random_seed, -12);
  // The field now reads "-"; "7" makes it "-7" and the second minus is dropped, so -7 is stored.
  typeInto(seed, QStringLiteral("7-"));
  EXPECT_EQ(record().random_seed, -7);

  page_->view()->onSeedReset();
  settle();
  EXPECT_EQ(record().random_seed, -1);
  EXPECT_EQ(seed->text(), "-1");
  EXPECT_TRUE(callsToMain().isEmpty());
}

TEST_F(SdAdvanceViewTest, TypingAndTheStepButtonsGoThroughTheBloc) {
  openPage(QStringLiteral("repaint"));
  callsToMain();
  auto* steps = find<QLineEdit>("samplingStepField");
  steps->selectAll();
  // "2", "20", "200": the last one is clamped to 150 with the toast, while the field shows the
  // text as typed.
  typeInto(steps, QStringLiteral("200"));
  EXPECT_EQ(record().sampling_step, 150);
  EXPECT_EQ(steps->text(), "200");
  EXPECT_EQ(toastText(), QStringLiteral("请输入1~150范围的数"));
  EXPECT_EQ(callsToMain().size(), 3);  // one per keystroke

  // The picture difference's up button: 0.75 to 0.76, shown in its field and on its slider.
  QTest::mouseClick(find("picDiffUp"), Qt::LeftButton);
  settle();
  EXPECT_EQ(record().pic_diff, 0.76);
  EXPECT_EQ(find<QLineEdit>("picDiffField")->text(), "0.76");
  EXPECT_EQ(callsToMain(), QStringList{kChanged});
}

TEST_F(SdAdvanceViewTest, SliderMovesGiveTheDivisionsValues) {
  openPage(QStringLiteral("repaint"));
  auto* steps = find<QSlider>("samplingStepSlider");
  auto* strength = find<QSlider>("textStrengthSlider");
  auto* diff = find<QSlider>("picDiffSlider");
  // Division to stored value, for example steps 75 gives 150, strength 6 gives 4, and picture
  // difference 49 gives 0.98.
  const std::vector<std::tuple<QSlider*, int, double>> moves = {
      {steps, 1, 2},    {steps, 2, 4},      {steps, 74, 148}, {steps, 75, 150}, {strength, 1, 1},
      {strength, 6, 4}, {strength, 50, 30}, {diff, 1, 0.03},  {diff, 49, 0.98}, {diff, 50, 1.0},
  };
  for (const auto& [slider, division, stored] : moves) {
    SCOPED_TRACE(slider->objectName().toStdString() + " " + std::to_string(division));
    slider->setValue(division);
    settle();
    const auto type = slider == steps      ? sd_advance::AdvancedInputType::sampling_step
                      : slider == strength ? sd_advance::AdvancedInputType::text_strength
                                           : sd_advance::AdvancedInputType::pic_diff;
    EXPECT_DOUBLE_EQ(page_->bloc()->state()->valueOf(type), stored);
  }
}

TEST_F(SdAdvanceViewTest, AModelNameNoLongerListedIsStillShown) {
  openPage(QStringLiteral("repaint"));
  // The record is set to a model the list doesn't hold, then redrawn.
  page_->bloc()->state()->record()->model = QStringLiteral("retired-model");
  page_->bloc()->refresh();
  settle();
  EXPECT_EQ(find<widgets::DropdownBtn>("modelDropdown")->value(), "retired-model");
  // The dropdown shows that name while its items stay the WebUI's two models.
  EXPECT_EQ(find<widgets::DropdownBtn>("modelDropdown")->items(), (QStringList{"alpha", "beta"}));
}

TEST_F(SdAdvanceViewTest, TheCloseIconWritesTheSettingsBeforeTheWindowCloses) {
  openPage(QStringLiteral("repaint"));
  auto* steps = find<QLineEdit>("samplingStepField");
  steps->selectAll();
  typeInto(steps, QStringLiteral("61"));
  // The typed 61 is not on disk before the close.
  EXPECT_EQ(advanceInFile("repaint")["sampling_step"], 30);

  // What the file holds at the moment the window goes away.
  Json atClose;
  struct CloseWatch : QObject {
    std::function<void()> onClose;
    bool eventFilter(QObject*, QEvent* event) override {
      // Whichever of Close or Hide reaches root_ first records the file. Returning false lets the
      // event go on.
      if (event->type() == QEvent::Close || event->type() == QEvent::Hide) onClose();
      return false;
    }
  } watch;
  watch.onClose = [&] {
    // Only the first event's view of the file is kept.
    if (atClose.is_null()) atClose = advanceInFile("repaint");
  };
  root_->installEventFilter(&watch);
  QTest::mouseClick(page_->view()->titleBar()->closeIcon, Qt::LeftButton);
  ASSERT_TRUE(base::processEventsUntil([&] { return !root_->isVisible(); }, kWaitMs));
  root_->removeEventFilter(&watch);
  // The save was done before the window went away.
  EXPECT_EQ(atClose["sampling_step"], 61);
}

TEST_F(SdAdvanceViewTest, ALanguageChangeForThisWindowRedrawsItsTextsAndKeepsTheFieldsWorking) {
  // Starts in Chinese, so the English label is known to be absent before the message.
  base::runToCompletion(l10n::I18N::reloadLang(QStringLiteral("zh_CN")), kWaitMs);
  openPage(QStringLiteral("repaint"));
  const auto hasText = [&](const QString& text) {
    for (auto* view : page_->findChildren<widgets::TextView*>()) {
      if (view->text() == text && view->isVisibleTo(root_.get())) return true;
    }
    return false;
  };
  const QString englishSteps = QStringLiteral("Sampling steps");
  ASSERT_FALSE(hasText(englishSteps));
  // A change_lang addressed to window 20 switches this window to en_US.
  deliver(QStringLiteral("change_lang"), Json{{"windowId", 20}, {"lang", "en_US"}}, kEngineListWindowId);
  ASSERT_TRUE(base::processEventsUntil([&] { return hasText(englishSteps); }, kWaitMs));
  EXPECT_EQ(page_->view()->titleBar()->title->text(), "Advanced");

  auto* steps = find<QLineEdit>("samplingStepField");
  // The redraw kept the field's value and its wiring, since typing still reaches the record.
  EXPECT_EQ(steps->text(), "30");
  steps->selectAll();
  typeInto(steps, QStringLiteral("45"));
  EXPECT_EQ(record().sampling_step, 45);
}

TEST_F(SdAdvanceViewTest, TheHelpStripOpensTheHelpDocumentAtItsSection) {
  QList<QUrl> opened;
  // Captures opened URLs instead of launching a browser.
  setUrlLauncher([&](const QUrl& url) {
    opened << url;
    return true;
  });
  openPage(QStringLiteral("text_to_pic"));
  QTest::mouseClick(find("advanceHelpStrip"), Qt::LeftButton);
  ASSERT_TRUE(base::processEventsUntil([&] { return !opened.isEmpty(); }, kWaitMs));
  EXPECT_EQ(opened.front().fragment(), "advanced-settings");
  EXPECT_TRUE(offered("advanceHelpStrip"));
  // Cleared because the launcher captures this test's local list.
  setUrlLauncher(nullptr);
}

}  // namespace
}  // namespace sd_advance_test
