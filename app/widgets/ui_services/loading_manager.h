#pragma once

#include "app/widgets/ui_services/dialog_layer.h"
#include "foundation/base/async.h"

// The window's full-window loading overlay, shown as a dialog with a transparent mask.
class LoadingManager {
 public:
  static LoadingManager& instance();

  // True while this manager's overlay is open; any close of it, a tap on its mask included,
  // clears it.
  bool showing = false;

  void showLoading();
  // Closes this manager's overlay if it is still open, never a dialog opened above it.
  void hideLoading();

 private:
  void onOverlayClosed(DialogId id);

  DialogId dialog_ = 0;
  base::Lifetime lifetime_;
};
