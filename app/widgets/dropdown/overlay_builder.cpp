#include "app/widgets/dropdown/overlay_builder.h"

#include "app/widgets/ui_services/overlay_host.h"

namespace widgets {

namespace {

// Deferred, because the layer is often removed from inside one of its own event handlers.
void dropdownDisposeEntry(QWidget* entry) {
  if (!entry) return;
  entry->hide();
  entry->deleteLater();
}

}  // namespace

OverlayBuilder::OverlayBuilder(QWidget* control, PanelBuilder builder)
    : control_(control), builder_(std::move(builder)) {}

OverlayBuilder::~OverlayBuilder() { dropdownDisposeEntry(overlayEntry_); }

void OverlayBuilder::showOverlay() {
  // A layer still held would otherwise be lost and stay over the window for good.
  hideOverlay();
  // A control that is not on screen has nowhere to show a panel.
  if (!control_ || !control_->isVisible() || !builder_) return;
  QWidget* host = overlayHostFor(control_);
  const quint64 turn = ++*generation_;
  std::weak_ptr<quint64> current = generation_;
  QWidget* entry = builder_(control_->size(), [this, current, turn] {
    const auto generation = current.lock();
    if (generation && *generation == turn) hideOverlay();
  });
  if (entry) addToOverlay(entry, host);
}

void OverlayBuilder::hideOverlay() {
  QWidget* entry = overlayEntry_;
  overlayEntry_.clear();
  dropdownDisposeEntry(entry);
}

QWidget* OverlayBuilder::overlayHostFor(QWidget* control) {
  for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* host = qobject_cast<OverlayHost*>(w)) return host;
  }
  return control ? control->window() : nullptr;
}

void OverlayBuilder::addToOverlay(QWidget* entry, QWidget* host) {
  if (entry->parentWidget() != host) entry->setParent(host);
  entry->setGeometry(host->rect());
  entry->show();
  entry->raise();
  overlayEntry_ = entry;
}

}  // namespace widgets
