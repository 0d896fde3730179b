/*
 * Loads the hotkey window's state in two awaited steps, first the platform's drag-resize flag and
 * then a fresh read of the hotkey file, and emits it once as INITED. Multi-window messages are
 * acted on only when their windowId matches the window controller held in the state, which the
 * view puts there on each render. A language change reloads the translations and then re-emits the
 * state through a refresh event.
 */
#include "app/multi_window/hotkey/hotkey_setting_bloc.h"

#include <exception>

#include "app/l10n/i18n.h"
#include "app/manager/hotkey_setting_manager.h"
#include "app/multi_window/hub/window_methods.h"
#include "app/platform/platform_manager.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace hotkey {
namespace {

// Answers -1 when the arguments are not an object or carry no integer windowId, so such a message
// is compared as -1.
int messageWindowId(const Json& arguments) {
  if (!arguments.is_object()) return -1;
  const auto id = arguments.find("windowId");
  if (id == arguments.end() || !id->is_number_integer()) return -1;
  return id->get<int>();
}

}  // namespace

HotkeySettingBloc::HotkeySettingBloc(const router_wrapper::RouteSettings& settings, QObject* parent)
    : BaseBloc(bramble::makeState<HotkeySettingState>(settings), parent) {
  on<HotkeySettingInitEvent>(&HotkeySettingBloc::_init);
  on<HotkeySettingRefreshEvent>(&HotkeySettingBloc::_onRefresh);
  registerEvent<multi_window::OnMultiWindowEvent>(
      [this](const multi_window::OnMultiWindowEvent& event) { handleWindowEvent(event); });
}

QCoro::Task<void> HotkeySettingBloc::_init(const HotkeySettingInitEvent&, Emitter out) {
  try {
    auto asking = services_factory::of<platform::PlatformManager>().isDragResizeEnabled();
    const bool dragResize = co_await std::move(asking);
    // The bloc may have been closed during the await; once the emitter is done the state is left
    // untouched.
    if (out.isDone()) co_return;
    state()->dragResizeEnabled = dragResize;
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("hotkey window: no drag-resize answer: ") + QString::fromUtf8(e.what()));
  }
  if (out.isDone()) co_return;
  HotkeySettingManager& manager = HotkeySettingManager::instance();
  try {
    // What the file holds now, not what this window read before.
    auto loading = manager.loadFromFile(true);
    co_await std::move(loading);
  } catch (const std::exception& e) {
    // A table that cannot be read shows as an empty one; the file is left for the main window to mend.
    LogX::e(QStringLiteral("hotkey_cfg.json 无法读取：") + QString::fromUtf8(e.what()));
    manager.init();
  }
  // Checked again because the file load is a second await the bloc may not outlive.
  if (out.isDone()) co_return;
  // A clone, so the shown table does not share storage with the manager's data.
  state()->hotkeyData = std::make_shared<HotkeyListEntity>(manager.data.clone());
  state()->viewStat = bramble::ViewStat::INITED;
  out(state()->clone());
}

void HotkeySettingBloc::_onRefresh(const HotkeySettingRefreshEvent&, Emitter out) { out(state()->clone()); }

void HotkeySettingBloc::handleWindowEvent(const multi_window::OnMultiWindowEvent& event) {
  const auto& controller = state()->windowController;
  // Until the view's first render sets the controller, every window event is ignored.
  if (!controller || messageWindowId(event.arguments) != controller->windowId()) return;
  if (event.method == QLatin1String(multi_window::kChangeLang)) {
    const auto lang = event.arguments.find("lang");
    // A missing or non-string "lang" is passed on as an empty code.
    const QString code = lang != event.arguments.end() && lang->is_string()
                             ? QString::fromStdString(lang->get<std::string>())
                             : QString();
    // Launched rather than awaited, so the event handler returns at once.
    base::launch(changeLang(code), QStringLiteral("hotkey window: change_lang"));
  } else if (event.method == QLatin1String(multi_window::kSubWindowFocus)) {
    controller->focus();
  }
}

QCoro::Task<void> HotkeySettingBloc::changeLang(QString lang) {
  // Taken before the await so that a bloc destroyed during the reload skips refresh().
  const base::LifetimeGuard alive = guard();
  auto reloading = I18N::reloadLang(lang);
  co_await std::move(reloading);
  if (alive) refresh();
}

}  // namespace hotkey
