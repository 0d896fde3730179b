/*
 * Builds the title bars of the main window, the tool windows and the dialogs as ToolBarView rows
 * made of a drag surface, an optional title and icon taps. The icon taps send app events, open the
 * console, or close the window or dialog. The main bar moves the window through a drag area, while
 * tool-window bars use their own press-and-move handling.
 */
#include "app/widgets/title_bar/tool_bar.h"

#include <cmath>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/window_controller.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/plateform_adapter/window_adapter.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/console.h"
#include "foundation/widget_collections/scale_tap.h"

namespace widgets {
namespace {

namespace barm = theme::metrics;

// An icon of the image table at a design size, as a tap control.
QWidget* iconButton(LangImgKey key, double width, double height, std::function<void()> onTap) {
  // Sizes are design units turned into pixels, and the tap takes the image's size, so the hit area
  // matches the icon.
  auto* image = new AssetImage(I18N::img(key), QSizeF(sdPx(width), sdPx(height)));
  auto* tap = new widget_collections::IconTap(std::move(onTap), image);
  tap->setFixedSize(image->size());
  return tap;
}

void openConsole(QWidget* context) {
  // Without a context, the console gets a null window.
  QWidget* window = context ? context->window() : nullptr;
  Console::showConsoleLog(window);
}

// Free, so that the window still closes when the bar went away while the callback ran.
QCoro::Task<void> closeSubWindow(std::function<QCoro::Task<void>()> callback,
                                 std::shared_ptr<multi_window::WindowController> controller) {
  // The callback finishes before the window closes, and the shared_ptr copy keeps the controller
  // alive across the await.
  if (callback) co_await callback();
  if (controller) controller->close();
}

}  // namespace

ToolBarView::ToolBarView(const QColor& color, int height, QWidget* parent) : QWidget(parent), color_(color) {
  // The height is fixed, and the width expands to fill the row.
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ToolBarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_);
}

void ToolBarView::mousePressEvent(QMouseEvent* event) {
  // Other buttons, or a bar without a startDrag callback, keep the default handling.
  if (event->button() != Qt::LeftButton || !startDrag_) return QWidget::mousePressEvent(event);
  pressed_ = true;
  dragging_ = false;
  pressAt_ = event->globalPosition().toPoint();
  // Accepting the press keeps it from passing to the parent.
  event->accept();
}

void ToolBarView::mouseMoveEvent(QMouseEvent* event) {
  // Once a drag has started, later moves of the same press go to the default handler, so
  // startDrag_ runs at most once per press.
  if (!pressed_ || dragging_) return QWidget::mouseMoveEvent(event);
  // A move shorter than the platform's drag distance, measured as Manhattan length from the press,
  // is ignored.
  if ((event->globalPosition().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
  dragging_ = true;
  startDrag_();
}

void ToolBarView::mouseReleaseEvent(QMouseEvent* event) {
  pressed_ = false;
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

ToolBarView* ToolBar::mainToolbar(QWidget* context, bool showFold, MainToolbarOptions options) {
  auto* bar = new ToolBarView(options.bgColor.value_or(QColor::fromRgba(theme::colors::mainBarDefault)),
                              sdPx(barm::mainBarHeight));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  bar->dragArea = new plateform_adapter::DragToMoveAreaNoDouble(nullptr);
  bar->dragArea->setAttribute(Qt::WA_TranslucentBackground);
  // The drag area takes all spare width, which pushes the icons to the right end in the order
  // console, fold, close.
  row->addWidget(bar->dragArea, 1);
  // The console icon exists only in builds with the console switch on.
  if (BuildConfig::get().consoleSwitch) {
    bar->consoleIcon = iconButton(LangImgKey::ic_tip, barm::mainBarConsoleIcon, barm::mainBarConsoleIcon,
                                  [context] { openConsole(context); });
    row->addWidget(bar->consoleIcon, 0, Qt::AlignVCenter);
    row->addSpacing(sdPx(barm::mainBarIconMargin));
  }
  // The fold icon shows only when it is asked for and only on mac.
  if (showFold && options.os == OsKind::mac) {
    // The lambda copies the mask callbacks, so it does not depend on options after this function
    // returns.
    bar->foldIcon = iconButton(LangImgKey::ic_fold, barm::mainBarFoldWidth, barm::mainBarFoldHeight,
                               [isMaskShown = options.isMaskShown, onClickMask = options.onClickMask] {
                                 // With tool windows open the fold only taps the mask away.
                                 if (isMaskShown && onClickMask && isMaskShown()) {
                                   onClickMask();
                                   return;
                                 }
                                 event_wrapper::sendEvent(ToolBarFloatingEvent{});
                               });
    row->addWidget(bar->foldIcon, 0, Qt::AlignVCenter);
    row->addSpacing(sdPx(barm::mainBarIconMargin));
  }
  bar->closeIcon = iconButton(LangImgKey::ic_close, barm::mainBarCloseIcon, barm::mainBarCloseIcon,
                              [] { event_wrapper::sendEvent(ToolBarCloseAppEvent{}); });
  row->addWidget(bar->closeIcon, 0, Qt::AlignVCenter);
  row->addSpacing(sdPx(barm::mainBarClosePadding));
  return bar;
}

ToolBarView* ToolBar::subWindowToolbar(QWidget* context, std::shared_ptr<multi_window::WindowController> controller,
                                       const std::optional<QString>& title, SubWindowToolbarOptions options) {
  auto* bar = new ToolBarView(QColor::fromRgba(theme::colors::barFill), sdPx(options.titleHeight));
  // Presses on the bar start the controller's drag; with a null controller they do nothing.
  bar->setStartDrag([controller] {
    if (controller) controller->startDragging();
  });
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The spacer balances the close icon, so the title sits in the middle; presses on it, on the
  // fillers and on the title reach the bar and start a move.
  row->addSpacing(sdPx(barm::subBarSpacer) + sdPx(barm::subBarSpacerMargin));
  row->addStretch(1);
  // A missing title gives an empty label, which still takes its place between the two stretches.
  bar->title = new TextView(title.value_or(QString()),
                            Font_Regular_400(themeColor(theme::colors::white), sd(barm::subBarTitleSize)));
  bar->title->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(bar->title, 0, Qt::AlignVCenter);
  row->addStretch(1);
  if (BuildConfig::get().consoleSwitch) {
    bar->consoleIcon =
        iconButton(LangImgKey::ic_tip, barm::subBarIcon, barm::subBarIcon, [context] { openConsole(context); });
    row->addWidget(bar->consoleIcon, 0, Qt::AlignVCenter);
    row->addSpacing(sdPx(barm::subBarIconMargin));
  }
  bar->closeIcon = iconButton(
      LangImgKey::ic_close, barm::subBarIcon, barm::subBarIcon, [controller, callback = std::move(options.callback)] {
        // The task goes to base::launch with a description, carrying the lambda's copies of the
        // controller and the callback.
        base::launch(closeSubWindow(callback, controller), QStringLiteral("closing a tool window"));
      });
  row->addWidget(bar->closeIcon, 0, Qt::AlignVCenter);
  row->addSpacing(sdPx(barm::subBarIconMargin));
  return bar;
}

ToolBarView* ToolBar::subDialogToolbar() {
  auto* bar = new ToolBarView(QColor::fromRgba(theme::colors::barFill), sdPx(barm::dialogBarHeight));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The stretch pushes the only icon, close, to the right.
  row->addStretch(1);
  // The bar closes the dialog it belongs to, even when another dialog has opened above it since.
  const QPointer<QWidget> self(bar);
  bar->closeIcon = iconButton(LangImgKey::ic_close, barm::dialogBarCloseIcon, barm::dialogBarCloseIcon, [self] {
    // When the bar is already gone, the tap does nothing.
    if (self) UIX::of().closeDialogOf(self);
  });
  row->addWidget(bar->closeIcon, 0, Qt::AlignVCenter);
  row->addSpacing(sdPx(barm::dialogBarCloseMargin));
  return bar;
}

}  // namespace widgets
