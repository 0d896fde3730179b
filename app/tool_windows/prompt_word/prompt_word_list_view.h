#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "app/tool_windows/prompt_word/prompt_word_widgets.h"

namespace prompt_word {

class PromptWordEditBloc;
class PromptWordEditState;

// How the word tiles of one wrap look (sizes in logical pixels).
struct WordTileLook {
  std::int64_t maxLevel = 0;
  double maxNameSize = 0;
  double maxKeySize = 0;
  int maxTextWidth = 0;
};
// The tiles of the word library and of the search results: a tap on a word not chosen adds it, a tap
// on a chosen one takes it out, and the weight controls raise or lower its level. An empty object name
// keeps the tile's own.
WordFlow::ItemMaker wordTileMaker(PromptWordEditBloc* owner, const WordTileLook& tileLook,
                                  const QString& objectName = QString());
// The widest a tile's texts may be in `view`'s window.
int wordTextWidth(const QWidget* view);

// The paged words of the chosen sub category, from the editor's page cache. A scroll that comes to
// rest at the end asks for the next page while one may exist; a failed page shows only the failure
// item, whose retry asks for the same page again. The loading item of a next page stays under the
// words of the sub category it was asked for; choosing another one redraws at once.
class PromptWordListView : public WordFlow {
  Q_OBJECT
 public:
  explicit PromptWordListView(PromptWordEditBloc* bloc, QWidget* parent = nullptr);

  // Draws the chosen sub category's entry of `state`.
  void render(const PromptWordEditState& state);
  // The next page, as a scroll to the end asks for it; nothing while a load runs.
  void loadMore();
  bool isLoadingMore() const { return loadingFor_.has_value(); }

 private:
  enum class Footer { none, loading, failure };
  void showFooter(Footer footer);

  PromptWordEditBloc* bloc_;
  // The sub category whose next page is being loaded.
  std::optional<std::int64_t> loadingFor_;
  Footer footer_ = Footer::none;
  bool hasMore_ = false;
};

}  // namespace prompt_word
