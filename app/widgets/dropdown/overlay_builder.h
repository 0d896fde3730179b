#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace widgets {

// Keeps the one floating layer a control shows over its window: builds it on demand, puts it on
// top of the window, removes it when asked and when the control goes.
class OverlayBuilder {
 public:
  // Builds the layer for the control's current size; `hideOverlay` removes it again.
  using PanelBuilder = std::function<QWidget*(QSize fieldSize, std::function<void()> hideOverlay)>;

  OverlayBuilder(QWidget* control, PanelBuilder builder);
  ~OverlayBuilder();
  OverlayBuilder(const OverlayBuilder&) = delete;
  OverlayBuilder& operator=(const OverlayBuilder&) = delete;

  // Where a control's floating layer goes: the dialog overlay the control sits in (a layer beside
  // that overlay would sit under its dialogs), or else the control's window.
  static QWidget* overlayHostFor(QWidget* control);
  void showOverlay();
  void hideOverlay();
  QWidget* overlayEntry() const { return overlayEntry_; }

 private:
  void addToOverlay(QWidget* entry, QWidget* host);

  QPointer<QWidget> control_;
  PanelBuilder builder_;
  QPointer<QWidget> overlayEntry_;
  // Lets a layer's late close request tell whether this builder, and its turn as the current
  // layer, still exist.
  std::shared_ptr<quint64> generation_ = std::make_shared<quint64>(0);
};

}  // namespace widgets
