#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoroTask>
#include <QPointer>

#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/netx_wrapper/netx_exception.h"
#include "foundation/widget_collections/super_list_controller.h"
#include "foundation/widget_collections/super_list_view_base.h"

namespace widget_collections {

// The base of every paged list: W is the concrete list view, R the answer of one page fetch and
// T one item. A concrete list says how to fetch a page and what its items are; this base loads,
// keeps the items and the state in the controller and hands the state to childBuilder to draw.
//
// A failed fetch becomes a list state: TIMEOUT for a time-out, ERROR for any other HTTP failure and
// for any other error of the fetch or of reading its answer, which is logged. Of overlapping loads
// the newest decides: an answer of a load that a newer one superseded is dropped.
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

  // What one fetch ended with: the page's items, or how it failed.
  struct Outcome {
    std::optional<R> answer;
    std::optional<std::vector<T>> items;
    std::optional<netx_wrapper::NetXException> httpFailure;
    QString otherFailure;  // set when neither of the above
  };
  // Fetches a page; no failure escapes, so no load is left in LOADING. Touches nothing of the list
  // after the fetch: the list may be gone by then.
  QCoro::Task<Outcome> fetch(int page);
  // Reads the answer's items; only while the list is alive.
  void readItems(Outcome& outcome);
  void applyFailure(const Outcome& outcome, bool loadMore);

  RefreshController* madeRefreshController_ = nullptr;
};

template <class W, class R, class T>
QCoro::Task<typename SuperListViewX<W, R, T>::Outcome> SuperListViewX<W, R, T>::fetch(int page) {
  Outcome outcome;
  try {
    outcome.answer.emplace(co_await getItemData(page));
  } catch (const netx_wrapper::NetXException& error) {
    outcome.httpFailure.emplace(error);
  } catch (const std::exception& error) {
    outcome.otherFailure = QString::fromUtf8(error.what());
  } catch (...) {
    outcome.otherFailure = QStringLiteral("unknown error");
  }
  co_return outcome;
}

template <class W, class R, class T>
void SuperListViewX<W, R, T>::readItems(Outcome& outcome) {
  if (!outcome.answer) return;
  try {
    outcome.items.emplace(dataSource(*outcome.answer));
  } catch (const std::exception& error) {
    outcome.otherFailure = QString::fromUtf8(error.what());
  } catch (...) {
    outcome.otherFailure = QStringLiteral("unknown error");
  }
}

template <class W, class R, class T>
void SuperListViewX<W, R, T>::applyFailure(const Outcome& outcome, bool loadMore) {
  if (!outcome.httpFailure) {
    LogX::e(QStringLiteral("loading a page failed: ") + outcome.otherFailure, QStringLiteral("SuperList"));
  }
  RefreshController* refresher = controller->refreshController.get();
  if (loadMore) {
    if (refresher) refresher->loadFailed();
    return;
  }
  controller->state = outcome.httpFailure ? failureState(*outcome.httpFailure) : SuperListState::ERROR;
  if (refresher) refresher->refreshFailed();
  refresh();
}

template <class W, class R, class T>
QCoro::Task<void> SuperListViewX<W, R, T>::loadData(bool loadMore) {
  // The list can go while the page is on its way; the controller may be shared and stays.
  QPointer<SuperListViewBase> alive(this);
  const std::shared_ptr<SuperListController<T>> data = controller;
  const int ticket = loadMore ? data->loadTicket : ++data->loadTicket;
  if (!loadMore) {
    data->page = 1;
    data->state = SuperListState::LOADING;
    refresh();
  }
  Outcome outcome = co_await fetch(loadMore ? data->page + 1 : data->page);
  if (!alive || ticket != data->loadTicket) co_return;
  readItems(outcome);
  if (!outcome.items) {
    applyFailure(outcome, loadMore);
    co_return;
  }
  std::vector<T>& items = *outcome.items;
  RefreshController* refresher = data->refreshController.get();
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
  const int ticket = ++data->loadTicket;
  Outcome outcome = co_await fetch(data->page);
  if (!alive || ticket != data->loadTicket) co_return;
  readItems(outcome);
  if (!outcome.items) {
    applyFailure(outcome, false);
    co_return;
  }
  std::vector<T>& items = *outcome.items;
  RefreshController* refresher = data->refreshController.get();
  if (refresher) items.empty() ? refresher->loadNoData() : refresher->loadComplete();
  data->state = items.empty() ? SuperListState::EMPTY_DATA : SuperListState::COMPLETED;
  data->itemList = std::move(items);
  refresh();
}

}  // namespace widget_collections
