#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoroTask>
#include <QPointer>

#include "foundation/base/async.h"
#include "foundation/netx_wrapper/netx_exception.h"
#include "foundation/widget_collections/super_list_controller.h"
#include "foundation/widget_collections/super_list_view_base.h"

namespace widget_collections {

// The base of every paged list: W is the concrete list view, R the answer of one page fetch and
// T one item. A concrete list says how to fetch a page and what its items are; this base loads,
// keeps the items and the state in the controller and hands the state to childBuilder to draw.
//
// Only the fetch's HTTP failures become list states; any other failure goes to whoever started
// the load (the first load's starter logs it), leaving the state as it was.
template <class W, class R, class T>
class SuperListViewX : public SuperListViewBase {
 public:
  explicit SuperListViewX(std::shared_ptr<SuperListController<T>> controller = nullptr, QWidget* parent = nullptr)
      : SuperListViewBase(parent),
        controller(controller ? std::move(controller) : std::make_shared<SuperListController<T>>()) {
    this->controller->list = this;
  }

  ~SuperListViewX() override {
    // Only what this list made goes: a controller handed on to a newer list keeps that list's handle.
    if (madeRefreshController_ && controller->refreshController.get() == madeRefreshController_) {
      controller->refreshController.reset();
    }
  }

  const std::shared_ptr<SuperListController<T>> controller;

  W& view() { return static_cast<W&>(*this); }

  QCoro::Task<void> loadData(bool loadMore = false) override;
  QCoro::Task<void> resetData() override;

 protected:
  // Fetches one page; pages are numbered from 1.
  virtual QCoro::Task<R> getItemData(int page) = 0;
  virtual std::vector<T> dataSource(const R& answer) = 0;

  void start() override {
    controller->refreshController = std::make_shared<RefreshController>();
    controller->scrollController = std::make_shared<ScrollController>();
    madeRefreshController_ = controller->refreshController.get();
    viewInit();
    base::launch(loadData(false), QStringLiteral("first load of a paged list"));
  }

  SuperListState currentState() const override { return controller->state; }
  RefreshController* currentRefreshController() const override { return controller->refreshController.get(); }

 private:
  static SuperListState failureState(const netx_wrapper::NetXException& error) {
    return error.type() == netx_wrapper::NetXErrorType::timeout ? SuperListState::TIMEOUT : SuperListState::ERROR;
  }

  // Only the fetch's own HTTP failures become list states, so they are caught here and nowhere else.
  QCoro::Task<std::pair<std::optional<R>, std::optional<netx_wrapper::NetXException>>> fetch(int page);

  RefreshController* madeRefreshController_ = nullptr;
};

template <class W, class R, class T>
QCoro::Task<std::pair<std::optional<R>, std::optional<netx_wrapper::NetXException>>> SuperListViewX<W, R, T>::fetch(
    int page) {
  std::pair<std::optional<R>, std::optional<netx_wrapper::NetXException>> outcome;
  try {
    outcome.first.emplace(co_await getItemData(page));
  } catch (const netx_wrapper::NetXException& error) {
    outcome.second.emplace(error);
  }
  co_return outcome;
}

template <class W, class R, class T>
QCoro::Task<void> SuperListViewX<W, R, T>::loadData(bool loadMore) {
  // The list can go while the page is on its way; the controller may be shared and stays.
  QPointer<SuperListViewBase> alive(this);
  const std::shared_ptr<SuperListController<T>> data = controller;
  if (!loadMore) {
    data->page = 1;
    data->state = SuperListState::LOADING;
    refresh();
  }
  auto [answer, failure] = co_await fetch(loadMore ? data->page + 1 : data->page);
  if (!alive) co_return;
  RefreshController* refresher = data->refreshController.get();
  if (failure) {
    if (loadMore) {
      if (refresher) refresher->loadFailed();
      co_return;
    }
    data->state = failureState(*failure);
    if (refresher) refresher->refreshFailed();
    refresh();
    co_return;
  }
  std::vector<T> items = dataSource(*answer);
  if (!loadMore) {
    data->state = items.empty() ? SuperListState::EMPTY_DATA : SuperListState::COMPLETED;
    data->itemList = std::move(items);
    if (refresher) refresher->refreshCompleted();
  } else {
    if (refresher) items.empty() ? refresher->loadNoData() : refresher->loadComplete();
    if (!items.empty()) data->page += 1;
    data->itemList.insert(data->itemList.end(), std::make_move_iterator(items.begin()),
                          std::make_move_iterator(items.end()));
  }
  refresh();
}

template <class W, class R, class T>
QCoro::Task<void> SuperListViewX<W, R, T>::resetData() {
  QPointer<SuperListViewBase> alive(this);
  const std::shared_ptr<SuperListController<T>> data = controller;
  auto [answer, failure] = co_await fetch(data->page);
  if (!alive) co_return;
  RefreshController* refresher = data->refreshController.get();
  if (failure) {
    data->state = failureState(*failure);
    if (refresher) refresher->refreshFailed();
    refresh();
    co_return;
  }
  std::vector<T> items = dataSource(*answer);
  if (refresher) items.empty() ? refresher->loadNoData() : refresher->loadComplete();
  data->state = items.empty() ? SuperListState::EMPTY_DATA : SuperListState::COMPLETED;
  data->itemList = std::move(items);
  refresh();
}

}  // namespace widget_collections
