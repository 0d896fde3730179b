#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/entity/mix_style.h"
#include "app/tool_windows/art_merge/style_panel/more_style_bloc.h"
#include "app/widgets/state_views/header_and_footer_staggered_list_view.h"

namespace ai_base {
class BaseAIBloc;
}

namespace art_merge {

// What the strip, the sheet and the grid work on: the panel's bloc and the state they were given,
// and the window's bloc, whose generation decides whether a style may be chosen now.
struct StyleContext {
  MoreStyleBloc* bloc = nullptr;
  std::shared_ptr<MoreStyleState> state;
  ai_base::BaseAIBloc* windowBloc = nullptr;

  // The state to read and write: the bloc's current one, which later emissions copy from.
  MoreStyleState& current() const;
  // A generation past its upload (sorting or generating) keeps the style it started with.
  bool refusesChoice() const;
  // Makes `item` (a server style) the chosen one and tells the window.
  void chooseServerStyle(const PicItem& item) const;
};

inline const QString kBusyToast = QStringLiteral("正在生成中，请稍后再试");

// Asks the user for one picture file; none when the user cancels. Tests put their own in place.
using StylePicker = std::function<QCoro::Task<std::optional<QString>>()>;
void setStylePicker(StylePicker picker);

// The quick style strip: the custom tile, up to seven styles of the first category, the "more" tile.
class PanelListview : public QWidget {
  Q_OBJECT
 public:
  explicit PanelListview(StyleContext context, QWidget* parent = nullptr);

  // The tiles in their order, for tests: custom, styles, more.
  const std::vector<QWidget*>& tiles() const { return tiles_; }
  bool isPicking() const { return isPicking_; }
  QCoro::Task<void> pickCustom();

  static constexpr int kMaxStyles = 7;

 private:
  QWidget* customItem();
  QWidget* styleItem(const PicItem& item, int index);
  QWidget* moreItem();

  StyleContext context_;
  std::vector<QWidget*> tiles_;
  bool isPicking_ = false;
};

// The tab bar's width for these categories: 36 units for a name of at most two characters, 250
// for a longer one.
double tagBarWidth(const std::vector<MixType>& categories);

// The grid of one category, seven columns; it asks for the category the sheet's tab holds, by id.
class PanelSuperList : public widgets::HeaderAndFooterStaggeredListView<PanelSuperList, SharedMixStyle, StyleRef> {
  Q_OBJECT
 public:
  PanelSuperList(StyleContext context, std::function<void()> onChosen, QWidget* parent = nullptr);

  int crossAxisCount() const override { return 7; }
  widgets::ListViewScene listViewScene() const override { return widgets::ListViewScene::MORE_STYLE; }
  // The tiles that exist now: those of the rows in view and one row either side. Only these load
  // their pictures.
  int tilesInView() const;

 protected:
  void viewInit() override {}
  QCoro::Task<SharedMixStyle> getItemData(int page) override;
  // Views into the category's one list; its styles are not copied.
  std::vector<StyleRef> dataSource(const SharedMixStyle& answer) override;
  QWidget* childItemBuilder(QWidget* context, int index) override;
  // A category may hold thousands of styles: the grid makes tiles only for the rows in view.
  QWidget* childBuilder(widget_collections::SuperListState state) override;

 private:
  StyleContext context_;
  std::function<void()> onChosen_;
  QPointer<QWidget> rows_;
};

// The style sheet: a panel of category tabs over the grid near the bottom of the window; a tap
// anywhere outside the panel closes it.
class StyleGridBox : public QWidget {
  Q_OBJECT
 public:
  explicit StyleGridBox(StyleContext context, QWidget* parent = nullptr);

  QWidget* panel() const { return panel_; }
  QWidget* tabBar() const { return tabBar_; }
  // Where tab `index` lies in the tab bar.
  QRect tabRect(int index) const;
  PanelSuperList* grid() const { return grid_; }
  QCoro::Task<void> selectTab(int index);
  void close();

  QSize sizeHint() const override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void build();
  QWidget* TagTabBar();

  StyleContext context_;
  QWidget* panel_ = nullptr;
  QWidget* tabBar_ = nullptr;
  PanelSuperList* grid_ = nullptr;
  QWidget* shadow_ = nullptr;
};

// Opens the sheet over the window for the bloc's current state.
void openStyleSheet(MoreStyleBloc& bloc, ai_base::BaseAIBloc* windowBloc);

}  // namespace art_merge
