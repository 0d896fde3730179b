#pragma once

#include <functional>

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
  static void showCancelGenDialog(Action onConfirm, bool small = false);
  static void showDeleteHistoryItemDialog(Action onConfirm);
  static void showDeletePicDialog(Action onDelete);
};

}  // namespace dialogs
