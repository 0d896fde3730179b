#include <QLabel>
#include <QVBoxLayout>

#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/window_controller.h"
#include "app/theme/theme.h"
#include "app/widgets/title_bar/floating_ball_wrapper.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_title_bars {

using namespace widgets;

namespace {

// A bar over a strip of page, so its colour is seen against what it sits on.
QWidget* onPage(QWidget* bar, QColor page) {
  auto* box = new QWidget();
  box->setAutoFillBackground(true);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Window, page);
  box->setPalette(palette);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addStretch(1);
  return box;
}

}  // namespace

UI_GALLERY_SECTION(title_bars) {
  const QColor page(0x2B, 0x2C, 0x31);
  const bool console = BuildConfig::get().consoleSwitch;
  BuildConfig::mutableForTests().consoleSwitch = false;
  gallery.shot(
      "main_windows",
      onPage(ToolBar::mainToolbar(nullptr, true, {QColor::fromRgba(0xFF424242), {}, {}, OsKind::windows}), page),
      gallery.scaled(330, 40));
  gallery.shot("main_login", onPage(ToolBar::mainToolbar(nullptr, false), page), gallery.scaled(330, 40));
  BuildConfig::mutableForTests().consoleSwitch = true;
  gallery.shot("main_mac_console",
               onPage(ToolBar::mainToolbar(nullptr, true, {QColor::fromRgba(0xFF424242), {}, {}, OsKind::mac}), page),
               gallery.scaled(330, 40));
  auto controller = std::make_shared<multi_window::WindowController>(10, [](const multi_window::WindowOperation&) {});
  gallery.shot("tool_window_console",
               onPage(ToolBar::subWindowToolbar(nullptr, controller, I18N::text(l10n::LangKey::engine_list)), page),
               gallery.scaled(330, 60));
  BuildConfig::mutableForTests().consoleSwitch = false;
  gallery.shot(
      "tool_window",
      onPage(ToolBar::subWindowToolbar(nullptr, controller, I18N::text(l10n::LangKey::photoshop_connection_list)),
             page),
      gallery.scaled(330, 60));
  gallery.shot("tool_window_no_title", onPage(ToolBar::subWindowToolbar(nullptr, controller, std::nullopt), page),
               gallery.scaled(330, 60));
  gallery.shot("dialog", onPage(ToolBar::subDialogToolbar(), QColor(0x35, 0x35, 0x35)), gallery.scaled(300, 40));
  BuildConfig::mutableForTests().consoleSwitch = console;
}

UI_GALLERY_SECTION(floating_ball) {
  const WindowMode mode = GlobalConst::windowMode();
  auto page = [] {
    auto* label = new QLabel(QStringLiteral("page"));
    label->setAlignment(Qt::AlignCenter);
    return label;
  };
  // The ball's window keeps its logical size on every screen, as the ball does.
  const int side = static_cast<int>(theme::metrics::floatingWindowSize);
  GlobalConst::windowMode() = WindowMode::floating;
  gallery.shot("floating", FloatingBallWrapper::wrapPage(page()), QSize(side, side), Qt::transparent);
  GlobalConst::windowMode() = WindowMode::exchanging;
  gallery.shot("exchanging", FloatingBallWrapper::wrapPage(page()), QSize(side, side), Qt::transparent);
  GlobalConst::windowMode() = mode;
}

}  // namespace gallery_title_bars
