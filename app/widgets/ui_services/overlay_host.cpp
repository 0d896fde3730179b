/*
 * Hosts a window's dialogs and toasts in one widget covering its root. Dialogs stack in dialogs_
 * with the last entry on top, each shown as a DialogLayer. Every close goes through closeAt, which
 * removes the entry before running its onClosed. The host follows the root's size through an event
 * filter and lets mouse input through while no dialog is open. installOverlay stores it in the
 * window scope's slot, where current() finds it.
 */
#include "app/widgets/ui_services/overlay_host.h"

#include <algorithm>

#include <QEvent>

#include "foundation/base/window_scope.h"

namespace {
struct OverlaySlot {
  // A QPointer, so the slot reads null once the host is destroyed.
  QPointer<OverlayHost> host;
};
}  // namespace

OverlayHost::OverlayHost(QWidget* root) : QWidget(root), root_(root), toast_(new ToastView(this)) {
  setObjectName(QStringLiteral("OverlayHost"));
  root->installEventFilter(this);
  followRoot();
  updateInputPassing();
  show();
}

OverlayHost::~OverlayHost() {
  // Moved out first so callbacks see an empty stack; they run top dialog first.
  auto remaining = std::move(dialogs_);
  dialogs_.clear();
  for (auto it = remaining.rbegin(); it != remaining.rend(); ++it)
    if (it->onClosed) it->onClosed();
}

OverlayHost* OverlayHost::current() {
  // Null outside a window scope.
  if (!base::WindowScope::hasCurrent()) return nullptr;
  return base::WindowScope::current().slot<OverlaySlot>().host;
}

DialogId OverlayHost::showDialog(QWidget* view, bool clickDismiss, QRgb maskColor, std::function<void()> onClosed) {
  const DialogId id = nextId_++;
  auto* layer = new DialogLayer(id, view, clickDismiss, QColor::fromRgba(maskColor), this);
  // The id is captured, not the index, because indices shift as dialogs close.
  connect(layer, &DialogLayer::maskTapped, this, [this, id] { onMaskTapped(id); });
  dialogs_.push_back({id, layer, std::move(onClosed)});
  layer->show();
  layer->raise();
  // A visible toast stays above the new dialog.
  if (toast_->isVisible()) toast_->raise();
  layer->setFocus();
  updateInputPassing();
  return id;
}

void OverlayHost::onMaskTapped(DialogId id) {
  // Only the top dialog reacts to a mask tap.
  if (dialogs_.empty() || dialogs_.back().id != id) return;
  if (dialogs_.back().layer && dialogs_.back().layer->clickDismiss()) closeAt(dialogs_.size() - 1);
}

bool OverlayHost::closeTopDialog() {
  if (dialogs_.empty()) return false;
  closeAt(dialogs_.size() - 1);
  return true;
}

bool OverlayHost::closeDialog(DialogId id) {
  for (std::size_t i = 0; i < dialogs_.size(); ++i) {
    if (dialogs_[i].id == id) {
      closeAt(i);
      return true;
    }
  }
  return false;
}

void OverlayHost::closeAt(std::size_t index) {
  // Out of the stack first, so a callback that opens or closes dialogs sees the stack as it now is.
  Entry entry = std::move(dialogs_[index]);
  // The erase shifts later entries down one index.
  dialogs_.erase(dialogs_.begin() + std::ptrdiff_t(index));
  if (entry.layer) {
    entry.layer->hide();
    // Later, because the close may come from inside the view's or the layer's own event handler.
    entry.layer->deleteLater();
  }
  updateInputPassing();
  // Runs after the stack and input passing are updated.
  if (entry.onClosed) entry.onClosed();
}

bool OverlayHost::isDialogOpen(DialogId id) const {
  return std::any_of(dialogs_.begin(), dialogs_.end(), [id](const Entry& e) { return e.id == id; });
}

DialogLayer* OverlayHost::dialogLayer(DialogId id) const {
  for (const auto& e : dialogs_)
    if (e.id == id) return e.layer;
  return nullptr;
}

QWidget* OverlayHost::topDialogView() const {
  if (dialogs_.empty() || !dialogs_.back().layer) return nullptr;
  return dialogs_.back().layer->view();
}

void OverlayHost::showToast(const QString& text, const ToastStyle& style) {
  if (text.isEmpty()) return;
  // Raised so the toast shows above pages added to the root.
  raise();
  toast_->present(text, style, toastDurationMs_);
}

void OverlayHost::updateInputPassing() {
  // Without a dialog the overlay only shows toasts, and the window beneath must stay usable.
  setAttribute(Qt::WA_TransparentForMouseEvents, dialogs_.empty());
  // The overlay must sit above every page to catch input for its dialogs.
  if (!dialogs_.empty()) raise();
}

void OverlayHost::followRoot() {
  if (!root_) return;
  // Every layer is resized too, and each re-centres its view in its resizeEvent.
  setGeometry(root_->rect());
  for (const auto& e : dialogs_)
    if (e.layer) e.layer->setGeometry(rect());
  toast_->relayout();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root_) {
    if (event->type() == QEvent::Resize) {
      followRoot();
    } else if (event->type() == QEvent::ChildAdded) {
      // Pages added to the root later would otherwise stack above the overlay.
      QMetaObject::invokeMethod(
          this, [this] { raise(); }, Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

OverlayHost* installOverlay(QWidget* root) {
  auto& slot = base::WindowScope::current().slot<OverlaySlot>();
  // Returns the existing host for the same root. Otherwise a new host takes over the slot.
  if (slot.host && slot.host->parentWidget() == root) return slot.host;
  slot.host = new OverlayHost(root);
  return slot.host;
}
