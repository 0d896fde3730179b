// The prompt-word editor window as its tests build it (its own scope, the main window's event server
// over gRPC, the account service stand-in serving the word pages and search results).
#include <algorithm>

#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "app/global/constants.h"
#include "app/tool_windows/prompt_word/prompt_word_edit_bloc.h"
#include "app/tool_windows/prompt_word/prompt_word_edit_view.h"
#include "bench/ui_stall/action.h"
#include "bench/ui_stall/fixture_rig.h"
#include "tests/app/tool_windows/prompt_word/prompt_word_fixture.h"

namespace ui_stall {
namespace {

// The first category's sub-categories: the editor shows the first one's words when it opens.
constexpr std::int64_t kFirstSubCategory = 11;
constexpr std::int64_t kSecondSubCategory = 12;

class PromptWordRig : public Rig<prompt_word_test::PromptWordFixture> {
 public:
  using PromptWordFixture::openPage;
  // The answer is written out before the action: the stand-in shares the window's thread here, and a
  // real service does its writing elsewhere, so only the window's own work is measured.
  void serve(const char* apiPath, int words) {
    Json body = Json::object();
    body["code"] = 1;
    body["msg"] = "success";
    body["data"] = wordPage(100, words, words);
    service_.setRawBody(QString::fromLatin1(apiPath), QByteArray::fromStdString(body.dump()));
  }
  prompt_word::PromptWordEditState& state() const { return *page_->bloc()->state(); }
  std::size_t wordsListed(std::int64_t subCategory = kFirstSubCategory) const {
    const PromptWordSuperList* entry = state().promptListMap.find(subCategory);
    return entry ? entry->list.size() : 0;
  }
  prompt_word::PromptWordEditPage* page() const { return page_; }
  QWindow* window() const { return root_->windowHandle(); }
};

// The tab of sub-category `index` on show, left to right.
QWidget* shownSubTab(prompt_word::PromptWordEditPage* page, int index) {
  QList<QWidget*> tabs;
  for (QWidget* tab : page->findChildren<QWidget*>(QStringLiteral("promptSubTab")))
    if (tab->isVisible()) tabs << tab;
  std::sort(tabs.begin(), tabs.end(),
            [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x(); });
  return index < tabs.size() ? tabs.at(index) : nullptr;
}

// A press and release at the centre of `target`, delivered at the window, so that hit-testing picks
// who takes them; false when something else lies there.
bool tapThroughWindow(QWindow* window, QWidget* target) {
  if (!target || !window) return false;
  QWidget* top = target->window();
  const QPoint centre = target->mapTo(top, target->rect().center());
  QWidget* hit = top->childAt(centre);
  if (!hit || (hit != target && !target->isAncestorOf(hit))) return false;
  QTest::mouseClick(window, Qt::LeftButton, {}, centre);
  return true;
}

// A page of `words` words opened in the editor: the second sub-category's tab tapped, until its words
// are listed. The editor is already built and shown with its first page, as it is when a designer
// moves from page to page; building a window is the window-opening benchmark's business.
Outcome wordPage(Context& context, int words) {
  PromptWordRig rig;
  if (!rig.open()) return rig.failed();
  rig.serve(ApiPath::promptList, 20);
  rig.openPage();
  if (!waitFor([&] { return rig.wordsListed() == 20; })) return {0, QStringLiteral("the first page was not listed")};
  runFor(kAfterWorkMs);
  rig.serve(ApiPath::promptList, words);
  // The editor keeps at most a page's bound of what a service answers; the row ends when that is listed.
  const auto listed = std::size_t(std::min<std::int64_t>(words, prompt_word::PromptWordEditBloc::kMaxPageWords));
  bool tapped = false;
  Outcome outcome = measureUntil(
      context, [&] { tapped = tapThroughWindow(rig.window(), shownSubTab(rig.page(), 1)); },
      [&] { return !tapped || rig.wordsListed(kSecondSubCategory) == listed; }, 1000);
  if (!tapped) return {0, QStringLiteral("the second sub-category's tab is not under its centre")};
  return outcome;
}

// Two letters typed into the open editor's search field, answered with `words` results.
Outcome searchResults(Context& context, int words) {
  PromptWordRig rig;
  if (!rig.open()) return rig.failed();
  rig.serve(ApiPath::promptList, 20);
  rig.openPage();
  waitFor([&] { return rig.wordsListed() == 20; });
  runFor(kAfterWorkMs);
  rig.serve(ApiPath::promptSearch, words);
  const auto listed = std::size_t(std::min<std::int64_t>(words, prompt_word::PromptWordEditBloc::kMaxPageWords));
  QLineEdit* input = rig.page()->view()->searchInput();
  input->setFocus();
  return measureUntil(
      context, [&] { QTest::keyClicks(input, QStringLiteral("sm")); },
      [&] { return rig.state().searchArr.size() == listed; }, 1000);
}

}  // namespace

void addPromptWordActions(std::vector<ScriptedAction>& actions) {
  for (const auto& [words, timeout] : std::vector<std::pair<int, int>>{{50000, 20}, {2000, 60}}) {
    const QString count = QLocale(QLocale::English).toString(words);
    actions.push_back({QStringLiteral("word_page_%1").arg(words), QStringLiteral("prompt-word page shown"),
                       count + QStringLiteral(" words"), timeout, [words](Context& c) { return wordPage(c, words); }});
    actions.push_back({QStringLiteral("word_search_%1").arg(words), QStringLiteral("prompt-word search results shown"),
                       count + QStringLiteral(" results"), timeout,
                       [words](Context& c) { return searchResults(c, words); }});
  }
}

}  // namespace ui_stall
