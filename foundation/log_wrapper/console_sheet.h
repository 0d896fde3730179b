#pragma once

#include <QPointer>
#include <QWidget>

#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/console_theme.h"

class QPropertyAnimation;

namespace log_wrapper {

class ConsoleScreen;

// Lays the console over a window as a modal sheet: a scrim covers the window so nothing beneath
// takes input, and the screen rises from the bottom edge to rest kSheetTopGap below the top.
// Closing (close button, a press on the scrim, Escape) deletes the sheet and its screen.
class ConsoleSheet : public QWidget {
  Q_OBJECT
 public:
  ConsoleSheet(QWidget* window, ConsoleStorage& storage, ConsoleTiming timing = {});

  ConsoleScreen* screen() const { return screen_; }
  // Where the screen rests once it has risen, in the window's coordinates.
  QRect restingGeometry() const;
  bool isRising() const;
  void dismiss();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void followWindow();

  QPointer<QWidget> window_;
  ConsoleScreen* screen_;
  QPropertyAnimation* rise_;
  bool isDismissed_ = false;
};

}  // namespace log_wrapper
