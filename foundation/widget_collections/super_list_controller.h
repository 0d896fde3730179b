#pragma once

#include <memory>
#include <vector>

#include <QCoroTask>
#include <QPointer>

#include "foundation/widget_collections/refresh_controller.h"
#include "foundation/widget_collections/scroll_controller.h"
#include "foundation/widget_collections/super_list_state.h"
#include "foundation/widget_collections/super_list_view_base.h"

namespace widget_collections {

// The data of one paged list. A screen may make it before its list exists and keep it after the
// list is gone, so lists share it; the list it reaches is only ever the one attached now.
template <class T>
class SuperListController {
 public:
  std::shared_ptr<RefreshController> refreshController;  // made when a list starts
  std::shared_ptr<ScrollController> scrollController;    // made when a list starts
  QPointer<SuperListViewBase> list;                      // the attached list
  SuperListState state = SuperListState::LOADING;
  std::vector<T> itemList;
  int page = 1;  // the last page loaded
  // Counts the loads that replace the items (every load but a load-more). An answer that comes
  // after a newer such load started is dropped, so a quick switch never ends on the old data.
  int loadTicket = 0;

  // Screens call this when what the list shows has changed; without a list it only rewinds.
  QCoro::Task<void> resetData();
};

template <class T>
QCoro::Task<void> SuperListController<T>::resetData() {
  page = 1;
  QPointer<SuperListViewBase> attached = list;
  if (!attached) co_return;
  co_await attached->resetData();
}

}  // namespace widget_collections
