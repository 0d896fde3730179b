/*
 * Builds the hotkey window's page: a title-coloured strip of column titles above a HotkeySuperList
 * that reads its rows through the bloc, both set on a painted background as the frame's body. The
 * view hands later states on to the list only once the list has started loading.
 */
#include "app/tool_windows/hotkey/hotkey_setting_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/tool_windows/hotkey/hotkey_list_view.h"
#include "app/tool_windows/hotkey/hotkey_theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/title_bar/tool_bar.h"

namespace hotkey {
namespace {

namespace c = theme::hotkey::colors;
namespace m = theme::hotkey::metrics;
using widgets::sdPx;
using widgets::themeColor;

// The column titles over the list, in one fixed language like the title.
class HeaderRow : public QWidget {
 public:
  HeaderRow() {
    setFixedHeight(sdPx(m::headerHeight));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sdPx(m::sidePadding), 0, sdPx(m::sidePadding), 0);
    row->setSpacing(0);
    const widgets::TextStyle style =
        widgets::Font_Semibold_600({.color = themeColor(c::dimText), .fontSize = sd(m::headerTextSize)});
    auto* action = new widgets::TextView(QStringLiteral("功能"), style, Qt::AlignCenter);
    auto* keys = new widgets::TextView(QStringLiteral("快捷键"), style, Qt::AlignCenter);
    // With the size hint ignored, the stretch factors alone share the width, 2 to 5, whatever the
    // titles' text: on a 700 px row the action title gets 200 px and the keys title 500 px.
    for (auto* title : {action, keys}) title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(action, 2);
    row->addWidget(keys, 5);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(c::headerFill));
  }
};

// The page below the title bar, on the dark tool-window background.
class PageBody : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(c::background));
  }
};

}  // namespace

HotkeySettingView::HotkeySettingView(std::shared_ptr<multi_window::WindowController> windowController,
                                     HotkeySettingBloc* bloc)
    : ToolWindowViewOf(std::move(windowController), bloc, {.title = [] { return kTitle; }}) {
  setObjectName(QStringLiteral("hotkeySettingView"));
  auto* content = new PageBody;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);
  contentColumn->addWidget(new HeaderRow);
  // Added without a parent; the layout makes it a child of content, so the page owns it through
  // the body.
  list_ = new HotkeySuperList(bloc);
  contentColumn->addWidget(list_, 1);
  setBody(content);
  // A stable name for drivers, unless the frame has given it one.
  if (titleBar() && titleBar()->closeIcon && titleBar()->closeIcon->objectName().isEmpty()) {
    titleBar()->closeIcon->setObjectName(QStringLiteral("closeIcon"));
  }
}

void HotkeySettingView::render() {
  // A state that arrives before the list has started is not passed on; only a started list is
  // asked to reload its rows from the bloc's copy.
  if (list_->hasStarted()) list_->refresh();
}

}  // namespace hotkey
