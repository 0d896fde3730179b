#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QRgb>
#include <QWidget>

#include "app/widgets/ui_services/dialog_layer.h"
#include "app/widgets/ui_services/toast_view.h"

// The toast-and-dialog overlay of a window: a layer over the window's root that holds a stack of
// dialogs, each over its own mask, and above them the window's one toast. It lets input through
// to the root while no dialog shows.
class OverlayHost : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDefaultToastDurationMs = 2000;

  explicit OverlayHost(QWidget* root);
  // Dialogs still open when the window goes count as closed: their callbacks run.
  ~OverlayHost() override;

  // The overlay of the current window; null until one was installed.
  static OverlayHost* current();

  // Takes ownership of `view`. `onClosed` runs once, whenever and however the dialog closes.
  DialogId showDialog(QWidget* view, bool clickDismiss, QRgb maskColor, std::function<void()> onClosed = {});
  // Closes the topmost dialog; false when none is open.
  bool closeTopDialog();
  // Closes that dialog wherever it is in the stack; false when it is no longer open.
  bool closeDialog(DialogId id);
  bool isDialogOpen(DialogId id) const;
  int dialogCount() const { return int(dialogs_.size()); }
  // The view of the topmost dialog, or null.
  QWidget* topDialogView() const;
  // The layer of an open dialog, or null.
  DialogLayer* dialogLayer(DialogId id) const;

  void showToast(const QString& text, const ToastStyle& style);
  ToastView* toast() const { return toast_; }
  void setToastDurationMs(int ms) { toastDurationMs_ = ms; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    DialogId id;
    QPointer<DialogLayer> layer;
    std::function<void()> onClosed;
  };

  void onMaskTapped(DialogId id);
  void closeAt(std::size_t index);
  void updateInputPassing();
  void followRoot();

  QPointer<QWidget> root_;
  std::vector<Entry> dialogs_;
  DialogId nextId_ = 1;
  ToastView* toast_;
  int toastDurationMs_ = kDefaultToastDurationMs;
};

// Puts the overlay over `root` and makes it the current window's overlay. Installing again over
// the same root answers the overlay already there.
OverlayHost* installOverlay(QWidget* root);
