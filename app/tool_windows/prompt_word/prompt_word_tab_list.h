#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "foundation/bramble/i_bloc.h"
#include "foundation/bramble/i_event.h"
#include "foundation/bramble/i_state.h"
#include "foundation/router_wrapper/route_settings.h"

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace prompt_word {

class PromptWordEditBloc;
class PromptWordEditState;
class PromptWordListView;

// The tab area's own view state: which main categories count as out of view, and whether their
// box is open. The selected indices live in the editor state.
class PromptWordTabListState : public bramble::CloneableState<PromptWordTabListState> {
 public:
  bool showHideTabBox = false;
  std::vector<int> hideTabIndexes;
  bool isFirstBuild = true;
};

class PromptWordTabListEvent : public bramble::IEvent {};
class PromptWordTabListInitEvent : public PromptWordTabListEvent {};
class PromptWordTabListOnfreshEvent : public PromptWordTabListEvent {};

class PromptWordTabListBloc : public bramble::IBloc<PromptWordTabListEvent, PromptWordTabListState> {
 public:
  explicit PromptWordTabListBloc(const router_wrapper::RouteSettings& settings);
  void refresh() override { add(PromptWordTabListOnfreshEvent{}); }

  // A main tab's visibility report: fully shown takes it out of the list, fully hidden appends it.
  void tabShown(int index);
  void tabHidden(int index);
};

// The category tabs over the word list: the main-category row, the sub-category row of the
// selected main category, the word list of the selected sub category, and the box listing the main
// categories out of view, which opens while the pointer rests on the row's end mark.
class PromptWordTabList : public QWidget {
  Q_OBJECT
 public:
  PromptWordTabList(PromptWordEditBloc* editBloc, const router_wrapper::RouteSettings& settings,
                    QWidget* parent = nullptr);
  ~PromptWordTabList() override;

  // Draws the editor state it was handed (the editor bloc's current state).
  void render(const std::shared_ptr<PromptWordEditState>& editState);

  PromptWordTabListBloc* tabBloc() const { return tabBloc_.get(); }
  PromptWordListView* wordList() const { return list_; }
  QScrollArea* mainBar() const { return mainScroll_; }
  // Reports each main tab's visibility to the tab bloc, as a scroll or a resize leaves it.
  void checkTabVisibility();
  // The out-of-view box; opened by the end mark, closed when the pointer leaves it.
  void setHideBoxShown(bool shown);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutLayers();
  void drawTabs();
  void drawHideBox();
  void tapMain(int index);
  void tapSub(int index);

  PromptWordEditBloc* editBloc_;
  std::shared_ptr<PromptWordEditState> editState_;
  std::unique_ptr<PromptWordTabListBloc> tabBloc_;
  QWidget* mainRow_;
  QScrollArea* mainScroll_;
  QHBoxLayout* mainTabs_;
  QWidget* subRow_;
  QHBoxLayout* subTabs_;
  QWidget* moreMark_;
  PromptWordListView* list_;
  QWidget* hideBox_;
  QVBoxLayout* hideEntries_;
  std::vector<QWidget*> mainTabWidgets_;
  QString drawnTabs_;
};

}  // namespace prompt_word
