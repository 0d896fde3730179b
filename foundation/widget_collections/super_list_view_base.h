#pragma once

#include <optional>

#include <QCoroTask>
#include <QWidget>

#include "foundation/widget_collections/refresh_controller.h"
#include "foundation/widget_collections/smart_refresher.h"
#include "foundation/widget_collections/super_list_state.h"

class QVBoxLayout;

namespace widget_collections {

// The widget side of a paged list, free of its item types so that a controller can reach the list
// it is attached to and Qt can meta-object it. SuperListViewX adds the typed data.
class SuperListViewBase : public QWidget {
  Q_OBJECT
 public:
  explicit SuperListViewBase(QWidget* parent = nullptr);
  ~SuperListViewBase() override;

  virtual QCoro::Task<void> loadData(bool loadMore = false) = 0;
  // Reloads the current page quietly: the list never passes through LOADING.
  virtual QCoro::Task<void> resetData() = 0;

  QCoro::Task<void> onRefresh();
  QCoro::Task<void> onLoading();

  // Draws the list again from what its controller holds.
  void refresh();

  bool hasStarted() const { return started_; }
  // Null until the list's first draw.
  SmartRefresher* refresher() const { return refresher_; }

  // How every list's pull-to-refresh control is made: no gesture loads anything.
  static SmartRefresher::Options refresherOptions();

 protected:
  virtual void viewInit() = 0;
  virtual QWidget* childBuilder(SuperListState state) = 0;
  virtual QWidget* pullRefreshHeader(QWidget* context) = 0;
  virtual QWidget* loadMoreFooter(QWidget* context, std::optional<LoadStatus> status) = 0;

  // Makes the per-list controllers, runs viewInit and starts the first load.
  virtual void start() = 0;
  virtual SuperListState currentState() const = 0;
  virtual RefreshController* currentRefreshController() const = 0;

  void showEvent(QShowEvent* event) override;

 private:
  bool started_ = false;
  QVBoxLayout* layout_;
  SmartRefresher* refresher_ = nullptr;
};

}  // namespace widget_collections
