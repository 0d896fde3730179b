#pragma once

#include <functional>

#include "app/widgets/ui_services/dialog_layer.h"

namespace dialogs {

// The questions Lumetra asks, each a confirmation dialog shown through UIX with its default options
// (a tap on the mask closes it without running anything).
class TipDialogWidgets {
 public:
  using Action = std::function<void()>;

  // `onClosed` runs once the dialog has gone, whichever way it went (either button or the mask).
  static void showQuitDialog(Action onQuit, Action leftClick = {}, Action onClosed = {});
  static void showDelConnDialog(Action onDelete);
  static void showDeletePSDialog(Action onDelete);
  // Answers the dialog's id (0 when the window has no overlay), so that the asker can take the
  // question back once it no longer applies.
  static DialogId showCancelGenDialog(Action onConfirm, bool small = false);
  static void showDeleteHistoryItemDialog(Action onConfirm);
  static void showDeletePicDialog(Action onDelete);
};

}  // namespace dialogs
