#pragma once

#include <QScrollArea>
#include <QString>
#include <QTimer>

class QVBoxLayout;

namespace prompt_word {

class FlowLayout;
class PromptWordEditBloc;
class PromptWordEditState;

// The paged words of the chosen sub category, from the editor's page cache. A scroll that comes to
// rest at the end asks for the next page while one may exist; a failed page shows only the failure
// item, whose retry asks for the same page again.
class PromptWordListView : public QScrollArea {
  Q_OBJECT
 public:
  explicit PromptWordListView(PromptWordEditBloc* bloc, QWidget* parent = nullptr);

  // Draws the chosen sub category's entry of `state`.
  void render(const PromptWordEditState& state);
  // The next page, as a scroll to the end asks for it; nothing while a load runs.
  void loadMore();
  bool isLoadingMore() const { return loadingMore_; }

 private:
  void onScrolled(int value);

  PromptWordEditBloc* bloc_;
  QWidget* content_;
  FlowLayout* flow_;
  QVBoxLayout* states_;
  QString drawn_;
  bool hasMore_ = false;
  bool loadingMore_ = false;
  QTimer settle_;
};

}  // namespace prompt_word
