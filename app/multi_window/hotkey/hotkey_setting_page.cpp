/*
 * Builds the hotkey window's widgets: a fixed title bar, a row of column titles and the hotkey
 * list, the last two inside a loading wrapper driven by the bloc's viewStat. The page makes the
 * bloc, queues its init event and then builds the view; the view re-renders on every stateChanged.
 * On destruction the page closes its bloc.
 */
#include "app/multi_window/hotkey/hotkey_setting_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/event/global_events.h"
#include "app/multi_window/hotkey/hotkey_list_view.h"
#include "app/multi_window/hotkey/hotkey_setting_bloc.h"
#include "app/multi_window/hotkey/hotkey_theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/event_wrapper/event_wrapper.h"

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
    // With the width policy ignored, the text's own width does not count and the 2 : 5 stretch
    // alone splits the row.
    for (auto* title : {action, keys}) title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // For example, 700 px left between the paddings gives the action column 200 px and the key
    // column 500 px.
    row->addWidget(action, 2);
    row->addWidget(keys, 5);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(c::headerFill));
  }
};

}  // namespace

HotkeySettingView::HotkeySettingView(HotkeySettingBloc* bloc,
                                     std::shared_ptr<multi_window::WindowController> windowController, QWidget* parent)
    : QWidget(parent), bloc_(bloc), windowController_(std::move(windowController)) {
  setObjectName(QStringLiteral("hotkeySettingView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The title is the same in every language.
  titleBar_ = widgets::ToolBar::subWindowToolbar(this, windowController_, kTitle);
  // The title bar may have no close icon; when it has one, the name lets findChild or a style
  // sheet find it.
  if (titleBar_->closeIcon) titleBar_->closeIcon->setObjectName(QStringLiteral("closeIcon"));
  column->addWidget(titleBar_);

  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);
  contentColumn->addWidget(new HeaderRow);
  list_ = new HotkeySuperList(bloc);
  contentColumn->addWidget(list_, 1);

  // Without a bloc the wrapper starts, and stays, in LOADING.
  wrapper_ = widgets::LoadingPageWrapper::builder(bloc ? bloc->state()->viewStat : bramble::ViewStat::LOADING, content);
  column->addWidget(wrapper_, 1);
  // The only link from bloc to view; without a bloc render() returns at once and nothing updates.
  if (bloc) connect(bloc, &HotkeySettingBloc::stateChanged, this, &HotkeySettingView::render);
  render();
}

void HotkeySettingView::render() {
  if (!bloc_) return;
  const auto& state = bloc_->state();
  // This is how the bloc gets its window controller: the bloc compares incoming windowIds with it,
  // and it is written again on each render.
  state->windowController = windowController_;
  // Set only on a change, so a render that keeps the same viewStat leaves the wrapper as it is.
  if (wrapper_->viewStat() != state->viewStat) wrapper_->setViewStat(state->viewStat);
  // A list that has not started yet is not asked to refresh.
  if (list_->hasStarted()) list_->refresh();
}

void HotkeySettingView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Resizes are announced only when the platform answered that drag-resize is enabled.
  if (bloc_ && bloc_->state()->dragResizeEnabled) event_wrapper::sendEvent(WindowResizedEvent{});
}

void HotkeySettingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(c::background));
}

HotkeySettingPage::HotkeySettingPage(std::shared_ptr<multi_window::WindowController> windowController,
                                     const router_wrapper::RouteSettings& settings, QWidget* parent)
    : QWidget(parent), bloc_(new HotkeySettingBloc(settings, this)) {
  setObjectName(QStringLiteral("hotkeySettingPage"));
  // Queued before the view exists; the view's first render shows whatever state the bloc has at
  // that point, which is then LOADING.
  bloc_->add(HotkeySettingInitEvent{});
  view_ = new HotkeySettingView(bloc_, std::move(windowController));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

// The bloc is this widget's Qt child and is deleted after this body; closing it here first ends
// its event handling.
HotkeySettingPage::~HotkeySettingPage() { bloc_->close(); }

}  // namespace hotkey
