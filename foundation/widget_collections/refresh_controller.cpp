#include "foundation/widget_collections/refresh_controller.h"

namespace widget_collections {

RefreshController::RefreshController(QObject* parent) : QObject(parent) {}

void RefreshController::refreshCompleted() { setHeader(RefreshStatus::completed); }
void RefreshController::refreshFailed() { setHeader(RefreshStatus::failed); }
// A finished page leaves the footer ready for the next one.
void RefreshController::loadComplete() { setFooter(LoadStatus::idle); }
void RefreshController::loadNoData() { setFooter(LoadStatus::noMore); }
void RefreshController::loadFailed() { setFooter(LoadStatus::failed); }

void RefreshController::setHeader(RefreshStatus status) {
  headerStatus_ = status;
  emit headerStatusChanged(status);
}

void RefreshController::setFooter(std::optional<LoadStatus> status) {
  footerStatus_ = status;
  emit footerStatusChanged(status);
}

}  // namespace widget_collections
