#include "foundation/widget_collections/smart_refresher.h"

#include <QVBoxLayout>

namespace widget_collections {

SmartRefresher::SmartRefresher(RefreshController* controller, const Options& options, QWidget* parent)
    : QWidget(parent), controller_(controller), options_(options), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  header_ = replace(nullptr, nullptr, 0);
  content_ = replace(nullptr, nullptr, 1);
  footer_ = replace(nullptr, nullptr, 2);
  layout_->setStretch(1, 1);
  if (controller_) {
    connect(controller_, &RefreshController::headerStatusChanged, this, [this] { updatePartsVisibility(); });
  }
  updatePartsVisibility();
}

void SmartRefresher::setHeader(QWidget* header) {
  header_ = replace(header_, header, 0);
  header_->setFixedHeight(options_.headerHeight);
  updatePartsVisibility();
}

void SmartRefresher::setFooter(QWidget* footer) {
  footer_ = replace(footer_, footer, 2);
  footer_->setFixedHeight(options_.footerHeight);
  updatePartsVisibility();
}

void SmartRefresher::setContent(QWidget* content) {
  content_ = replace(content_, content, 1);
  layout_->setStretch(1, 1);
  content_->show();
}

QWidget* SmartRefresher::replace(QWidget* old, QWidget* fresh, int index) {
  if (!fresh) fresh = new QWidget();
  fresh->setParent(this);
  if (old) {
    layout_->removeWidget(old);
    old->hide();
    // The old part may hold the button whose tap is running this very draw.
    old->deleteLater();
  }
  layout_->insertWidget(index, fresh);
  return fresh;
}

void SmartRefresher::updatePartsVisibility() {
  const bool headerBusy = controller_ && controller_->headerStatus() != RefreshStatus::idle;
  header_->setVisible(options_.enablePullDown && headerBusy);
  footer_->setVisible(options_.enablePullUp && options_.footerShownAlways);
}

}  // namespace widget_collections
