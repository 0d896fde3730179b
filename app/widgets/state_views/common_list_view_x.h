#pragma once

#include <memory>
#include <optional>

#include "app/widgets/state_views/list_parts.h"
#include "foundation/base/async.h"
#include "foundation/widget_collections/super_list_view_x.h"

namespace widgets {

// The paged-list base of the application's lists: a SuperListViewX that supplies the pull-down
// header and the load-more footer. Pulling is off in every list, so neither is ever shown.
template <class W, class R, class T>
class CommonListViewX : public widget_collections::SuperListViewX<W, R, T> {
 public:
  explicit CommonListViewX(std::shared_ptr<widget_collections::SuperListController<T>> controller = nullptr,
                           QWidget* parent = nullptr)
      : widget_collections::SuperListViewX<W, R, T>(std::move(controller), parent) {}

 protected:
  QWidget* pullRefreshHeader(QWidget*) override { return buildPullRefreshHeader(); }

  QWidget* loadMoreFooter(QWidget*, std::optional<widget_collections::LoadStatus> status) override {
    // The footer is the list's child, so the list outlives every tap on it.
    return buildLoadMoreFooter(
        status, [this] { base::launch(this->onLoading(), QStringLiteral("loading the next page again")); });
  }
};

}  // namespace widgets
