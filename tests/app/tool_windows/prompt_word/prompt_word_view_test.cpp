// The editor's screen in its window: the page (bloc and view on the frame) over the same real peers,
// driven by clicks and keys on its widgets.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/tool_windows/prompt_word/prompt_word_list_view.h"
#include "app/tool_windows/prompt_word/prompt_word_tab_list.h"
#include "app/tool_windows/prompt_word/prompt_word_widgets.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/tool_windows/prompt_word/prompt_word_fixture.h"

namespace prompt_word_test {
namespace {

using l10n::I18N;
using l10n::LangKey;
using prompt_word::PromptWordEditState;

// Drives the opened page through its real widgets. It finds children by object name, clicks and
// types on them, then pumps events until the bloc's redraws and deferred deletions have run.
class PromptWordViewTest : public PromptWordFixture {
 protected:
  void SetUp() override {
    PromptWordFixture::SetUp();
    // Each guarded tap comes a second after the one before, past the window's tap debounce.
    widget_collections::base_button_tap::setClock(
        [step = 0]() mutable { return QDateTime::currentDateTime().addSecs(++step); });
  }
  void TearDown() override {
    // Clears the stepping clock installed in SetUp so it does not outlive this test.
    widget_collections::base_button_tap::setClock({});
    PromptWordFixture::TearDown();
  }

  // Reads the live state of the page's bloc, so it is valid only after openPage has set page_.
  PromptWordEditState& state() const { return *page_->bloc()->state(); }
  template <class W = QWidget>
  W* find(const QString& name) const {
    return page_->findChild<W*>(name);
  }
  // The visible widgets of that name, in creation order.
  QList<QWidget*> visible(const QString& name) const {
    QList<QWidget*> found;
    for (QWidget* w : page_->findChildren<QWidget*>(name)) {
      // Leaves out widgets hidden relative to the page and those marked with the pendingDelete
      // property. An item remade in place is therefore counted once, not twice.
      if (w->isVisibleTo(page_) && !w->property("pendingDelete").toBool()) found << w;
    }
    return found;
  }
  void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    // Clicks at the widget's centre, then settles so the handlers' effects are in place before the
    // caller checks them.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    settle();
  }
  // Lets the bloc's redraw and the widgets' deferred deletions run.
  // Serves `results` to every search, opens the page and types "sm" in its search field.
  QLineEdit* typeSearch(const Json& results) {
    service_.setData(QString::fromLatin1(ApiPath::promptSearch), results);
    openPage();
    QLineEdit* input = page_->view()->searchInput();
    input->setFocus();
    // Sends the text key by key into the focused field, as a user would type it.
    QTest::keyClicks(input, QStringLiteral("sm"));
    return input;
  }

  void redraw() {
    // Each round settles and then delivers pending deferred deletions; five rounds let redraws
    // that trigger further redraws and deletions run out.
    for (int i = 0; i < 5; ++i) {
      settle();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  QPlainTextEdit* promptBox() const { return page_->view()->promptBox(); }
  // The library word item of `key` on show (items are remade in place when their mark changes).
  QWidget* itemOf(const QString& key) const {
    for (QWidget* item : visible(QStringLiteral("promptWordItem"))) {
      // Matches on the item's text property, which holds the word's key, e.g. "w100".
      if (item->property("text").toString() == key) return item;
    }
    return nullptr;
  }
};

TEST_F(PromptWordViewTest, GainingTheFocusTellsTheMainWindowNothing) {
  openPage();
  hubCalls();
  QEvent activate(QEvent::WindowActivate);
  // Activation is sent straight to the page's top-level window; none of the hub calls after it may
  // be multi_window_onfocus.
  QCoreApplication::sendEvent(page_->window(), &activate);
  settle();
  for (const HubCall& call : hubCalls()) EXPECT_NE(call.method, QStringLiteral("multi_window_onfocus"));
}

TEST_F(PromptWordViewTest, ThePromptBoxHoldsSevenHundredCharactersTypedOrPasted) {
  openPage();
  QPlainTextEdit* box = promptBox();
  box->setFocus();
  // Pastes 800 characters at once; the box and the state keep only the first 700, and the counter
  // reads "700/700 |".
  box->insertPlainText(QString(800, QLatin1Char('p')));
  redraw();
  EXPECT_EQ(box->toPlainText().size(), 700);
  EXPECT_EQ(state().promptStr, QString(700, QLatin1Char('p')));
  EXPECT_EQ(find<QLabel>(QStringLiteral("promptCounter"))->text(), QStringLiteral("700/700 |"));

  QTest::keyClick(box, Qt::Key_Q);
  redraw();
  EXPECT_EQ(box->toPlainText().size(), 700) << "a 701st character is refused";
  EXPECT_EQ(state().promptStr.size(), 700);

  box->clear();
  QTest::keyClicks(box, QStringLiteral("cat"));
  box->insertPlainText(QStringLiteral("，"));  // typed through an input method
  QTest::keyClicks(box, QStringLiteral("dog"));
  redraw();
  EXPECT_EQ(box->toPlainText(), QStringLiteral("cat，dog")) << "the box keeps what was typed";
  // The box keeps the full-width comma, but the state turns it into an ASCII comma and splits on
  // it, so promptArr holds cat and dog.
  EXPECT_EQ(state().promptStr, QStringLiteral("cat,dog"));
  ASSERT_EQ(state().promptArr.size(), 2);
  EXPECT_EQ(state().promptArr[1].key, QStringLiteral("dog"));
}

TEST_F(PromptWordViewTest, AnEmptyPromptIsNeitherCopiedNorUsed) {
  openPage();
  EXPECT_EQ(find<QLabel>(QStringLiteral("promptCounter"))->text(), QStringLiteral("0/700 |"));
  // With nothing typed, both copy and use show the copy_fail_prompt toast, and neither closes the
  // window.
  for (const char* button : {"promptCopy", "promptUse"}) {
    clearToast();
    click(find(QString::fromLatin1(button)));
    EXPECT_EQ(toastText(), I18N::text(LangKey::copy_fail_prompt)) << button;
  }
  EXPECT_EQ(closeCount_, 0);
}

TEST_F(PromptWordViewTest, KindTabsSwitchThePromptAndClearEmptiesOnlyTheOneOnShow) {
  // Launch arguments fill both kinds: cat as the positive prompt and ugly as the negative one.
  openPage(Json{{"promptArr", Json::array({Json{{"id", 1}, {"level", 0}, {"key", "cat"}, {"name", "猫"}}})},
                {"negativePromptArr", Json::array({Json{{"id", 2}, {"level", 0}, {"key", "ugly"}, {"name", ""}}})},
                {"openFrom", 1}});
  EXPECT_EQ(promptBox()->toPlainText(), QStringLiteral("cat"));
  ASSERT_EQ(visible(QStringLiteral("promptChip")).size(), 1);
  EXPECT_EQ(visible(QStringLiteral("promptChip"))[0]->property("text").toString(), QStringLiteral("cat"));

  click(find(QStringLiteral("promptKindNegative")));
  redraw();
  EXPECT_TRUE(state().isNegative);
  EXPECT_EQ(promptBox()->toPlainText(), QStringLiteral("ugly"));
  ASSERT_EQ(visible(QStringLiteral("promptChip")).size(), 1);
  EXPECT_EQ(visible(QStringLiteral("promptChip"))[0]->property("text").toString(), QStringLiteral("ugly"));

  click(find(QStringLiteral("promptClear")));
  redraw();
  EXPECT_EQ(promptBox()->toPlainText(), QString());
  EXPECT_TRUE(state().negativePromptArr.isEmpty());
  // Clearing the negative kind leaves the positive prompt "cat" and its single word untouched.
  EXPECT_EQ(state().promptStr, QStringLiteral("cat"));
  EXPECT_EQ(state().promptArr.size(), 1);
}

TEST_F(PromptWordViewTest, AChipTranslatesOnlyAWordWithoutAName) {
  // Every translation request is answered with "猫".
  service_.setData(QString::fromLatin1(ApiPath::translate), Json{{"translate", "猫"}});
  openPage(Json{{"promptArr", Json::array({Json{{"id", 1}, {"level", 0}, {"key", "cat"}, {"name", ""}},
                                           Json{{"id", 2}, {"level", 0}, {"key", "dog"}, {"name", "狗"}}})},
                {"openFrom", 1}});
  const QList<QWidget*> translate = visible(QStringLiteral("promptChipTranslate"));
  ASSERT_EQ(translate.size(), 2);
  click(translate[1]);
  // Ten settles give any request the named chip might have started time to reach the service
  // before it is counted.
  for (int i = 0; i < 10; ++i) settle();
  EXPECT_EQ(requestCount(ApiPath::translate), 0) << "a named word is not translated";
  click(translate[0]);
  ASSERT_TRUE(waitUntil([&] { return state().promptArr[0].name == QStringLiteral("猫"); }));
  // The request for the unnamed word sends its key, cat, as the text to translate.
  EXPECT_EQ(lastField(ApiPath::translate, QStringLiteral("text")), QStringLiteral("cat"));
  redraw();
  EXPECT_EQ(qobject_cast<QLabel*>(visible(QStringLiteral("promptChipName"))[0])->text(), QStringLiteral("猫"));
}

TEST_F(PromptWordViewTest, LibraryWordsAreChosenAndWeighedByTheirControls) {
  openPage();
  ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("promptWordItem")).size() == 2; }));
  EXPECT_TRUE(visible(QStringLiteral("promptWordUp")).isEmpty()) << "words not chosen have no weight controls";
  click(visible(QStringLiteral("promptWordItem"))[0]);
  redraw();
  // Tapping an unchosen word adds its key to the prompt, followed by a comma.
  EXPECT_EQ(state().promptStr, QStringLiteral("w100,"));
  ASSERT_EQ(visible(QStringLiteral("promptWordDown")).size(), 1);
  QWidget* down = visible(QStringLiteral("promptWordDown"))[0];
  EXPECT_FALSE(down->property("enabledLook").toBool()) << "level 0: the minus control is dimmed";
  click(down);
  redraw();
  // At level 0 the minus control does nothing; the level stays 0.
  EXPECT_EQ(state().promptArr[0].level, 0);
  click(visible(QStringLiteral("promptWordUp"))[0]);
  redraw();
  // One step up wraps the key in a pair of parentheses, so w100 becomes (w100), and the minus
  // control turns active.
  EXPECT_EQ(state().promptArr[0].key, QStringLiteral("(w100)"));
  EXPECT_TRUE(visible(QStringLiteral("promptWordDown"))[0]->property("enabledLook").toBool());

  // Switching to the negative prompt redraws the marks against its words.
  click(find(QStringLiteral("promptKindNegative")));
  redraw();
  EXPECT_TRUE(visible(QStringLiteral("promptWordUp")).isEmpty());

  // A tap on a chosen word removes it.
  click(find(QStringLiteral("promptKindPositive")));
  redraw();
  // Looks the item up again by key, because marking the word remade the item clicked before.
  click(itemOf(QStringLiteral("w100")));
  redraw();
  EXPECT_TRUE(state().promptArr.isEmpty());
}

TEST_F(PromptWordViewTest, AFailedPageShowsOnlyTheFailureItemAndItsRetryAsksAgain) {
  openPage();
  ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("promptWordItem")).size() == 2; }));
  // From here on, every word-list request is given the failure answer.
  service_.answer(QString::fromLatin1(ApiPath::promptList), fake_account_service::Behaviour::wrong);
  const QList<QWidget*> subs = visible(QStringLiteral("promptSubTab"));
  ASSERT_EQ(subs.size(), 2);
  // subs[1] is category A's second sub category, id 12, which has no page cached yet, so its load
  // fails.
  click(subs[1]);
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return visible(QStringLiteral("promptListFail")).size() == 1;
  }));
  EXPECT_TRUE(visible(QStringLiteral("promptWordItem")).isEmpty());

  // The retry is answered with a one-word page holding w500.
  service_.setData(QString::fromLatin1(ApiPath::promptList), prompt_word_test::PromptWordFixture::wordPage(500, 1, 20));
  const int asked = requestCount(ApiPath::promptList);
  click(visible(QStringLiteral("promptListRetry"))[0]);
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return visible(QStringLiteral("promptWordItem")).size() == 1;
  }));
  EXPECT_EQ(requestCount(ApiPath::promptList), asked + 1);
  EXPECT_EQ(lastField(ApiPath::promptList, QStringLiteral("page")), QStringLiteral("1"));
  // The retry asks again for page 1 of the sub category that failed; tid carries its id, 12.
  EXPECT_EQ(lastField(ApiPath::promptList, QStringLiteral("tid")), QStringLiteral("12"));
}

TEST_F(PromptWordViewTest, TabsReTappedAskTheCacheAndASubCategorylessTabShowsAnEmptyList) {
  openPage();
  // Waits for sub category 11's first page to be stored, so the two taps after it can only be
  // served from the cache.
  ASSERT_TRUE(waitUntil([&] { return state().promptListMap.count(11) == 1; }));
  click(visible(QStringLiteral("promptSubTab"))[0]);
  redraw();
  click(visible(QStringLiteral("promptSubTab"))[0]);
  redraw();
  EXPECT_EQ(requestCount(ApiPath::promptList), 1) << "a re-tapped tab is served from the cache";
  // Only one underline is drawn, under the selected sub tab.
  EXPECT_EQ(visible(QStringLiteral("promptSubTabLine")).size(), 1);

  // Main tab 1 is category B, which has no sub categories.
  click(visible(QStringLiteral("promptMainTab"))[1]);
  redraw();
  EXPECT_EQ(state().mainTabCurrent, 1);
  EXPECT_TRUE(visible(QStringLiteral("promptSubTab")).isEmpty());
  EXPECT_TRUE(visible(QStringLiteral("promptWordItem")).isEmpty());
  EXPECT_TRUE(visible(QStringLiteral("promptListLoading")).isEmpty()) << "no sub category: nothing is loading";
  EXPECT_EQ(requestCount(ApiPath::promptList), 1);

  click(visible(QStringLiteral("promptMainTab"))[0]);
  redraw();
  // Going back to category A selects its first sub tab again.
  EXPECT_EQ(state().secondTabCurrent, 0);
  EXPECT_EQ(visible(QStringLiteral("promptSubTab")).size(), 2);
}

TEST_F(PromptWordViewTest, MainTabsOutOfViewAreListedAndChosenFromTheirBox) {
  Json many = Json::array();
  for (int i = 0; i < 14; ++i) {
    many.push_back(Json{{"id", i + 1},
                        {"name", "分类名称" + std::to_string(i)},
                        {"sub", Json::array({Json{{"id", 100 + i}, {"name", "s"}}})}});
  }
  // Fourteen categories with long names, each with one sub category, make the main tab bar wider
  // than the 1271-pixel window.
  categories_->categories = many;
  openPage();
  prompt_word::PromptWordTabList* tabs = page_->view()->tabList();
  const auto hidden = [&] { return tabs->tabBloc()->state()->hideTabIndexes; };
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    // Waits until the hidden list has been worked out with the bar at its start, where tab 0 is in
    // view.
    return !hidden().empty() && hidden().front() != 0;
  }));
  const std::vector<int> start = hidden();
  EXPECT_EQ(start.back(), 13) << "the last tabs stay out of view";
  EXPECT_LT(start.size(), 14u);

  QScrollBar* bar = tabs->mainBar()->horizontalScrollBar();
  // Scrolling the bar to its end swaps which tabs are out of view.
  bar->setValue(bar->maximum());
  redraw();
  const std::vector<int> scrolled = hidden();
  EXPECT_EQ(std::count(scrolled.begin(), scrolled.end(), 13), 0) << "the last tab came into view";
  EXPECT_EQ(std::count(scrolled.begin(), scrolled.end(), 0), 1) << "the first tab went out of view";
  // Tabs still out of view keep their places; newly hidden ones are appended after them.
  std::vector<int> kept;
  for (int index : start) {
    if (std::count(scrolled.begin(), scrolled.end(), index) == 1) kept.push_back(index);
  }
  ASSERT_LE(kept.size(), scrolled.size());
  // The tabs hidden in both lists come first in the new list, in their old order.
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), scrolled.begin()));

  click(find(QStringLiteral("promptTabMore")));
  redraw();
  const QList<QWidget*> entries = visible(QStringLiteral("promptHiddenTab"));
  ASSERT_EQ(static_cast<std::size_t>(entries.size()), scrolled.size());
  state().secondTabCurrent = 0;
  click(entries[0]);
  redraw();
  // The first entry in the box is the first index in the hidden list. Choosing it makes that the
  // main tab and closes the box.
  EXPECT_EQ(state().mainTabCurrent, scrolled.front());
  EXPECT_EQ(state().secondTabCurrent, 0);
  EXPECT_FALSE(tabs->tabBloc()->state()->showHideTabBox);
  EXPECT_TRUE(visible(QStringLiteral("promptHiddenTab")).isEmpty());
}

TEST_F(PromptWordViewTest, SearchResultsOpenAndAChosenResultClosesTheSearch) {
  QLineEdit* input = typeSearch(prompt_word_test::PromptWordFixture::wordPage(700, 2, 20));
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return visible(QStringLiteral("promptSearchItem")).size() == 2;
  }));
  EXPECT_TRUE(find(QStringLiteral("promptSearchBox"))->isVisible());
  click(visible(QStringLiteral("promptSearchItem"))[1]);
  redraw();
  // Tapping the second result adds its key, w701, as a chosen word, then closes the box and
  // empties the field.
  EXPECT_EQ(state().promptStr, QStringLiteral("w701,"));
  EXPECT_FALSE(find(QStringLiteral("promptSearchBox"))->isVisible());
  EXPECT_EQ(input->text(), QString());

  // No results: the box says so; a tap on the mask closes it.
  service_.setData(QString::fromLatin1(ApiPath::promptSearch), Json{{"list", Json::array()}, {"page_size", 20}});
  // Types into the same field again; the service now answers with an empty list.
  QTest::keyClicks(input, QStringLiteral("zz"));
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return find(QStringLiteral("promptNoResult"))->isVisible();
  }));
  click(find(QStringLiteral("promptSearchMask")));
  redraw();
  EXPECT_FALSE(state().showSearch);
  EXPECT_FALSE(find(QStringLiteral("promptSearchBox"))->isVisible());
}

TEST_F(PromptWordViewTest, AltWAndEscActWhileTheWindowHasTheKeyboard) {
  openPage(
      Json{{"promptArr", Json::array({Json{{"id", 1}, {"level", 0}, {"key", "cat"}, {"name", ""}}})}, {"openFrom", 1}});
  root_->activateWindow();
  // Alt+W and Escape are checked only once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(root_.get()));
  QLineEdit* input = page_->view()->searchInput();
  input->setFocus();
  // Sets the search text "dog" through the state's input controller.
  state().promptInputCtrl->setText(QStringLiteral("dog"));
  QTest::keyClick(input, Qt::Key_W, Qt::AltModifier);
  redraw();
  // Alt+W turns the search text into a word appended after cat, which makes two chips.
  EXPECT_EQ(promptBox()->toPlainText(), QStringLiteral("cat,dog"));
  EXPECT_EQ(input->text(), QString()) << "the search text became a word";
  EXPECT_EQ(visible(QStringLiteral("promptChip")).size(), 2);

  hubCalls();
  QTest::keyClick(input, Qt::Key_Escape);
  redraw();
  // Escape runs the close callback once, and no hub call after it is refresh_prompt.
  EXPECT_EQ(closeCount_, 1);
  for (const HubCall& call : hubCalls()) EXPECT_NE(call.method, QStringLiteral("refresh_prompt"));
}

TEST_F(PromptWordViewTest, AScrollToTheEndOfTheWordsAsksForTheNextPage) {
  // 160 words with a page size of 160 fill a page, so reaching the list's end asks for page 2.
  service_.setData(QString::fromLatin1(ApiPath::promptList),
                   prompt_word_test::PromptWordFixture::wordPage(100, 160, 160));
  openPage();
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return !visible(QStringLiteral("promptWordItem")).isEmpty();
  }));
  QScrollBar* bar = page_->view()->tabList()->wordList()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "a full page fills more than the list's height";
  // The next page has 5 words, which makes 165 items once it lands.
  service_.setData(QString::fromLatin1(ApiPath::promptList),
                   prompt_word_test::PromptWordFixture::wordPage(260, 5, 160));
  // The words come in as the scroll nears them; once all are there, the end asks for the next page.
  ASSERT_TRUE(waitUntil([&] {
    // Each try scrolls to the end again, since items are made as the scroll nears them and the
    // maximum grows.
    bar->setValue(bar->maximum());
    redraw();
    return visible(QStringLiteral("promptWordItem")).size() == 165;
  }));
  EXPECT_EQ(lastField(ApiPath::promptList, QStringLiteral("page")), QStringLiteral("2"));
  EXPECT_EQ(requestCount(ApiPath::promptList), 2);
  // A page shorter than its page size (5 of 160) sets hasMore to false for sub category 11.
  EXPECT_FALSE(state().promptListMap.at(11).hasMore);
  const int asked = requestCount(ApiPath::promptList);
  bar->setValue(0);
  bar->setValue(bar->maximum());
  // Scrolling back to the top and down to the end again, with ten redraws, gives a further request
  // every chance to start.
  for (int i = 0; i < 10; ++i) redraw();
  EXPECT_EQ(requestCount(ApiPath::promptList), asked) << "a short page ends the list";
}

// A page of thousands of words is shown a screenful at a time: the items are made as the scroll
// comes near them, never all at once.
TEST_F(PromptWordViewTest, AThousandsOfWordsPageMakesItemsOnlyAsTheScrollNearsThem) {
  // One page of 5000 words, all stored at once under sub category 11.
  service_.setData(QString::fromLatin1(ApiPath::promptList),
                   prompt_word_test::PromptWordFixture::wordPage(100, 5000, 5000));
  openPage();
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return !visible(QStringLiteral("promptWordItem")).isEmpty();
  }));
  EXPECT_EQ(state().promptListMap.at(11).list.size(), 5000u);
  const int first = visible(QStringLiteral("promptWordItem")).size();
  // Only the items near the top are made at first, fewer than 400 of the 5000.
  EXPECT_LT(first, 400);
  QScrollBar* bar = page_->view()->tabList()->wordList()->verticalScrollBar();
  bar->setValue(bar->maximum());
  for (int i = 0; i < 4; ++i) redraw();
  const int scrolled = visible(QStringLiteral("promptWordItem")).size();
  EXPECT_GT(scrolled, first);
  EXPECT_LT(scrolled, 800);

  // A chosen word is marked without the list being made again or moved.
  const int at = bar->value();
  click(visible(QStringLiteral("promptWordItem"))[0]);
  redraw();
  EXPECT_EQ(state().promptStr, QStringLiteral("w100,"));
  EXPECT_EQ(visible(QStringLiteral("promptWordUp")).size(), 1);
  // The item count is unchanged, so marking remade only the marked item and did not rebuild the
  // list.
  EXPECT_EQ(visible(QStringLiteral("promptWordItem")).size(), scrolled);
  EXPECT_EQ(bar->value(), at) << "the list stays where it was scrolled";
}

TEST_F(PromptWordViewTest, ThousandsOfSearchResultsMakeItemsOnlyForWhatCanBeSeen) {
  typeSearch(prompt_word_test::PromptWordFixture::wordPage(700, 3000, 3000));
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return !visible(QStringLiteral("promptSearchItem")).isEmpty();
  }));
  // All 3000 results are held in state, while fewer than 400 search items are made.
  EXPECT_EQ(state().searchArr.size(), 3000);
  EXPECT_LT(visible(QStringLiteral("promptSearchItem")).size(), 400);
}

// Tapping another sub category while a next page of the one before is loading shows the new one at
// once: the old words must not stay on screen to be tapped.
TEST_F(PromptWordViewTest, AnotherSubCategoryIsDrawnAtOnceWhileAPageLoadRuns) {
  service_.setData(QString::fromLatin1(ApiPath::promptList),
                   prompt_word_test::PromptWordFixture::wordPage(100, 30, 30));
  openPage();
  prompt_word::PromptWordListView* list = page_->view()->tabList()->wordList();
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return visible(QStringLiteral("promptWordItem")).size() == 30;
  }));
  // Each word-list answer from here arrives 3000 ms late, which keeps loadMore in flight while the
  // other tab is tapped.
  service_.setDelayMs(QString::fromLatin1(ApiPath::promptList), 3000);
  list->loadMore();
  ASSERT_TRUE(list->isLoadingMore());
  click(visible(QStringLiteral("promptSubTab"))[1]);
  redraw();
  EXPECT_EQ(state().secondTabCurrent, 1);
  EXPECT_TRUE(visible(QStringLiteral("promptWordItem")).isEmpty()) << "the words of the sub category before";
  // The new sub category shows only its loading item while its first page is on the way.
  EXPECT_EQ(visible(QStringLiteral("promptListLoading")).size(), 1);

  // Both answers land under their own sub categories; the list shows the one chosen.
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return !list->isLoadingMore() && state().promptListMap.count(12) == 1;
  }));
  redraw();
  // The late page 2 is stored under sub category 11, not drawn into the list of 12.
  EXPECT_EQ(state().promptListMap.at(11).page, 2);
  EXPECT_EQ(visible(QStringLiteral("promptWordItem")).size(), 30);
  // The list shows exactly the words stored for sub category 12, from its own delayed first-page
  // answer.
  EXPECT_EQ(visible(QStringLiteral("promptWordItem")).size(), int(state().promptListMap.at(12).list.size()));
}

TEST_F(PromptWordViewTest, ANewSearchTextTakesTheOldResultsAwayAtOnce) {
  QLineEdit* input = typeSearch(prompt_word_test::PromptWordFixture::wordPage(700, 2, 20));
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return visible(QStringLiteral("promptSearchItem")).size() == 2;
  }));
  // Searches from here are answered 2000 ms late, so the old results must go before the new answer
  // comes.
  service_.setDelayMs(QString::fromLatin1(ApiPath::promptSearch), 2000);
  QTest::keyClicks(input, QStringLiteral("x"));
  redraw();
  EXPECT_TRUE(visible(QStringLiteral("promptSearchItem")).isEmpty()) << "results of \"sm\" while \"smx\" is searched";
  EXPECT_TRUE(find(QStringLiteral("promptSearchBox"))->isVisible());
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return visible(QStringLiteral("promptSearchItem")).size() == 2;
  }));
  // The last search request carries the whole text typed, smx.
  EXPECT_EQ(lastField(ApiPath::promptSearch, QStringLiteral("search")), QStringLiteral("smx"));
}

// An answer the window refuses (not the service's envelope) still ends in the list's failure item
// and the search box's no-result state, never in a silent screen.
TEST_F(PromptWordViewTest, RefusedAnswersShowTheFailureItemAndTheNoResultState) {
  openPage();
  ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("promptWordItem")).size() == 2; }));
  // The list body is cut off in the middle of an array and cannot be parsed; the search body is
  // not JSON at all.
  service_.setRawBody(QString::fromLatin1(ApiPath::promptList), QByteArray("{\"code\": 1, \"data\": [[[["));
  service_.setRawBody(QString::fromLatin1(ApiPath::promptSearch), QByteArray("not json"));
  // Sub category 12 has no cached page, so tapping it sends a request that meets the broken body.
  click(visible(QStringLiteral("promptSubTab"))[1]);
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return visible(QStringLiteral("promptListFail")).size() == 1;
  }));
  QLineEdit* input = page_->view()->searchInput();
  input->setFocus();
  QTest::keyClicks(input, QStringLiteral("s"));
  // Once the answer is in, the box is on show without waiting for some other redraw.
  ASSERT_TRUE(waitUntil([&] { return state().showSearch && state().searchesRunning == 0; }));
  redraw();
  EXPECT_TRUE(find(QStringLiteral("promptSearchBox"))->isVisible());
  // The broken search answer ends in the no-result state with the box shown.
  EXPECT_TRUE(find(QStringLiteral("promptNoResult"))->isVisible());
  EXPECT_TRUE(visible(QStringLiteral("promptSearchItem")).isEmpty());
}

TEST_F(PromptWordViewTest, ALanguageChangeForThisWindowRedrawsItsTexts) {
  openPage();
  auto* copy = find<prompt_word::PillTap>(QStringLiteral("promptCopy"));
  const QString before = copy->text();
  // Whichever language the window starts in, the other one.
  const std::string other = I18N::currentLang() == Lang::en_US ? "zh_CN" : "en_US";
  // The first message is addressed to window 60; the page's texts are checked only after its own
  // window's message.
  deliver(QStringLiteral("change_lang"), Json{{"windowId", 60}, {"lang", other}});
  deliver(QStringLiteral("change_lang"), Json{{"windowId", kWindowId}, {"lang", other}});
  ASSERT_TRUE(waitUntil([&] {
    redraw();
    return copy->text() != before;
  })) << before.toStdString();
  // After the change, the copy button, search placeholder and negative tab show I18N's texts for
  // the new language.
  EXPECT_EQ(copy->text(), I18N::text(LangKey::copy_1));
  EXPECT_EQ(page_->view()->searchInput()->placeholderText(), I18N::text(LangKey::prompt_search_tip));
  EXPECT_EQ(find(QStringLiteral("promptKindNegative"))->property("text").toString(), I18N::text(LangKey::negative));
}

}  // namespace
}  // namespace prompt_word_test
