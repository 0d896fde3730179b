#include "foundation/widget_collections/super_list_view_base.h"

#include <QVBoxLayout>

namespace widget_collections {

SuperListViewBase::SuperListViewBase(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setAutoFillBackground(false);
}

SuperListViewBase::~SuperListViewBase() = default;

QCoro::Task<void> SuperListViewBase::onRefresh() { return loadData(false); }

QCoro::Task<void> SuperListViewBase::onLoading() { return loadData(true); }

SmartRefresher::Options SuperListViewBase::refresherOptions() {
  SmartRefresher::Options options;
  options.enablePullDown = false;
  options.enablePullUp = false;
  options.enableTwoLevel = false;
  options.headerHeight = 60;
  options.headerCompleteDurationMs = 600;
  options.headerFollowsContent = true;
  options.footerHeight = 60;
  options.footerShownAlways = true;
  return options;
}

void SuperListViewBase::refresh() {
  // Before its start a list has no refresh controller to draw with; the start draws it.
  RefreshController* controller = currentRefreshController();
  if (!started_ || !controller) return;
  if (!refresher_ || refresher_->controller() != controller) {
    if (refresher_) {
      layout_->removeWidget(refresher_);
      refresher_->hide();
      refresher_->deleteLater();
    }
    refresher_ = new SmartRefresher(controller, refresherOptions(), this);
    layout_->addWidget(refresher_);
    refresher_->show();
  }
  refresher_->setHeader(pullRefreshHeader(refresher_));
  refresher_->setFooter(loadMoreFooter(refresher_, controller->footerStatus()));
  refresher_->setContent(childBuilder(currentState()));
}

void SuperListViewBase::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  start();
}

}  // namespace widget_collections
