// The editor's logic over its real peers: launch arguments, the word library's page cache, the
// 700-character limit, weights, translation, the hot keys, copy and use.
#include <QClipboard>
#include <QGuiApplication>

#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/window_methods.h"
#include "app/utils/prompt_util.h"
#include "tests/app/tool_windows/prompt_word/prompt_word_fixture.h"

namespace prompt_word_test {
namespace {

using l10n::I18N;
using l10n::LangKey;
using prompt_word::PromptWordEditBloc;
using prompt_word::PromptWordEditState;
using prompt_word::Words;

// A word record with only the fields the tests compare; name and level default to empty and 0.
PromptWordListItem word(std::int64_t id, const QString& key, const QString& name = QString(), std::int64_t level = 0) {
  PromptWordListItem item;
  item.id = id;
  item.key = key;
  item.name = name;
  item.level = level;
  return item;
}

Json wordJson(std::int64_t id, const std::string& key, const std::string& name = "", std::int64_t level = 0) {
  return Json{{"id", id}, {"level", level}, {"key", key}, {"name", name}};
}

// A word without a key counts as an empty string, so two lists of words compare by their keys
// alone.
QStringList keysOf(const Words& words) {
  QStringList keys;
  for (const auto& w : words) keys << w.key.value_or(QString());
  return keys;
}

class PromptWordBlocTest : public PromptWordFixture {
 protected:
  // Puts `text` as the current text with its words, as the prompt box does.
  void typePrompt(PromptWordEditBloc& bloc, const QString& text) {
    // editPromptText replaces the current text and its words; the settle lets the resulting events
    // run.
    bloc.editPromptText(text);
    settle();
  }
  void addWord(PromptWordEditBloc& bloc, const PromptWordListItem& item, bool isAdd = true) {
    // With isAdd true the word is added; with false every word with its id is removed.
    bloc.add(prompt_word::PromptSelectAdd(isAdd, item));
    settle();
  }
  void weigh(PromptWordEditBloc& bloc, const PromptWordListItem& item, bool up) {
    // Raises the word's weight when up is true and lowers it otherwise.
    bloc.add(prompt_word::PromptSelectFresh(up, item));
    settle();
  }
};

// openFrom is taken only when it is an integer that fits; text, a real number, null, a missing
// field or 1<<40 (1099511627776) all fall back to 1, the main window.
TEST_F(PromptWordBlocTest, LaunchArgumentsAreReadWithOpenerDefaultingToTheMainWindow) {
  struct Case {
    const char* name;
    Json arguments;
    int openFrom;
  };
  const std::vector<Case> cases = {
      {"none", nullptr, 1},
      {"two", Json{{"openFrom", 2}}, 2},
      {"missing", Json{{"isNegative", true}}, 1},
      {"text", Json{{"openFrom", "2"}}, 1},
      {"real", Json{{"openFrom", 2.5}}, 1},
      {"null", Json{{"openFrom", nullptr}}, 1},
      {"huge", Json{{"openFrom", 1LL << 40}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PromptWordEditBloc bloc(router_wrapper::RouteSettings{QStringLiteral("PROMPT_WORD"), c.arguments});
    EXPECT_EQ(bloc.state()->openFrom, c.openFrom);
  }

  // promptArr holds one word record and the number 7; promptStr is built from the keys of the
  // records that were read.
  const Json arguments{{"isNegative", false},
                       {"promptArr", Json::array({wordJson(1, "(cat)", "猫", 1), 7})},
                       {"negativePromptArr", Json::array()},
                       {"openFrom", 1}};
  PromptWordEditBloc bloc(router_wrapper::RouteSettings{QStringLiteral("PROMPT_WORD"), arguments});
  const PromptWordEditState& s = *bloc.state();
  EXPECT_EQ(s.promptStr, QStringLiteral("(cat)"));
  EXPECT_EQ(s.negativePromptStr, QString());
  ASSERT_EQ(s.promptArr.size(), 1) << "an element that is no word record is left out";
  EXPECT_EQ(s.promptArr[0].name, QStringLiteral("猫"));
  EXPECT_EQ(s.promptArr[0].level, 1);
  EXPECT_FALSE(s.isNegative);
  // A bloc just built from its arguments is still LOADING, since start-up has not run yet.
  EXPECT_EQ(s.viewStat, bramble::ViewStat::LOADING);
}

TEST_F(PromptWordBlocTest, StartUpLoadsCategoriesTheFirstPageAndTellsTheUsageLog) {
  // openBloc runs start-up; the wait is for the page of sub category 11, the first one of the
  // first tab, to arrive.
  auto bloc = openBloc(Json{{"promptArr", Json::array({wordJson(1, "cat")})}, {"openFrom", 1}});
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->promptListMap.count(11) == 1; }));
  const PromptWordEditState& s = *bloc->state();
  ASSERT_EQ(s.promptTypList.size(), 3u);
  EXPECT_EQ(s.promptController->text(), QStringLiteral("cat"));
  const PromptWordSuperList& entry = s.promptListMap.at(11);
  EXPECT_EQ(entry.list.size(), 2u);
  EXPECT_EQ(entry.page, 1);
  EXPECT_TRUE(entry.isSuc);
  // Two words came, fewer than the page size of 20, so no further page is asked for.
  EXPECT_FALSE(entry.hasMore) << "two words against a page size of 20";
  EXPECT_EQ(lastField(ApiPath::promptList, QStringLiteral("tid")), QStringLiteral("11"));
  EXPECT_EQ(lastField(ApiPath::promptList, QStringLiteral("page")), QStringLiteral("1"));
  // The main window's common parameters travel with the editor's own.
  EXPECT_EQ(lastField(ApiPath::promptList, QStringLiteral("appversion")), QStringLiteral("4"));
  ASSERT_TRUE(waitUntil([&] { return !usageEvents().isEmpty(); }));
  // The usage event for opening the editor carries an empty value after the equals sign.
  EXPECT_EQ(usageEvents().front(), QStringLiteral("select_prompt="));
}

TEST_F(PromptWordBlocTest, NoMainWindowAnswerLeavesNoCategoriesAndAsksForNoPage) {
  categories_->categories = Json::array({Json{{"id", 1}}});  // no "sub": unreadable
  auto bloc = openBloc();
  // The bloc still reaches INITED when it could read no categories, and with no tab it asks for no
  // page.
  EXPECT_EQ(bloc->state()->viewStat, bramble::ViewStat::INITED);
  EXPECT_TRUE(bloc->state()->promptTypList.empty());
  settle();
  EXPECT_EQ(requestCount(ApiPath::promptList), 0);
}

TEST_F(PromptWordBlocTest, ATabWithoutASubCategoryAsksForNothing) {
  auto bloc = openBloc();
  // The first tab's page has arrived, not only been asked for: a loaded machine may answer it late.
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->promptListMap.count(11) == 1; }));
  // Only the first tab's page has been asked for so far.
  ASSERT_EQ(requestCount(ApiPath::promptList), 1);
  // B has no sub categories.
  bloc->selectMainTab(1);
  // Twenty settles leave time for any request a tab change would send.
  for (int i = 0; i < 20; ++i) settle();
  EXPECT_EQ(requestCount(ApiPath::promptList), 1);
  EXPECT_FALSE(bloc->state()->chosenSubCategory().has_value());

  // The main window's list shrank since start-up: C, still held here, is gone from the fresh list.
  categories_->categories = Json::array({defaultCategories()[0]});
  bloc->selectMainTab(2);
  for (int i = 0; i < 20; ++i) settle();
  EXPECT_EQ(requestCount(ApiPath::promptList), 1);
  // Tab C is not in the fresh list, so no request goes out and the cache still holds only the
  // first page.
  EXPECT_EQ(bloc->state()->promptListMap.size(), 1u);
}

TEST_F(PromptWordBlocTest, AFirstPageIsAskedOnceAndAgainAfterAFailure) {
  auto bloc = openBloc();
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->promptListMap.count(11) == 1; }));
  // Sub tab 0 is the page already cached, so selecting it twice sends nothing.
  bloc->selectSubTab(0);
  settle();
  bloc->selectSubTab(0);
  for (int i = 0; i < 10; ++i) settle();
  EXPECT_EQ(requestCount(ApiPath::promptList), 1) << "the cached page is not asked again";

  // A failed answer still leaves an entry: empty, at page 0, with hasMore set so the page can be
  // asked again, and isSuc false.
  service_.answer(QString::fromLatin1(ApiPath::promptList), fake_account_service::Behaviour::wrong);
  bloc->selectSubTab(1);
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->promptListMap.count(12) == 1; }));
  const PromptWordSuperList failed = bloc->state()->promptListMap.at(12);
  EXPECT_TRUE(failed.list.empty());
  EXPECT_TRUE(failed.hasMore);
  EXPECT_EQ(failed.page, 0);
  EXPECT_FALSE(failed.isSuc);

  // The next selection of the failed tab asks again: three requests in all, the first page, the
  // failure and the retry.
  service_.setData(QString::fromLatin1(ApiPath::promptList), wordPage(200, 3, 3));
  bloc->selectSubTab(1);
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->promptListMap.at(12).list.size() == 3; }));
  EXPECT_EQ(requestCount(ApiPath::promptList), 3);
  EXPECT_EQ(bloc->state()->promptListMap.at(12).list.size(), 3u);
  EXPECT_TRUE(bloc->state()->promptListMap.at(12).hasMore) << "a full page lets one more be asked for";
}

TEST_F(PromptWordBlocTest, PageThreeFailsKeepsTwoPagesAndTheRetryAsksForPageThree) {
  // Each page holds two words against a page size of 2, so each is full and another page may
  // follow.
  service_.setData(QString::fromLatin1(ApiPath::promptList), wordPage(100, 2, 2));
  auto bloc = openBloc();
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->promptListMap.count(11) == 1; }));
  service_.setData(QString::fromLatin1(ApiPath::promptList), wordPage(102, 2, 2));
  base::runToCompletion(bloc->loaMoreList(), kWaitMs);
  EXPECT_EQ(bloc->state()->promptListMap.at(11).page, 2);

  // When page 3 fails, the page count stays at 2 and the four cached words are kept.
  service_.answer(QString::fromLatin1(ApiPath::promptList), fake_account_service::Behaviour::wrong);
  base::runToCompletion(bloc->loaMoreList(), kWaitMs);
  EXPECT_EQ(lastField(ApiPath::promptList, QStringLiteral("page")), QStringLiteral("3"));
  PromptWordSuperList entry = bloc->state()->promptListMap.at(11);
  EXPECT_FALSE(entry.isSuc);
  EXPECT_TRUE(entry.hasMore);
  EXPECT_EQ(entry.page, 2);
  EXPECT_EQ(entry.list.size(), 4u) << "the two pages stay in the cache";

  // The retry asks for page 3 again; one word of 2 is a short page, so the list ends with five
  // words and the last has id 104.
  service_.setData(QString::fromLatin1(ApiPath::promptList), wordPage(104, 1, 2));
  base::runToCompletion(bloc->loaMoreList(), kWaitMs);
  EXPECT_EQ(lastField(ApiPath::promptList, QStringLiteral("page")), QStringLiteral("3"));
  entry = bloc->state()->promptListMap.at(11);
  EXPECT_TRUE(entry.isSuc);
  EXPECT_EQ(entry.page, 3);
  EXPECT_FALSE(entry.hasMore);
  ASSERT_EQ(entry.list.size(), 5u);
  EXPECT_EQ(entry.list[4].id, 104);

  // With hasMore false, a further load sends no request.
  const int asked = requestCount(ApiPath::promptList);
  base::runToCompletion(bloc->loaMoreList(), kWaitMs);
  EXPECT_EQ(requestCount(ApiPath::promptList), asked) << "a short page ends the list";
}

TEST_F(PromptWordBlocTest, RedrawsShareTheCachedWordsAndKeepTheWordsTheyWereDrawnWith) {
  service_.setData(QString::fromLatin1(ApiPath::promptList), wordPage(100, 2, 2));
  auto bloc = openBloc();
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->promptListMap.count(11) == 1; }));
  // A clone shares the cached word list rather than copying it: both reach the same list object.
  const std::shared_ptr<PromptWordEditState> drawn = bloc->state()->clone();
  EXPECT_EQ(&drawn->promptListMap.at(11).list, &bloc->state()->promptListMap.at(11).list)
      << "a redraw copies no words of the cache";

  // Loading another page changes the bloc's cache only; the clone still holds its two words and
  // page 1.
  service_.setData(QString::fromLatin1(ApiPath::promptList), wordPage(102, 2, 2));
  base::runToCompletion(bloc->loaMoreList(), kWaitMs);
  EXPECT_EQ(bloc->state()->promptListMap.at(11).list.size(), 4u);
  EXPECT_EQ(drawn->promptListMap.at(11).list.size(), 2u);
  EXPECT_EQ(drawn->promptListMap.at(11).page, 1);
}

// Copies of the cache share entries until one is changed: a write through operator[] changes only
// the copy it is made on, and a snapshot keeps the entry as it was when taken.
TEST(WordPageCacheTest, ACopyChangedInPlaceLeavesTheOtherAndAKeptEntryAlone) {
  prompt_word::WordPageCache cache;
  cache[11].list = {word(1, QStringLiteral("a"))};
  // find returns null for an id with no entry.
  EXPECT_EQ(cache.find(12), nullptr);

  prompt_word::WordPageCache copy = cache;
  copy[11].list.push_back(word(2, QStringLiteral("b")));
  copy[11].isSuc = true;
  EXPECT_EQ(cache.at(11).list.size(), 1u);
  EXPECT_FALSE(cache.at(11).isSuc);
  EXPECT_EQ(copy.at(11).list.size(), 2u);

  const auto kept = cache.snapshot(11);
  cache[11].page = 5;
  // put replaces the entry in the cache; the snapshot taken before still has one word and page 0.
  cache.put(11, PromptWordSuperList{});
  EXPECT_EQ(kept->list.size(), 1u);
  EXPECT_EQ(kept->page, 0);
  EXPECT_TRUE(cache.at(11).list.empty());
}

TEST_F(PromptWordBlocTest, AddingAWordStopsAtSevenHundredCharacters) {
  auto bloc = openBloc();
  const QString base697 = QString(697, QLatin1Char('x'));
  struct Case {
    const char* name;
    QString before;
    bool added;
  };
  // The first case lands exactly on the 700-character limit; the second starts one character
  // longer and is refused.
  const std::vector<Case> cases = {{"exactly 700", base697, true}, {"701", base697 + QLatin1Char('y'), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bloc->clearCurrentPrompt();
    typePrompt(*bloc, c.before);
    // The search is set open with text in it, so the checks can tell whether a successful add
    // closes it and a refused one leaves it.
    bloc->state()->showSearch = true;
    bloc->state()->promptInputCtrl->setText(QStringLiteral("ab"));
    // Clearing first means toastText reads only the toast of this add.
    clearToast();
    const Words wordsBefore = bloc->state()->promptArr;
    addWord(*bloc, word(5, QStringLiteral("abc")));
    const PromptWordEditState& s = *bloc->state();
    if (c.added) {
      EXPECT_EQ(s.promptArr.size(), wordsBefore.size() + 1);
      EXPECT_EQ(s.promptStr.size(), 700) << "the trailing comma is cut at the limit";
      EXPECT_EQ(s.promptController->text(), s.promptStr);
      EXPECT_FALSE(s.showSearch);
      EXPECT_EQ(toastText(), QString());
    } else {
      EXPECT_EQ(toastText(), I18N::text(LangKey::prompt_limit));
      EXPECT_EQ(keysOf(s.promptArr), keysOf(wordsBefore));
      EXPECT_EQ(s.promptStr, c.before);
      EXPECT_TRUE(s.showSearch) << "the open search stays as it was";
      EXPECT_EQ(s.promptInputCtrl->text(), QStringLiteral("ab"));
    }
  }
}

TEST_F(PromptWordBlocTest, AddAndRemoveKeepTheirCommas) {
  auto bloc = openBloc(Json{{"promptArr", Json::array({wordJson(1, "cat")})}, {"openFrom", 1}});
  // The added word is stored at level 0 even though its record says 4, and the text gets a comma
  // after it.
  addWord(*bloc, word(2, QStringLiteral("dog"), QStringLiteral("狗"), 4));
  const PromptWordEditState& s = *bloc->state();
  EXPECT_EQ(s.promptStr, QStringLiteral("cat,dog,"));
  EXPECT_EQ(s.promptController->text(), QStringLiteral("cat,dog,"));
  ASSERT_EQ(s.promptArr.size(), 2);
  EXPECT_EQ(s.promptArr[1].level, 0) << "a word is added at level 0";
  EXPECT_EQ(s.promptArr[1].name, QStringLiteral("狗"));

  // Removing cat rebuilds the text without a trailing comma.
  addWord(*bloc, word(1, QStringLiteral("cat")), false);
  EXPECT_EQ(bloc->state()->promptStr, QStringLiteral("dog"));

  // Every word with the id goes.
  addWord(*bloc, word(2, QStringLiteral("dog")));
  ASSERT_EQ(bloc->state()->promptArr.size(), 2);
  addWord(*bloc, word(2, QStringLiteral("dog")), false);
  EXPECT_TRUE(bloc->state()->promptArr.isEmpty());
  EXPECT_EQ(bloc->state()->promptStr, QString());
}

TEST_F(PromptWordBlocTest, DeletingAChipRebuildsTheTextWithoutATrailingComma) {
  auto bloc = openBloc(
      Json{{"promptArr", Json::array({wordJson(1, "a"), wordJson(2, "b"), wordJson(3, "c")})}, {"openFrom", 1}});
  // The event names a position in the word list: position 1 is b; position 9, past the end,
  // changes nothing.
  bloc->add(prompt_word::PromptEditWordDel(1));
  settle();
  EXPECT_EQ(bloc->state()->promptStr, QStringLiteral("a,c"));
  EXPECT_EQ(bloc->state()->promptController->text(), QStringLiteral("a,c"));
  bloc->add(prompt_word::PromptEditWordDel(9));
  settle();
  EXPECT_EQ(bloc->state()->promptStr, QStringLiteral("a,c")) << "a position the words no longer have";
}

TEST_F(PromptWordBlocTest, WeightsWrapTheKeyAndStopAtTheirBounds) {
  auto bloc =
      openBloc(Json{{"promptArr", Json::array({wordJson(1, "cat"), wordJson(2, "top", "", 999999)})}, {"openFrom", 1}});
  const PromptWordListItem cat = word(1, QStringLiteral("cat"));
  struct Step {
    bool up;
    QString key;
    std::int64_t level;
  };
  // Lowering at level 0 changes nothing; each raise wraps the key in one more pair of brackets and
  // each lowering takes one off.
  const std::vector<Step> steps = {{false, QStringLiteral("cat"), 0},
                                   {true, QStringLiteral("(cat)"), 1},
                                   {true, QStringLiteral("((cat))"), 2},
                                   {false, QStringLiteral("(cat)"), 1},
                                   {false, QStringLiteral("cat"), 0}};
  for (const Step& step : steps) {
    weigh(*bloc, cat, step.up);
    EXPECT_EQ(bloc->state()->promptArr[0].key, step.key);
    EXPECT_EQ(bloc->state()->promptArr[0].level, step.level);
  }
  // Raising top at 999999 changes neither its key nor its level.
  weigh(*bloc, word(2, QStringLiteral("top")), true);
  EXPECT_EQ(bloc->state()->promptArr[1].key, QStringLiteral("top"));
  EXPECT_EQ(bloc->state()->promptArr[1].level, 999999);
  EXPECT_EQ(bloc->state()->promptStr, QStringLiteral("cat,top"));

  // At the limit the brackets are cut from the text; the word keeps its full key.
  bloc->clearCurrentPrompt();
  // 699 characters and the trailing comma make the text exactly 700 long.
  addWord(*bloc, word(3, QString(699, QLatin1Char('z'))));
  ASSERT_EQ(bloc->state()->promptStr.size(), 700);
  // The word is named by its id 3; the raise makes its key 701 characters with the brackets, while
  // the text stays at 700.
  weigh(*bloc, word(3, QString()), true);
  EXPECT_EQ(bloc->state()->promptStr.size(), 700);
  EXPECT_EQ(bloc->state()->promptArr[0].key->size(), 701);
}

TEST_F(PromptWordBlocTest, TranslationGoesBothWays) {
  auto bloc = openBloc(Json{{"promptArr", Json::array({wordJson(1, "猫"), wordJson(2, "cat")})}, {"openFrom", 1}});
  service_.setData(QString::fromLatin1(ApiPath::translate), Json{{"translate", "cat"}});
  // Chinese text is sent with target_lang en; the answer becomes the word's key, and the Chinese
  // text becomes its name.
  base::runToCompletion(bloc->translatePrompt(QStringLiteral("猫")), kWaitMs);
  EXPECT_EQ(lastField(ApiPath::translate, QStringLiteral("target_lang")), QStringLiteral("en"));
  EXPECT_EQ(bloc->state()->promptArr[0].key, QStringLiteral("cat"));
  EXPECT_EQ(bloc->state()->promptArr[0].name, QStringLiteral("猫"));

  service_.setData(QString::fromLatin1(ApiPath::translate), Json{{"translate", "猫"}});
  // Latin text is sent with target_lang zh; the word with that key gets the answer as its name, so
  // both words end as cat with name 猫 and the text reads cat,cat.
  base::runToCompletion(bloc->translatePrompt(QStringLiteral("cat")), kWaitMs);
  EXPECT_EQ(lastField(ApiPath::translate, QStringLiteral("target_lang")), QStringLiteral("zh"));
  for (const auto& w : bloc->state()->promptArr) {
    EXPECT_EQ(w.key, QStringLiteral("cat"));
    EXPECT_EQ(w.name, QStringLiteral("猫"));
  }
  EXPECT_EQ(bloc->state()->promptStr, QStringLiteral("cat,cat"));

  // When translation fails, the words keep the names they had.
  service_.answer(QString::fromLatin1(ApiPath::translate), fake_account_service::Behaviour::wrong);
  base::runToCompletion(bloc->translatePrompt(QStringLiteral("cat")), kWaitMs);
  EXPECT_EQ(bloc->state()->promptArr[0].name, QStringLiteral("猫")) << "a failed translation changes nothing";
}

TEST_F(PromptWordBlocTest, AltWTakesTheSearchTextAsAWord) {
  auto bloc = openBloc(Json{{"promptArr", Json::array({wordJson(1, "cat")})}, {"openFrom", 1}});
  // alt_w with an empty search box leaves the text as it was.
  bloc->add(prompt_word::PromptHotKeyEvent(QStringLiteral("alt_w")));
  settle();
  EXPECT_EQ(bloc->state()->promptStr, QStringLiteral("cat")) << "an empty search box adds nothing";

  // The count before the word is added, so the single translation it triggers can be awaited.
  const int translations = requestCount(ApiPath::translate);
  bloc->state()->promptInputCtrl->setText(QStringLiteral("dog"));
  bloc->state()->showSearch = true;
  bloc->add(prompt_word::PromptHotKeyEvent(QStringLiteral("alt_w")));
  settle();
  const PromptWordEditState& s = *bloc->state();
  EXPECT_EQ(s.promptStr, QStringLiteral("cat,dog"));
  EXPECT_EQ(s.promptController->text(), QStringLiteral("cat,dog"));
  ASSERT_EQ(s.promptArr.size(), 2);
  EXPECT_EQ(s.promptArr[0].id, 1);
  EXPECT_EQ(s.promptArr[1].key, QStringLiteral("dog"));
  EXPECT_EQ(s.promptArr[1].level, 0);
  EXPECT_EQ(s.promptArr[1].name.value_or(QString()), QString());
  EXPECT_EQ(s.promptInputCtrl->text(), QString());
  EXPECT_FALSE(s.showSearch);
  // The new word is sent for translation with its text as typed.
  ASSERT_TRUE(waitUntil([&] { return requestCount(ApiPath::translate) == translations + 1; }));
  EXPECT_EQ(lastField(ApiPath::translate, QStringLiteral("text")), QStringLiteral("dog"));
}

TEST_F(PromptWordBlocTest, EscClosesWithoutAMessage) {
  auto bloc = openBloc();
  // Drains the calls sent during start-up, so the check below sees only what Esc sent.
  hubCalls();
  bloc->add(prompt_word::PromptHotKeyEvent(QStringLiteral("esc")));
  settle();
  EXPECT_EQ(closeCount_, 1);
  for (const HubCall& call : hubCalls()) EXPECT_NE(call.method, QStringLiteral("refresh_prompt"));
}

TEST_F(PromptWordBlocTest, UseHandsBothPromptsToTheOpenerAndClosesAfterTheUsageEvent) {
  struct Case {
    int openFrom;
    int to;
  };
  // A window opened from the main window (openFrom 1) hands the prompts to window 0; one opened
  // from 2 hands them to window 60.
  for (const Case& c : {Case{1, 0}, Case{2, 60}}) {
    SCOPED_TRACE(c.openFrom);
    closeCount_ = 0;
    categories_->aliLogs.clear();
    auto bloc = openBloc(Json{{"isNegative", true},
                              {"promptArr", Json::array({wordJson(1, "a b", "甲", 0)})},
                              {"negativePromptArr", Json::array({wordJson(2, "c,d"), wordJson(3, "e")})},
                              {"openFrom", c.openFrom}});
    // Drains the start-up calls, so exactly one refresh_prompt must follow the use event.
    hubCalls();
    bloc->add(prompt_word::PromptUseEvent{});
    ASSERT_TRUE(waitUntil([&] { return closeCount_ == 1; }));
    // The usage event reached the main window before the window closed.
    ASSERT_FALSE(categories_->aliLogs.empty());
    // With isNegative set, the usage value is made from the negative words: c,d and e give c d e.
    EXPECT_EQ(usageEvents().back(), QStringLiteral("use_prompt=c d e"));
    const std::vector<HubCall> calls = hubCalls();
    std::vector<HubCall> refreshes;
    for (const HubCall& call : calls) {
      if (call.method == QLatin1String(multi_window::kRefreshPrompt)) refreshes.push_back(call);
    }
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].to, c.to);
    // The arguments arrive as a JSON text, which is parsed and compared as a whole; openFrom is
    // included only when the window was opened from 1.
    ASSERT_TRUE(refreshes[0].arguments.is_string());
    const Json message = Json::parse(refreshes[0].arguments.get<std::string>());
    Json expected{{"promptArr", Json::array({wordJson(1, "a b", "甲", 0)})},
                  {"negativePromptArr", Json::array({wordJson(2, "c,d"), wordJson(3, "e")})}};
    if (c.openFrom == 1) expected["openFrom"] = 1;
    EXPECT_EQ(message.dump(), expected.dump());
  }
}

TEST_F(PromptWordBlocTest, TheWordValueJoinsKeysWithBlanks) {
  struct Case {
    QStringList keys;
    QString value;
  };
  // Within a key a blank becomes an underscore and a comma a blank, and keys are joined with
  // blanks: a b and c,d give a_b c d; no keys give an empty value.
  const std::vector<Case> cases = {{{QStringLiteral("a b"), QStringLiteral("c,d")}, QStringLiteral("a_b c d")},
                                   {{}, QString()},
                                   {{QStringLiteral("(x y),z")}, QStringLiteral("(x_y) z")}};
  for (const Case& c : cases) {
    Words words;
    for (const QString& key : c.keys) words << word(1, key);
    EXPECT_EQ(prompt_word::wordValueOf(words), c.value) << c.keys.join('|').toStdString();
  }
}

TEST_F(PromptWordBlocTest, CopyPutsTheTextOnTheClipboard) {
  auto bloc = openBloc(Json{{"promptArr", Json::array({wordJson(1, "a b"), wordJson(2, "c")})}, {"openFrom", 1}});
  bloc->add(prompt_word::PromptCopyEvent{});
  settle();
  // The clipboard gets the prompt text as it is, while the usage event gets the word value a_b c;
  // the window stays open.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a b,c"));
  EXPECT_EQ(toastText(), I18N::text(LangKey::copy_succ));
  ASSERT_TRUE(waitUntil([&] { return usageEvents().contains(QStringLiteral("use_copy=a_b c")); }));
  EXPECT_EQ(closeCount_, 0);
}

TEST_F(PromptWordBlocTest, ASearchAnswerForAnOlderTextIsDropped) {
  auto bloc = openBloc();
  const QString searchPath = QString::fromLatin1(ApiPath::promptSearch);
  // The answer is held back 300 ms, so the text can change while the request is under way.
  service_.setData(searchPath, wordPage(300, 2, 2));
  service_.setDelayMs(searchPath, 300);
  bloc->searchTextChanged(QStringLiteral("ca"));
  ASSERT_TRUE(waitUntil([&] { return requestCount(ApiPath::promptSearch) == 1; }));
  // The user typed on while the answer was under way; its own answer is slower still.
  bloc->state()->promptInputCtrl->setText(QStringLiteral("cat"));
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->showSearch; }));
  const PromptWordEditState& s = *bloc->state();
  EXPECT_TRUE(s.searchArr.isEmpty()) << "the answer for \"ca\" is dropped";
  EXPECT_EQ(s.searchPage, 0);

  service_.setDelayMs(searchPath, 0);
  // Without the delay the search for cat fills page 1 with two words of 2, a full page, so more
  // may follow; a second page of one word of 2 ends the search at three words.
  bloc->searchTextChanged(QStringLiteral("cat"));
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->searchArr.size() == 2; }));
  EXPECT_EQ(lastField(ApiPath::promptSearch, QStringLiteral("search")), QStringLiteral("cat"));
  EXPECT_EQ(bloc->state()->searchPage, 1);
  EXPECT_TRUE(bloc->state()->searchMore);
  service_.setData(searchPath, wordPage(302, 1, 2));
  base::runToCompletion(bloc->loadSearchMoreList(), kWaitMs);
  EXPECT_EQ(lastField(ApiPath::promptSearch, QStringLiteral("page")), QStringLiteral("2"));
  EXPECT_EQ(bloc->state()->searchArr.size(), 3);
  EXPECT_FALSE(bloc->state()->searchMore);

  // An empty search text closes the search and resets its words and page.
  bloc->searchTextChanged(QString());
  settle();
  EXPECT_FALSE(bloc->state()->showSearch);
  EXPECT_TRUE(bloc->state()->searchArr.isEmpty());
  EXPECT_EQ(bloc->state()->searchPage, 0);
}

// A page holds at most its page size: what comes beyond it is left out, and the page still counts
// as full, so the next one is asked for.
TEST_F(PromptWordBlocTest, APageHoldsAtMostItsPageSize) {
  // 30 words against a page size of 20 keep ids 100 to 119; 25 search words against 10 keep 10,
  // and both still count as full pages.
  service_.setData(QString::fromLatin1(ApiPath::promptList), wordPage(100, 30, 20));
  service_.setData(QString::fromLatin1(ApiPath::promptSearch), wordPage(700, 25, 10));
  auto bloc = openBloc();
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->promptListMap.count(11) == 1; }));
  const PromptWordSuperList& entry = bloc->state()->promptListMap.at(11);
  ASSERT_EQ(entry.list.size(), 20u);
  EXPECT_EQ(entry.list.back().id, 119);
  EXPECT_TRUE(entry.hasMore);
  bloc->searchTextChanged(QStringLiteral("sm"));
  ASSERT_TRUE(waitUntil([&] { return bloc->state()->showSearch; }));
  EXPECT_EQ(bloc->state()->searchArr.size(), 10);
  EXPECT_TRUE(bloc->state()->searchMore);
  // Closing here ends the bloc before the fixture tears down the service it talks to.
  bloc->close();
}

TEST_F(PromptWordBlocTest, APageWithoutAUsablePageSizeIsCutAtTheEditorsOwnBound) {
  // The bloc's own bound on words per page, used when the answer's page size is missing or larger
  // than it.
  const std::size_t most = PromptWordEditBloc::kMaxPageWords;
  struct Case {
    const char* what;
    std::optional<int> pageSize;
  };
  const Case cases[] = {{"no page size", std::nullopt}, {"a page size of millions", 5000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each answer holds 500 words more than the bound; its page_size field is removed, then set to
    // 5,000,000 in the second case.
    Json page = wordPage(100, static_cast<int>(most) + 500, 20);
    page.erase("page_size");
    if (c.pageSize) page["page_size"] = *c.pageSize;
    service_.setData(QString::fromLatin1(ApiPath::promptList), page);
    service_.setData(QString::fromLatin1(ApiPath::promptSearch), page);
    auto bloc = openBloc();
    ASSERT_TRUE(waitUntil([&] { return bloc->state()->promptListMap.count(11) == 1; }));
    const PromptWordSuperList& entry = bloc->state()->promptListMap.at(11);
    ASSERT_EQ(entry.list.size(), most);
    // The list is cut at the bound, so the last word kept has id 100 plus the bound minus 1.
    EXPECT_EQ(entry.list.back().id, 100 + static_cast<std::int64_t>(most) - 1);
    bloc->searchTextChanged(QStringLiteral("sm"));
    ASSERT_TRUE(waitUntil([&] { return bloc->state()->showSearch; }));
    EXPECT_EQ(bloc->state()->searchArr.size(), static_cast<qsizetype>(most));
    bloc->close();
  }
}

}  // namespace
}  // namespace prompt_word_test
