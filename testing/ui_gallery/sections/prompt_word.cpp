// The prompt-word editor: categories with the word list, chosen words as chips, the search results
// (some and none), a failed word page, and a window without categories.
#include <memory>

#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_controller.h"
#include "app/tool_windows/prompt_word/prompt_word_edit_view.h"
#include "app/utils/prompt_util.h"
#include "app/widgets/common/units.h"
#include "foundation/base/json.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_prompt_word {

namespace {

using prompt_word::PromptWordEditBloc;
using prompt_word::PromptWordEditState;

// Builds one word entry. The level defaults to 0; the first chosen word below uses level 2 with a
// key wrapped in double parentheses.
PromptWordListItem galleryWord(std::int64_t id, const QString& key, const QString& name, std::int64_t level = 0) {
  PromptWordListItem word;
  word.id = id;
  word.key = key;
  word.name = name;
  word.level = level;
  return word;
}

// Which parts of the editor state a picture fills. The defaults give the plain categories screen,
// and each named screen below changes only the fields it names.
struct Screen {
  bool categories = true;
  bool failedPage = false;
  bool search = false;
  bool searchEmpty = false;
};

// Fills the bloc's state by hand instead of loading it, then marks it INITED so that the view
// draws content rather than a loading page. The caller owns the bloc and closes it after the shot.
std::unique_ptr<PromptWordEditBloc> galleryBloc(bool chinese, const Screen& screen) {
  auto bloc =
      std::make_unique<PromptWordEditBloc>(router_wrapper::RouteSettings{QStringLiteral("PROMPT_WORD"), nullptr});
  PromptWordEditState& s = *bloc->state();
  // Picks the Chinese or the English text to match the gallery's language.
  const auto text = [chinese](const char* zh, const char* en) {
    return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
  };
  if (screen.categories) {
    // Eight main categories, which get ids 1 to 8 in this order.
    const std::vector<std::pair<const char*, const char*>> mains = {
        {"人物", "People"},     {"服饰", "Clothing"}, {"表情动作", "Expressions"}, {"场景", "Scenes"},
        {"画风", "Art styles"}, {"光影", "Lighting"}, {"镜头视角", "Camera"},      {"质量", "Quality"}};
    std::int64_t id = 1;
    for (const auto& [zh, en] : mains) {
      PromptTypeItem type;
      type.id = id;
      type.name = text(zh, en);
      for (int j = 0; j < 4; ++j) {
        PromptTypeSubItem sub;
        // Sub-category ids are the main id times ten plus the position: the first category gets 10
        // to 13, the second 20 to 23. Only id 10 gets a word page below.
        sub.id = id * 10 + j;
        // Every main category gets the same four sub-category names.
        const char* subZh[] = {"发型", "五官", "身材", "年龄"};
        const char* subEn[] = {"Hair", "Face", "Figure", "Age"};
        sub.name = text(subZh[j], subEn[j]);
        type.sub.push_back(sub);
      }
      s.promptTypList.push_back(type);
      ++id;
    }
    PromptWordSuperList page;
    const std::vector<std::pair<const char*, const char*>> words = {{"长发", "long hair"},
                                                                    {"短发", "short hair"},
                                                                    {"双马尾", "twintails"},
                                                                    {"卷发", "curly hair"},
                                                                    {"银发", "silver hair"},
                                                                    {"刘海", "bangs"},
                                                                    {"马尾辫", "ponytail"},
                                                                    {"渐变发色", "gradient hair"},
                                                                    {"随风飘动的头发", "floating hair, wind"},
                                                                    {"呆毛", "ahoge"},
                                                                    {"编发", "braid"},
                                                                    {"丸子头", "hair bun"}};
    std::int64_t wordId = 100;
    // The pair is bound as (name, key), so the key is the English text and the name is the Chinese
    // one, whatever the gallery's language. The ids run from 100 to 111.
    for (const auto& [name, key] : words)
      page.list.push_back(galleryWord(wordId++, QString::fromUtf8(key), QString::fromUtf8(name)));
    page.hasMore = true;
    page.page = 1;
    // A failed page still carries its twelve words; only its success flag changes.
    page.isSuc = !screen.failedPage;
    s.promptListMap[10] = page;
    // The chosen words: ids 100 and 104 are also on the word page ("long hair" and "silver hair"),
    // ids 1 and 2 are not, and the third has an empty name.
    s.promptArr = {galleryWord(100, QStringLiteral("((long hair))"), text("长发", "long hair"), 2),
                   galleryWord(104, QStringLiteral("silver hair"), text("银发", "silver hair")),
                   galleryWord(1, QStringLiteral("masterpiece"), QString()),
                   galleryWord(2, QStringLiteral("best quality"), text("最佳质量", "best quality"))};
    // The prompt text comes from the chosen words and is also put into the text field, so the
    // chips and the text agree.
    s.promptStr = PromptUtil::promptArrToStr(s.promptArr);
    s.promptController->setText(s.promptStr);
  }
  // Search does not depend on the categories flag. A search with no results keeps the query but
  // leaves searchArr empty.
  if (screen.search) {
    s.showSearch = true;
    s.promptInputCtrl->setText(text("发", "hair"));
    if (!screen.searchEmpty) {
      // Id 100 is the same word as the first chosen chip.
      s.searchArr = {galleryWord(100, QStringLiteral("long hair"), text("长发", "long hair")),
                     galleryWord(300, QStringLiteral("hair ribbon"), text("发带", "hair ribbon")),
                     galleryWord(301, QStringLiteral("hair flower"), text("发花", "hair flower")),
                     galleryWord(302, QStringLiteral("hair ornament"), text("发饰", "hair ornament")),
                     galleryWord(303, QStringLiteral("messy hair"), text("凌乱的头发", "messy hair"))};
    }
  }
  s.viewStat = bramble::ViewStat::INITED;
  return bloc;
}

}  // namespace

UI_GALLERY_SECTION(prompt_word) {
  // The view tells the main window it opened; here nobody listens.
  if (!services_factory::isRegistered<multi_window::MultiWindowService>()) {
    // Registers the no-hub client only if another section has not already registered one.
    services_factory::registerInstance<multi_window::MultiWindowService>(
        std::make_shared<multi_window::ToolWindowClient>(50, QStringLiteral("ui-gallery-no-hub"), QString()));
  }
  // The window controller ignores every operation the view asks for.
  auto controller = std::make_shared<multi_window::WindowController>(50, [](const multi_window::WindowOperation&) {});
  const auto scale = ui_gallery::WindowScale::toolWindow(multi_window::EnumWindow::PROMPT_WORD);
  const QSize size = scale.windowSize();
  // Designated initializers leave the other fields at their defaults, so "search_none" still has
  // categories. Only "no_categories" turns them off.
  const std::vector<std::pair<const char*, Screen>> screens = {
      {"categories", Screen{}},
      {"search_results", Screen{.search = true}},
      {"search_none", Screen{.search = true, .searchEmpty = true}},
      {"failed_page", Screen{.failedPage = true}},
      {"no_categories", Screen{.categories = false}},
  };
  for (const auto& [name, screen] : screens) {
    auto bloc = galleryBloc(gallery.isChinese(), screen);
    // The view gets a raw pointer to the bloc, so the bloc is closed only after the shot returns.
    gallery.shot(QString::fromLatin1(name), new prompt_word::PromptWordEditView(controller, bloc.get()), size,
                 ui_gallery::Gallery::defaultBackground(), 300);
    bloc->close();
  }
}

}  // namespace gallery_prompt_word
