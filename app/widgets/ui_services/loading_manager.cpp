/*
 * Tracks one loading overlay per window. showLoading opens a LoadingView dialog and records its
 * id, and hideLoading closes it. The close callback clears the state when the overlay is closed
 * another way.
 */
#include "app/widgets/ui_services/loading_manager.h"

#include <memory>

#include "app/widgets/ui_services/loading_view.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/window_scope.h"

LoadingManager& LoadingManager::instance() { return base::WindowScope::current().slot<LoadingManager>(); }

void LoadingManager::showLoading() {
  if (showing) return;
  // The close callback learns its dialog's id only once the dialog exists.
  auto ownId = std::make_shared<DialogId>(0);
  const DialogId id =
      UIX::of().showDialog(new LoadingView, true, theme::colors::transparent, [this, guard = lifetime_.guard(), ownId] {
        if (guard) onOverlayClosed(*ownId);
      });
  // A zero id counts as no dialog, so nothing is recorded.
  if (id == 0) return;
  *ownId = id;
  dialog_ = id;
  showing = true;
}

void LoadingManager::hideLoading() {
  // State is cleared first, so the close callback no longer finds its id in dialog_ and does
  // nothing.
  const DialogId id = dialog_;
  dialog_ = 0;
  showing = false;
  if (id != 0) UIX::of().closeDialog(id);
}

void LoadingManager::onOverlayClosed(DialogId id) {
  if (id == 0 || id != dialog_) return;
  dialog_ = 0;
  showing = false;
}
