/*
 * Tests the index screen's view. The areas covered are which slots each operation shows,
 * validation of the size fields, the prompt fields, the generate button's form and text, the tip
 * bar, the lifetime of the cancel question, the again row, and the result grid's tiles and drag
 * reordering. Most tests write panel() state directly and call redraw() so the view draws it.
 * Others add bloc events and wait on state, usage events, toasts or dialogs. IndexViewTest adds
 * helpers that list the visible slots and deliver text as key clicks or as input method commits.
 */
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>

#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/ai_operate_key_label.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/theme/theme.h"
#include "app/ui/index/image_gen_item_page.h"
#include "app/widgets/buttons/button_widgets.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dropdown_btn/dropdown_btn.h"
#include "app/widgets/reorderable_grid/reorderable_builder.h"
#include "app/widgets/reorderable_grid/reorderable_grid_view.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/index_view/index_view_fixture.h"

namespace index_view_test {
namespace {

using Slot = IndexView::Slot;
using Form = GenerateButtonLook::Form;

class IndexViewTest : public IndexViewFixture {
 protected:
  // The slots on show, top to bottom.
  std::vector<Slot> shownSlots() {
    // Walks slot indices 0 to kSlotCount - 1, so the result follows the Slot enumeration's order.
    // isVisibleTo(&view()) judges visibility relative to the view alone.
    std::vector<Slot> shown;
    for (int i = 0; i < IndexView::kSlotCount; ++i) {
      const auto slot = static_cast<Slot>(i);
      if (view().slotWidget(slot)->isVisibleTo(&view())) shown.push_back(slot);
    }
    return shown;
  }

  // Text as an input method commits it: how full-width punctuation arrives.
  static void commitText(QWidget* field, const QString& text) {
    // A QInputMethodEvent commit delivers the whole string at once, the way an input method sends
    // full-width punctuation, unlike key clicks.
    field->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
  }

  void typeInto(QLineEdit* field, const QString& keys, int cursor) {
    // Placing the cursor first makes the keys insert at that position; for example, cursor 3 in
    // "300" appends to it.
    field->setFocus();
    field->setCursorPosition(cursor);
    QTest::keyClicks(field, keys);
  }
};

TEST_F(IndexViewTest, SizeFieldsRefuseOverTheLimitAndNonWholeTextKeepingThePreviousText) {
  QLineEdit* width = view().widthField();
  ASSERT_TRUE(width->isEnabled());
  width->setFocus();
  width->selectAll();
  QTest::keyClicks(width, QStringLiteral("300"));
  // Starts from a known stored width of 300 before the cases run.
  ASSERT_TRUE(waitUntil([&] { return panel().aiParams.width == 300 && width->text() == QLatin1String("300"); }));

  struct Case {
    const char* what;
    QString start;
    QString typed;
    bool logsError;
  };
  // "300" plus "0" is 3000, over the limit, and logs no error. "12" plus "." is not a whole number
  // and logs the error line. Both keep the previous text and show the max_size toast.
  const Case cases[] = {
      {"3000 is over the limit", QStringLiteral("300"), QStringLiteral("0"), false},
      {"12. is not a whole number", QStringLiteral("12"), QStringLiteral("."), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    width->selectAll();
    QTest::keyClicks(width, c.start);
    ASSERT_TRUE(waitUntil([&] { return panel().aiParams.width == c.start.toInt() && width->text() == c.start; }));
    clearLog();
    // The cursor goes at the end of the starting text, so the typed key appends.
    typeInto(width, c.typed, int(c.start.size()));
    EXPECT_EQ(width->text(), c.start);
    EXPECT_EQ(toastText(), I18N::text(l10n::LangKey::max_size));
    EXPECT_EQ(logged(QStringLiteral("禁止超过2048，小于0")), c.logsError);
    // Gives any delayed size event time to arrive before checking that the stored width is
    // unchanged.
    QTest::qWait(50);
    EXPECT_EQ(panel().aiParams.width, c.start.toInt());
    EXPECT_EQ(width->text(), c.start);
  }
}

TEST_F(IndexViewTest, ALetterInFrontEmptiesTheFieldAndChangesNothingElse) {
  QLineEdit* height = view().heightField();
  ASSERT_EQ(height->text(), QStringLiteral("512"));
  // Snapshot of the emission count, to prove the emptied field causes no state change.
  const int changesBefore = stateChanges_;
  typeInto(height, QStringLiteral("a"), 0);
  EXPECT_EQ(height->text(), QString());
  // A size event would store the size and write the number back into the field.
  QTest::qWait(200);
  EXPECT_EQ(height->text(), QString());
  EXPECT_EQ(panel().aiParams.height, 512);
  EXPECT_EQ(stateChanges_, changesBefore);

  // With the field empty, "1024" typed at position 0 is the whole text and is stored.
  typeInto(height, QStringLiteral("1024"), 0);
  ASSERT_TRUE(waitUntil([&] { return panel().aiParams.height == 1024; }));
  // Persistence is awaited on its own. The stored value puts width first: "512_1024".
  ASSERT_TRUE(waitUntil([] {
    return services_factory::of<storage_wrapper::SP>().get<QString>(IndexBloc::kLastWidthHeightKey) ==
           QStringLiteral("512_1024");
  }));
}

TEST_F(IndexViewTest, EachOperationShowsItsSlotsInOrder) {
  const std::vector<Slot> all = {Slot::enginePanel, Slot::divider1,     Slot::operationPanel, Slot::divider2,
                                 Slot::targetPanel, Slot::amplifyPanel, Slot::promptPanel,    Slot::sizePanel,
                                 Slot::divider3,    Slot::advancedRow,  Slot::divider4,       Slot::againRow,
                                 Slot::resultGrid};
  // Keeps the order of `all` and drops the hidden slots.
  const auto without = [&](std::initializer_list<Slot> hidden) {
    std::vector<Slot> shown;
    for (Slot s : all) {
      if (std::find(hidden.begin(), hidden.end(), s) == hidden.end()) shown.push_back(s);
    }
    return shown;
  };
  // expand_pic and art_fusion show only these first five slots.
  const std::vector<Slot> toolWindow = {Slot::enginePanel, Slot::divider1, Slot::operationPanel, Slot::divider2,
                                        Slot::targetPanel};
  const std::vector<std::pair<AIOperateKey, std::vector<Slot>>> cases = {
      {AIOperateKey::text_to_pic, without({Slot::targetPanel, Slot::amplifyPanel})},
      {AIOperateKey::similarity_graph, without({Slot::amplifyPanel})},
      {AIOperateKey::repaint, without({Slot::amplifyPanel})},
      {AIOperateKey::line_draft_coloring, without({Slot::amplifyPanel})},
      {AIOperateKey::non_destructive, without({Slot::promptPanel, Slot::sizePanel, Slot::divider3, Slot::advancedRow})},
      {AIOperateKey::expand_pic, toolWindow},
      {AIOperateKey::art_fusion, toolWindow},
  };
  for (const auto& [operation, expected] : cases) {
    SCOPED_TRACE(aiOperateKeyName(operation).toStdString());
    chooseOperation(operation);
    redraw();
    EXPECT_EQ(shownSlots(), expected);
    // The size fields take input only for a fixed text-to-picture size.
    EXPECT_EQ(view().widthField()->isEnabled(), operation == AIOperateKey::text_to_pic);
  }

  // The amplify dropdown belongs to non_destructive. It starts at "2x" and follows a
  // ChangeAmplifyEvent to "4x".
  chooseOperation(AIOperateKey::non_destructive);
  auto* amplify = view().findChild<widgets::DropdownBtn*>(QStringLiteral("amplifyDropdown"));
  ASSERT_NE(amplify, nullptr);
  EXPECT_EQ(amplify->value(), QStringLiteral("2x"));
  bloc().add(ChangeAmplifyEvent(QStringLiteral("4x")));
  ASSERT_TRUE(waitUntil([&] { return amplify->value() == QLatin1String("4x"); }));
}

TEST_F(IndexViewTest, FollowingTheSelectionDisablesTheSizeFieldsAndHidesTheAgainRow) {
  panel().showGenAgain = true;
  redraw();
  QWidget* again = view().findChild<QWidget*>(QStringLiteral("againButton"));
  // The again row must be visible before the check box is tapped, so its hiding afterwards is a
  // real change.
  ASSERT_TRUE(again->isVisibleTo(&view()));
  tap(view().findChild<QWidget*>(QStringLiteral("followSelectionCheck")));
  // Following the selection shows "-" in the width field in place of a number.
  ASSERT_TRUE(waitUntil([&] { return view().widthField()->text() == QLatin1String("-"); }));
  EXPECT_TRUE(panel().aiParams.followSelection);
  EXPECT_FALSE(view().widthField()->isEnabled());
  EXPECT_FALSE(view().heightField()->isEnabled());
  EXPECT_FALSE(again->isVisibleTo(&view()));
}

TEST_F(IndexViewTest, OnlyThePromptFieldTurnsFullWidthCommasIntoAsciiOnes) {
  const QString typed = QStringLiteral("cat，dog");
  commitText(view().promptField(), typed);
  // The stored prompt has the ASCII comma, while the field keeps the full-width text as typed.
  EXPECT_EQ(panel().aiParams.prompt, QStringLiteral("cat,dog"));
  EXPECT_EQ(view().promptField()->toPlainText(), typed);

  // Switches to the negative tab; the negative prompt keeps the full-width comma as typed.
  tap(view().findChild<QWidget*>(QStringLiteral("promptTabNegative")));
  ASSERT_TRUE(waitUntil([&] { return view().negativePromptField()->isVisibleTo(&view()); }));
  EXPECT_FALSE(view().promptField()->isVisibleTo(&view()));
  commitText(view().negativePromptField(), typed);
  EXPECT_EQ(panel().aiParams.negativePrompt, typed);

  // Clearing on the negative tab empties only the negative prompt; the positive prompt is
  // untouched.
  tap(view().findChild<QWidget*>(QStringLiteral("promptClear")));
  ASSERT_TRUE(waitUntil([&] { return view().negativePromptField()->toPlainText().isEmpty(); }));
  EXPECT_EQ(panel().aiParams.negativePrompt, QString());
  EXPECT_EQ(panel().aiParams.prompt, QStringLiteral("cat,dog"));
}

TEST_F(IndexViewTest, APromptOfManyLinesIsKeptWhole) {
  // Twenty lines typed one by one, then a twenty-first by the Enter key, then a long pasted text.
  QPlainTextEdit* field = view().promptField();
  QStringList lines;
  for (int i = 1; i <= 20; ++i) lines << QStringLiteral("word%1").arg(i);
  // All twenty lines arrive in one commit.
  commitText(field, lines.join(u'\n'));
  ASSERT_EQ(panel().aiParams.prompt, lines.join(u'\n'));
  field->moveCursor(QTextCursor::End);
  // Return inside the field inserts a line break, and the stored prompt still matches the field's
  // text in full.
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClicks(field, QStringLiteral("word21"));
  lines << QStringLiteral("word21");
  EXPECT_EQ(field->toPlainText(), lines.join(u'\n'));
  EXPECT_EQ(panel().aiParams.prompt, lines.join(u'\n'));

  tap(view().findChild<QWidget*>(QStringLiteral("promptTabNegative")));
  ASSERT_TRUE(waitUntil([&] { return view().negativePromptField()->isVisibleTo(&view()); }));
  // Forty lines of "blurry" committed at once stand for a pasted text.
  const QString pasted = QStringLiteral("blurry\n").repeated(40);
  commitText(view().negativePromptField(), pasted);
  EXPECT_EQ(view().negativePromptField()->toPlainText(), pasted);
  EXPECT_EQ(panel().aiParams.negativePrompt, pasted);
}

TEST_F(IndexViewTest, TheGenerateButtonTakesTheFormAndTextOfThePanelState) {
  struct Case {
    EnumAIState state;
    AIOperateKey operation;
    double progress;
    Form form;
    QString text;
  };
  // The sortingTime value, expected inside the ai_sorting_time text when progress is -1.
  const QString queue = QStringLiteral("3分钟");
  // For Sorting, progress -1 shows the queue time, 0 shows ai_sorting, and 0.5 shows the plain
  // generate text. The expand_pic and art_fusion cases have texts of their own.
  const Case cases[] = {
      {EnumAIState::Normal, AIOperateKey::text_to_pic, 0, Form::active, I18N::text(l10n::LangKey::generate)},
      {EnumAIState::Normal, AIOperateKey::expand_pic, 0, Form::active, QStringLiteral("开始扩图")},
      {EnumAIState::Normal, AIOperateKey::art_fusion, 0, Form::active, QStringLiteral("开始创作")},
      {EnumAIState::GetImage, AIOperateKey::repaint, 0, Form::grey, I18N::text(l10n::LangKey::state_ai_get_image)},
      {EnumAIState::PushImage, AIOperateKey::repaint, 0, Form::grey, I18N::text(l10n::LangKey::state_ai_push_image)},
      {EnumAIState::Uploading, AIOperateKey::repaint, 0, Form::grey, I18N::text(l10n::LangKey::ai_processing)},
      {EnumAIState::Generating, AIOperateKey::repaint, 0.4, Form::progress, I18N::text(l10n::LangKey::generating)},
      {EnumAIState::Sorting, AIOperateKey::repaint, -1, Form::progress,
       I18N::textFormat(l10n::LangKey::ai_sorting_time, queue)},
      {EnumAIState::Sorting, AIOperateKey::repaint, 0, Form::progress, I18N::text(l10n::LangKey::ai_sorting)},
      {EnumAIState::Sorting, AIOperateKey::repaint, 0.5, Form::progress, I18N::text(l10n::LangKey::generate)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((enumAIStateText(c.state) + QLatin1Char(' ') + aiOperateKeyName(c.operation) + QLatin1Char(' ') +
                  QString::number(c.progress))
                     .toStdString());
    panel().aiParams.operation = c.operation;
    panel().setGenState(c.state);
    panel().genProgress = c.progress;
    panel().sortingTime = queue;
    redraw();
    QWidget* button = view().generateButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), QStringLiteral("generateButton"));
    EXPECT_EQ(view().generateButtonLook().form, c.form);
    // Progress forms carry a GenerateProgressBar whose text and value are checked; the other forms
    // are checked through their pill face.
    if (c.form == Form::progress) {
      auto* bar = button->findChild<GenerateProgressBar*>();
      ASSERT_NE(bar, nullptr);
      EXPECT_EQ(bar->text(), c.text);
      EXPECT_DOUBLE_EQ(bar->progress(), c.progress);
    } else {
      const widgets::PillButton* face = widgets::ButtonWidgets::faceOf(button);
      ASSERT_NE(face, nullptr);
      EXPECT_EQ(face->text(), c.text);
      // The grey button has dark text on grey, the active one white text on the gradient.
      EXPECT_EQ(face->textStyle().colorOr() == QColor(Qt::white), c.form == Form::active);
    }
  }
  // Leaves the panel idle after the last case.
  panel().setGenState(EnumAIState::Normal);
}

TEST_F(IndexViewTest, GenerateTapsExplainThemselvesUntilAGenerationMayStart) {
  const auto before = bloc().lastGeneration();

  // While the document's area is being pushed, a tap only explains itself with the
  // obtain_ps_area_tip toast.
  panel().setGenState(EnumAIState::PushImage);
  redraw();
  tap(view().generateButton());
  EXPECT_EQ(toastText(), I18N::text(l10n::LangKey::obtain_ps_area_tip));

  panel().setGenState(EnumAIState::Normal);
  // While the PS state is being checked, a tap shows a toast and starts no generation. The 100 ms
  // wait gives a wrongly started generation time to show in lastGeneration.
  panel().checkPsState = true;
  redraw();
  tap(view().generateButton());
  EXPECT_EQ(toastText(), QStringLiteral("Photoshop检测中"));
  QTest::qWait(100);
  EXPECT_EQ(bloc().lastGeneration(), before);
  panel().checkPsState = false;

  // During a generation, a tap opens the cancel question dialog.
  panel().setGenState(EnumAIState::Generating);
  redraw();
  tap(view().generateButton());
  EXPECT_EQ(dialogsShown(), QStringList{QStringLiteral("CommonCenterDialog")});
  closeDialogs();
  panel().setGenState(EnumAIState::Normal);
}

TEST_F(IndexViewTest, TheTipBarShowsOnlyForTheServerEngineWhileItGenerates) {
  // A server engine entity with the trial engine id, turned into an engine through the factory.
  auto server = std::make_shared<ai_engine::AIEngineItemEntity>(ai_engine::AIEngineItemEntity::newDefEntity(
      true, QString::fromLatin1(ai_engine::AIEngineItemEntity::kEngineServer),
      QString::fromLatin1(ai_engine::AIEngineItemEntity::kTrialEngineId)));
  std::shared_ptr<ai_engine::AbsAIEngine> serverEngine = ai_engine::AIFactory::obtainEngine(server);
  std::shared_ptr<ai_engine::AbsAIEngine> sdEngine = bloc().state()->aiEngine;
  ASSERT_NE(sdEngine, nullptr);
  struct Case {
    const char* what;
    std::shared_ptr<ai_engine::AbsAIEngine> engine;
    EnumAIState state;
    QString tip;
    bool shown;
    bool link;
  };
  // Only the server engine shows the bar: while Generating with the link, and while Sorting with
  // the slow-task tip and no link. The Stable Diffusion engine, idle and uploading all hide it.
  const Case cases[] = {
      {"stable diffusion generating", sdEngine, EnumAIState::Generating, AIPanelManager::kSpeedTip, false, false},
      {"server idle", serverEngine, EnumAIState::Normal, AIPanelManager::kSpeedTip, false, false},
      {"server uploading", serverEngine, EnumAIState::Uploading, AIPanelManager::kSpeedTip, false, false},
      {"server generating", serverEngine, EnumAIState::Generating, AIPanelManager::kSpeedTip, true, true},
      {"server queued, slow", serverEngine, EnumAIState::Sorting, AIPanelManager::kSlowTaskTip, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The engine is swapped directly on the state, with no reconnection.
    bloc().state()->aiEngine = c.engine;
    panel().setGenState(c.state);
    panel().speedTip = c.tip;
    redraw();
    EXPECT_EQ(view().tipBar()->isVisibleTo(&view()), c.shown);
    // Text and link are checked only when the bar is shown.
    if (!c.shown) continue;
    EXPECT_EQ(view().tipBar()->findChild<widgets::TextView*>(QStringLiteral("tipText"))->text(), c.tip);
    EXPECT_EQ(view().tipBar()->findChild<QWidget*>(QStringLiteral("tipLink"))->isVisibleTo(&view()), c.link);
  }
  panel().setGenState(EnumAIState::Normal);
}

// A connection check while a generation runs may make another engine current; the tip bar speaks of
// the generation on its way, so it follows that generation's engine.
TEST_F(IndexViewTest, TheTipBarFollowsTheRunningGenerationsEngineNotTheCurrentOne) {
  struct Case {
    const char* what;
    bool runsOnServer;
  };
  for (const Case& c :
       {Case{"server generation, WebUI made current", true}, Case{"WebUI generation, server made current", false}}) {
    SCOPED_TRACE(c.what);
    if (c.runsOnServer) {
      useServerEngine();
      // The task info the service returns on each poll of the server generation.
      service_.setData(QString::fromLatin1(ApiPath::aiTaskInfo),
                       Json{{"total", 3}, {"progress", 40}, {"sort", 1}, {"time", 0}});
    } else {
      useWebUiEngine();
      // Delays WebUI's txt2img by 20000 ms so the generation stays in Generating while the engine
      // is switched.
      webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::Delay, 20000);
    }
    // The window's message after an engine change: the screen checks the current engine again. Until
    // that check answers the earlier one's "connected" must not count.
    bloc().state()->connState = AIConnState::connecting;
    bloc().add(IndexInitEvent{});
    ASSERT_TRUE(waitUntil([&] {
      return bloc().state()->aiEngine && bloc().state()->aiEngine->entity &&
             (bloc().state()->aiEngine->entity->engine == QLatin1String("server")) == c.runsOnServer &&
             bloc().state()->connState == AIConnState::connected;
    }));
    // For each case, a generation is started on one engine and the current engine is then
    // switched. The tip bar's visibility must keep matching the generation's engine.
    bloc().add(AICreateEvent{});
    ASSERT_TRUE(waitUntil([&] { return panel().genState == EnumAIState::Generating; }))
        << statesSeen().join(u' ').toStdString() << " | " << toastText().toStdString() << " | "
        << dialogsShown().join(u' ').toStdString();
    redraw();
    ASSERT_EQ(view().tipBar()->isVisibleTo(&view()), c.runsOnServer);

    if (c.runsOnServer) {
      useWebUiEngine();
    } else {
      useServerEngine();
    }
    bloc().state()->connState = AIConnState::connecting;
    bloc().add(IndexInitEvent{});
    // Waits until the current engine differs from the running generation's engine and the new
    // check has connected.
    ASSERT_TRUE(waitUntil([&] {
      return bloc().state()->aiEngine != bloc().lastGeneration()->engine &&
             bloc().state()->connState == AIConnState::connected;
    }));
    // The generation is still running, so the second tip bar check is made against a live
    // generation.
    ASSERT_TRUE(bloc().lastGeneration()->isActive());
    redraw();
    EXPECT_EQ(view().tipBar()->isVisibleTo(&view()), c.runsOnServer);

    // Cancels and waits for the bloc to go idle. Clearing the fault afterwards keeps the next case
    // from being delayed.
    bloc().add(CancelAITaskEvent{});
    ASSERT_TRUE(waitIdle());
    webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::None);
  }
}

// The question whether to cancel speaks of one generation: once that one has ended, however it ended,
// the question goes, and its OK can cancel neither nothing nor a later generation.
TEST_F(IndexViewTest, TheCancelQuestionGoesWhenItsGenerationEnds) {
  const QString taskInfo = QString::fromLatin1(ApiPath::aiTaskInfo);
  struct Case {
    const char* what;
    std::function<void()> end;
    std::size_t results;
  };
  // Three endings of the generation: the service reports progress 100, which adds one result;
  // progress -1, which fails; or a cancel from outside the dialog. The last two add no result.
  const Case cases[] = {
      {"finished",
       [&] {
         service_.setData(taskInfo, Json{{"total", 1}, {"progress", 100}, {"sort", 0}, {"time", 0}});
       },
       1},
      {"failed",
       [&] {
         service_.setData(taskInfo, Json{{"total", 1}, {"progress", -1}, {"sort", 0}, {"time", 0}});
       },
       0},
      {"cancelled elsewhere", [&] { bloc().add(CancelAITaskEvent{}); }, 0},
  };
  useServerEngine();
  bloc().state()->connState = AIConnState::connecting;
  bloc().add(IndexInitEvent{});
  ASSERT_TRUE(waitUntil([&] {
    return bloc().state()->aiEngine && bloc().state()->aiEngine->entity &&
           bloc().state()->aiEngine->entity->engine == QLatin1String("server") &&
           bloc().state()->connState == AIConnState::connected;
  }));
  // Each case queues a generation, opens the cancel question by tapping the progress button, and
  // checks the question survives polls and redraws. It then ends the generation and checks that
  // the question closed itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Queued for ten minutes: the button reads 排队中 until the service says otherwise.
    service_.setData(taskInfo, Json{{"total", 3}, {"progress", 0}, {"sort", 2}, {"time", 600}});
    const std::size_t before = panel().imgList.size();
    bloc().add(AICreateEvent{});
    ASSERT_TRUE(waitForState(EnumAIState::Sorting));
    redraw();
    ASSERT_EQ(view().generateButtonLook().form, Form::progress);
    tap(view().generateButton());
    const DialogId question = view().cancelQuestion();
    ASSERT_TRUE(UIX::of().isDialogOpen(question));
    // The queue's polls redraw the screen; the question stays while its generation runs.
    const int polls = requestCount(ApiPath::aiTaskInfo);
    // Waits for two more polls past the count seen, so the screen has redrawn while the question
    // is open.
    ASSERT_TRUE(waitUntil([&] { return requestCount(ApiPath::aiTaskInfo) >= polls + 2; }));
    redraw();
    EXPECT_TRUE(UIX::of().isDialogOpen(question));

    c.end();
    ASSERT_TRUE(waitIdle());
    redraw();
    EXPECT_FALSE(UIX::of().isDialogOpen(question));
    // Once closed, the view holds no question id: 0.
    EXPECT_EQ(view().cancelQuestion(), 0u);
    EXPECT_EQ(panel().imgList.size(), before + c.results);
    // Closes any dialog left over before the next case.
    closeDialogs();
  }
}

TEST_F(IndexViewTest, TheAgainRowSendsTheOperationWithItsEnumerationPrefix) {
  chooseOperation(AIOperateKey::line_draft_coloring);
  panel().showGenAgain = true;
  redraw();
  tap(view().findChild<QWidget*>(QStringLiteral("againButton")));
  // The usage event names the operation with the "AIOperateKey." prefix.
  EXPECT_TRUE(waitForUsage(QStringLiteral("generate_again|type - AIOperateKey.line_draft_coloring")));
}

TEST_F(IndexViewTest, AnEmptyListShowsThePlaceholderAndAListShowsOneTilePerRecord) {
  QWidget* placeholder = view().findChild<QWidget*>(QStringLiteral("resultPlaceholder"));
  // An empty list shows the placeholder and hides the grid.
  EXPECT_TRUE(placeholder->isVisibleTo(&view()));
  EXPECT_FALSE(view().resultGrid()->isVisibleTo(&view()));

  panel().imgList = {record(QStringLiteral("2")), record(QStringLiteral("1"))};
  redraw();
  EXPECT_FALSE(placeholder->isVisibleTo(&view()));
  ASSERT_EQ(view().tiles().size(), 2u);
  ImageGenItemPage* older = view().tiles()[1];

  // A new record keeps the tiles that were there.
  panel().imgList.insert(panel().imgList.begin(), record(QStringLiteral("3")));
  redraw();
  ASSERT_EQ(view().tiles().size(), 3u);
  EXPECT_EQ(view().tiles()[2], older);
  EXPECT_EQ(view().tiles()[0]->pid(), QStringLiteral("3"));
}

TEST_F(IndexViewTest, TheGridLetsThePageShowThroughAndLeavesItsTilesUnstyled) {
  root_->resize(420, 1400);
  chooseOperation(AIOperateKey::non_destructive);
  panel().imgList = {record(QStringLiteral("A")), record(QStringLiteral("B")), record(QStringLiteral("C"))};
  redraw();
  widgets::ReorderableBuilder* builder = view().resultGrid();
  // Waits until the builder holds all three entities; flush then applies pending grid work before
  // checking styles and pixels.
  ASSERT_TRUE(waitUntil([&] { return builder->entities().size() == 3; }));
  builder->flush();
  QCoreApplication::processEvents();
  // A style sheet over the grid would restyle each tile's whole subtree whenever it moves in.
  for (ImageGenItemPage* tile : view().tiles()) EXPECT_FALSE(tile->style()->inherits("QStyleSheetStyle"));
  // The fourth cell holds no tile: the page's own colour shows there.
  auto* grid = qobject_cast<widgets::ReorderableGridView*>(builder->grid());
  ASSERT_NE(grid, nullptr);
  // Maps the centre of empty cell 3 from the grid's viewport into the view's coordinates, where
  // the grab's pixels live.
  const QPoint empty = grid->viewport()->mapTo(&view(), grid->cellRect(3).center());
  EXPECT_EQ(view().grab().toImage().pixelColor(empty), widgets::themeColor(theme::index::colors::page));
}

TEST_F(IndexViewTest, DraggingTheFirstTileToTheThirdPlaceReordersThePanelList) {
  root_->resize(420, 1400);
  chooseOperation(AIOperateKey::non_destructive);
  panel().imgList = {record(QStringLiteral("A")), record(QStringLiteral("B")), record(QStringLiteral("C")),
                     record(QStringLiteral("D"))};
  redraw();
  widgets::ReorderableBuilder* builder = view().resultGrid();
  // Waits until all four tiles are built and have a size, so the cell positions come from laid-out
  // tiles.
  ASSERT_TRUE(waitUntil([&] {
    if (builder->entities().size() != 4) return false;
    for (const auto& e : builder->entities()) {
      if (e.isBuilding || e.size.isEmpty()) return false;
    }
    return true;
  }));
  builder->flush();
  auto* grid = qobject_cast<widgets::ReorderableGridView*>(builder->grid());
  ASSERT_NE(grid, nullptr);
  // Cell centres in root_'s coordinates, because the mouse events go to root_'s window.
  const auto cellCentre = [&](int slot) { return grid->viewport()->mapTo(root_.get(), grid->cellRect(slot).center()); };
  QWindow* window = root_->windowHandle();
  QTest::mousePress(window, Qt::LeftButton, {}, cellCentre(0));
  // A press alone starts the drag; the builder must report a dragged entity within 3 s before the
  // pointer moves.
  ASSERT_TRUE(waitUntil([&] { return builder->draggedEntity().has_value(); }, 3000));
  builder->flush();
  // Moves through cell 1 to cell 2, flushing after each step so the grid reacts to every position.
  QTest::mouseMove(window, cellCentre(1));
  builder->flush();
  QTest::mouseMove(window, cellCentre(2));
  builder->flush();
  QTest::mouseRelease(window, Qt::LeftButton, {}, cellCentre(2));

  const auto order = [&] {
    QStringList pids;
    for (const ImageListItem& item : panel().imgList) pids << item.pid;
    return pids;
  };
  // Waits for any change of order, then checks the exact result: A moved from index 0 to index 2,
  // giving B, C, A, D.
  ASSERT_TRUE(waitUntil([&] { return order() != QStringList({"A", "B", "C", "D"}); }, 5000)) << "no reorder";
  EXPECT_EQ(order(), QStringList({"B", "C", "A", "D"}));
}

}  // namespace
}  // namespace index_view_test
