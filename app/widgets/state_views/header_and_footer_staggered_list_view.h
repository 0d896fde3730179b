#pragma once

#include <memory>

#include <QList>

#include "app/global/build_config.h"
#include "app/widgets/state_views/common_list_view_x.h"
#include "app/widgets/state_views/staggered_grid.h"
#include "app/widgets/state_views/state_views.h"

namespace widgets {

// The base of the concrete lists (engines, Photoshop installations, hotkeys, styles): the items
// drawn as a staggered grid of crossAxisCount() columns under a header cell, and every list state
// drawn through SuperListViewWrapper with the empty view of the list's scene.
template <class W, class R, class T>
class HeaderAndFooterStaggeredListView : public CommonListViewX<W, R, T> {
 public:
  using CommonListViewX<W, R, T>::CommonListViewX;

  virtual int crossAxisCount() const { return 2; }
  // The header always spans the whole row.
  virtual int headerSpanCount() const { return crossAxisCount(); }
  // The empty view a list of this class shows: the engine and hotkey lists' unless overridden.
  virtual ListViewScene listViewScene() const { return ListViewScene::CONN_LIST; }

  // The grid for the items the controller holds now: one cell more than there are items.
  StaggeredGridView* buildGrid() {
    QList<QWidget*> cells;
    const int items = static_cast<int>(this->controller->itemList.size());
    for (int i = 0; i < items; ++i) cells << childItemBuilder(this, i);
    auto* grid = new StaggeredGridView(crossAxisCount(), headerView(this, 0), headerSpanCount(), cells,
                                       BuildConfig::get().listItemAnimationMs);
    if (this->controller->scrollController) this->controller->scrollController->attach(grid);
    return grid;
  }

 protected:
  virtual QWidget* headerView(QWidget*, int) { return new QWidget(); }
  virtual QWidget* childItemBuilder(QWidget* context, int index) = 0;

  QWidget* childBuilder(widget_collections::SuperListState state) override {
    const LoadingStyle style{listViewScene(), std::nullopt};
    // Both buttons reload from page 1; the wrapper is the list's child, so the list outlives a tap.
    auto reload = [this] { base::launch(this->loadData(), QStringLiteral("reloading a list")); };
    return SuperListViewWrapper::builder(state, buildGrid(), reload, reload, style);
  }
};

}  // namespace widgets
