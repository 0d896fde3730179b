/*
 * Free helpers shared by the tool windows' blocs: reading which window a message is for, acting on
 * the two messages common to every tool window, and asking the platform about drag-resizing.
 */
#include "app/tool_windows/frame/tool_window_bloc.h"

#include "app/l10n/i18n.h"
#include "app/platform/platform_manager.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"

namespace tool_frame {

QCoro::Task<bool> dragResizeEnabled() {
  co_return co_await services_factory::of<platform::PlatformManager>().isDragResizeEnabled();
}

int addressedWindowId(const Json& arguments) {
  if (!arguments.is_object()) return -1;
  const auto it = arguments.find("windowId");
  if (it == arguments.end() || !it->is_number_integer()) return -1;
  const auto id = it->get<std::int64_t>();
  // An integer outside int's range, such as 5000000000, counts as no id rather than wrapping into
  // a wrong one.
  if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max()) return -1;
  return static_cast<int>(id);
}

bool isAddressedTo(const Json& arguments, const multi_window::WindowController* controller) {
  return controller && addressedWindowId(arguments) == controller->windowId();
}

QCoro::Task<void> reloadLangAndRefresh(QString lang, bramble::BlocBase* bloc) {
  // The guard is taken before the await: if the bloc goes away while the tables load, the refresh
  // is skipped.
  const base::LifetimeGuard alive = bloc->guard();
  co_await I18N::reloadLang(std::move(lang));
  if (alive) bloc->refresh();
}

bool handleSharedWindowEvent(const multi_window::OnMultiWindowEvent& event, bramble::BlocBase* bloc,
                             const std::shared_ptr<multi_window::WindowController>& controller) {
  if (event.method == QLatin1String("change_lang")) {
    const auto it = event.arguments.find("lang");
    // A missing or non-string "lang" passes an empty string on.
    const QString lang =
        it != event.arguments.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    base::launch(reloadLangAndRefresh(lang, bloc), QStringLiteral("reloading the language of a tool window"));
    return true;
  }
  if (event.method == QLatin1String("sub_window_focus")) {
    controller->focus();
    return true;
  }
  return false;
}

}  // namespace tool_frame
